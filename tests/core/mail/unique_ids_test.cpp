// Reading a server's UIDL listing: what is trusted, and what is not.

#include "core/mail/unique_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace postvane {
namespace {

TEST(UniqueIds, ReadsEveryLineByItsNumber) {
    const UniqueIds ids =
        parseUniqueIds("1 whqtswO00WBw418f9t5JxYwZ\r\n2 QhdPYR:00WBw1Ph7x7\r\n.\r\n",
                       /*cut=*/false);
    EXPECT_TRUE(ids.complete());
    EXPECT_EQ(ids.byNumber, (std::unordered_map<long, std::string>{{1, "whqtswO00WBw418f9t5JxYwZ"},
                                                                   {2, "QhdPYR:00WBw1Ph7x7"}}));
    EXPECT_TRUE(parseUniqueIds(".\r\n", false).byNumber.empty());
}

// A line that is not "<number> <id>" makes the whole list untrustworthy:
// ids taken from a broken list could name other messages.
TEST(UniqueIds, AMalformedLineLeavesNoIds) {
    const std::string_view kMalformed[] = {
        "1\r\n",          // no id
        "one abc\r\n",    // no number
        "0 abc\r\n",      // numbers start at 1
        "-1 abc\r\n",     // nor below
        "1 ab\001c\r\n",  // a control byte
        "1 a b\r\n",      // a space inside the id
        " 1 abc\r\n",     // a leading blank
    };
    for (std::string_view line : kMalformed) {
        const UniqueIds ids = parseUniqueIds("2 fine\r\n" + std::string(line) + ".\r\n", false);
        EXPECT_EQ(ids.problem, UidlProblem::Malformed) << line;
        EXPECT_TRUE(ids.byNumber.empty()) << line;
    }
    const std::string longest(kMaxUniqueIdLength, 'x');
    EXPECT_TRUE(parseUniqueIds("1 " + longest + "\r\n.\r\n", false).complete());
    EXPECT_EQ(parseUniqueIds("1 " + longest + "x\r\n.\r\n", false).problem, UidlProblem::Malformed);
}

TEST(UniqueIds, ARepeatedIdOrNumberLeavesNoIds) {
    for (std::string_view block :
         {"1 same\r\n2 other\r\n3 same\r\n.\r\n", "1 one\r\n1 two\r\n.\r\n"}) {
        const UniqueIds ids = parseUniqueIds(block, false);
        EXPECT_EQ(ids.problem, UidlProblem::Repeated) << block;
        EXPECT_TRUE(ids.byNumber.empty()) << block;
    }
}

// A block cut at its buffer keeps its whole lines; the last one may be cut
// inside its id, and an id cut short would be a wrong one.
TEST(UniqueIds, ACutBlockKeepsItsWholeLinesAndSaysItIsCut) {
    const UniqueIds ids = parseUniqueIds("1 first\r\n2 second\r\n3 thi", /*cut=*/true);
    EXPECT_EQ(ids.problem, UidlProblem::Cut);
    EXPECT_FALSE(ids.complete());
    EXPECT_EQ(ids.byNumber, (std::unordered_map<long, std::string>{{1, "first"}, {2, "second"}}));
}

}  // namespace
}  // namespace postvane
