/*
 * Feeds parseCapabilities raw answers to the POP3 CAPA command and checks the Capabilities it
 * returns. Lines are read in order until a lone dot or the end of the text, and those accepted are
 * kept as sent, without their line ends. Pipelining, the SASL mechanisms and the login delay must
 * agree with those lines, and the last test checks that a huge answer stays within fixed bounds.
 */
#include "core/mail/capabilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace postvane {
namespace {

using Lines = std::vector<std::string>;

TEST(Capabilities, ListReadsTagsPipeliningAndSaslMechanisms) {
    const Capabilities listed = parseCapabilities(
        "TOP\r\nUIDL\r\nRESP-CODES\r\npipelining\r\nSASL PLAIN  XOAUTH2\tOAUTHBEARER\r\n"
        "IMPLEMENTATION Example server\r\n.\r\n");
    EXPECT_TRUE(listed.listed);
    EXPECT_TRUE(listed.pipelining);  // tags are case-insensitive
    // Any run of spaces or tabs separates two mechanisms, while the kept line and the summary hold
    // the same white space unchanged.
    EXPECT_EQ(listed.saslMechanisms, (Lines{"PLAIN", "XOAUTH2", "OAUTHBEARER"}));
    EXPECT_EQ(listed.lines,
              (Lines{"TOP", "UIDL", "RESP-CODES", "pipelining", "SASL PLAIN  XOAUTH2\tOAUTHBEARER",
                     "IMPLEMENTATION Example server"}));
    EXPECT_TRUE(listed.has("uidl"));
    EXPECT_TRUE(listed.has("IMPLEMENTATION"));
    EXPECT_FALSE(listed.has("UID"));  // a whole tag, not a prefix
    // Example is an argument of IMPLEMENTATION, and has compares only the tag that starts a line.
    EXPECT_FALSE(listed.has("Example"));
    EXPECT_EQ(listed.summary(),
              "TOP UIDL RESP-CODES pipelining SASL PLAIN  XOAUTH2\tOAUTHBEARER "
              "IMPLEMENTATION Example server");
}

TEST(Capabilities, NothingListedMeansNoCapabilities) {
    const Capabilities none;
    EXPECT_FALSE(none.listed);
    EXPECT_FALSE(none.pipelining);
    EXPECT_FALSE(none.has("TOP"));
    EXPECT_EQ(none.summary(), "");

    // A lone terminator is an answer that lists nothing, so listed is true here, unlike in the
    // default object above.
    const Capabilities empty = parseCapabilities(".\r\n");
    EXPECT_TRUE(empty.listed);
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_FALSE(empty.pipelining);
}

struct LoginDelayCase {
    const char* block;
    // 0 stands both for a stated delay of 0 and for one that is absent or unreadable: 12x gives 0,
    // not 12.
    std::int64_t seconds;
};

// A number too large for 64 bits gives the cap instead of wrapping round, and of two LOGIN-DELAY
// lines the first holds, so 60 and then 600 gives 60.
TEST(Capabilities, LoginDelayReadsTheFirstWholeNumberAndCapsIt) {
    const LoginDelayCase cases[] = {
        {"LOGIN-DELAY 300\r\n.\r\n", 300},
        {"login-delay\t900 USER\r\n.\r\n", 900},  // the per-user form keeps its number
        {"LOGIN-DELAY 0\r\n.\r\n", 0},
        {"LOGIN-DELAY\r\n.\r\n", 0},      // no argument
        {"LOGIN-DELAY -5\r\n.\r\n", 0},   // a sign is no delay
        {"LOGIN-DELAY 1.5\r\n.\r\n", 0},  // nor a fraction
        {"LOGIN-DELAY 12x\r\n.\r\n", 0},
        {"LOGIN-DELAYS 300\r\n.\r\n", 0},  // another tag
        {"LOGIN-DELAY 99999999999999999999999\r\n.\r\n", kMaxLoginDelaySeconds},
        {"LOGIN-DELAY 60\r\nLOGIN-DELAY 600\r\n.\r\n", 60},
        {"TOP\r\n.\r\nLOGIN-DELAY 600\r\n", 0},  // after the terminator
    };
    for (const LoginDelayCase& given : cases) {
        EXPECT_EQ(parseCapabilities(given.block).loginDelaySeconds, given.seconds) << given.block;
    }
    EXPECT_EQ(Capabilities{}.loginDelaySeconds, 0);
}

struct OddListCase {
    const char* what;
    // A std::string so that a zero byte can reach the parser. The case that has one passes its
    // length, 31, because a plain literal would end at that byte; a change to its text must change
    // the number too.
    std::string block;
    Lines lines;
    bool pipelining;
};

TEST(Capabilities, OddListsKeepOnlyWhatReadsAsCapabilities) {
    const OddListCase cases[] = {
        {"bare line feeds", "USER\nPIPELINING\n.\n", {"USER", "PIPELINING"}, true},
        {"blank and empty lines skipped", "\r\n   \r\nUSER\r\n.\r\n", {"USER"}, false},
        {"control bytes refuse the line",
         std::string("PIPE\x1b[2JLINING\r\nUS\0ER\r\nTOP\r\n.\r\n", 31),
         {"TOP"},
         false},
        {"dot-stuffing undone", "..HIDDEN\r\nUSER\r\n.\r\n", {".HIDDEN", "USER"}, false},
        {"nothing after the terminator", "USER\r\n.\r\nPIPELINING\r\n", {"USER"}, false},
        {"PIPELINING only as the tag", "X-NOT PIPELINING\r\n.\r\n", {"X-NOT PIPELINING"}, false},
        {"no terminator: the lines there", "USER\r\nTOP", {"USER", "TOP"}, false},
    };
    for (const OddListCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Capabilities read = parseCapabilities(c.block);
        EXPECT_EQ(read.lines, c.lines);
        EXPECT_EQ(read.pipelining, c.pipelining);
    }
}

TEST(Capabilities, HugeListsAreBoundedByLineAndMechanismCount) {
    std::string block;
    // The 1000 lines must outnumber kMaxCapabilityLines, or PIPELINING after them would be kept
    // and the checks below would fail.
    for (int i = 0; i < 1000; ++i) block += "X-TAG-" + std::to_string(i) + "\r\n";
    block += "PIPELINING\r\n.\r\n";
    const Capabilities many = parseCapabilities(block);
    EXPECT_EQ(many.lines.size(), kMaxCapabilityLines);
    EXPECT_FALSE(many.pipelining);  // beyond the lines kept

    std::string sasl = "SASL";
    for (int i = 0; i < 1000; ++i) sasl += " M" + std::to_string(i);
    // The first SASL line already fills the list, so LATE on the second must not be added: the
    // mechanisms kept run from M0 to the one numbered kMaxSaslMechanisms - 1.
    const Capabilities mechanisms = parseCapabilities(sasl + "\r\nSASL LATE\r\n.\r\n");
    ASSERT_EQ(mechanisms.saslMechanisms.size(), kMaxSaslMechanisms);
    EXPECT_EQ(mechanisms.saslMechanisms.front(), "M0");
    // Named first: GCC 12 at -O2 takes "M" + a temporary for an overlapping copy (-Wrestrict).
    const std::string lastKept = std::to_string(kMaxSaslMechanisms - 1);
    EXPECT_EQ(mechanisms.saslMechanisms.back(), "M" + lastKept);
}

}  // namespace
}  // namespace postvane
