// --explain as a process against a scripted peer: the reason of each judgement
// in the readable table and as an eighth --tsv field, while the seven-field
// line without it stays as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "core/text/text_table.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::accountFor;
using test::C;
using test::CliResult;
using test::CliSettings;
using test::contains;
using test::joined;
using test::PeerStep;
using test::runCli;
using test::S;
using test::ScriptedPeer;

struct Listed {
    std::string from;
    std::string subject;
    long size;
};

// Four messages: a friendly one that a rule would mark, a banned one, one a
// rule marks, and one nothing judges.
const std::vector<Listed> kMailbox = {
    {"ann@friend.org", "WIN big", 300},
    {"bob@spam.biz", "hello", 1500},
    {"carl@other.org", "WIN now", 2000},
    {"dora@other.org", "minutes", 90},
};

// The whole conversation of one listing of kMailbox.
std::vector<PeerStep> listingScript() {
    std::vector<PeerStep> script = test::loginAndStat(
        4, 3890,
        {.capaReply = "-ERR unknown\r\n", .password = "s3cret!", .passReply = "+OK in\r\n"});
    for (std::size_t i = 0; i < kMailbox.size(); ++i) {
        const Listed& m = kMailbox[i];
        script = test::then(script,
                            test::listed(static_cast<std::int64_t>(i + 1), m.size,
                                         "From: " + m.from + "\r\nSubject: " + m.subject + "\r\n"));
    }
    return test::then(script, test::quit());
}

FilterSet sampleFilters() {
    FilterSet filters = newFilterSet();
    filters.friendlyDomains.addSorted(std::make_unique<std::string>("friend.org"));
    filters.bannedDomains.addSorted(std::make_unique<std::string>("spam.biz"));
    auto rule = newRule();
    rule->kind = RuleKind::SubjectIncludes;
    rule->subjectText = "WIN";
    filters.rules.append(std::move(rule));
    filters.friendlyEnabled = filters.bannedEnabled = filters.rulesEnabled = true;
    return filters;
}

// One run of the program on a fresh peer playing kMailbox.
CliResult listWith(const std::vector<std::string>& options) {
    ScriptedPeer peer(listingScript());
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    settings.writeFilters(sampleFilters());
    CliResult result = runCli(joined(settings.configArguments(), options));
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result;
}

const std::vector<std::string> kSevenFields = {
    "1\t0\t300\t300 b\t\tann@friend.org\tWIN big\n",
    "2\t1\t1500\t1.4 Kb\t\tbob@spam.biz\thello\n",
    "3\t1\t2000\t1.9 Kb\t\tcarl@other.org\tWIN now\n",
    "4\t0\t90\t90 b\t\tdora@other.org\tminutes\n",
};
const std::vector<std::string> kReasons = {
    "friendly domain friend.org",
    "banned domain spam.biz",
    "rule Subject includes \"WIN\"",
    "",
};

TEST(CommandLineExplain, TsvGainsAnEighthFieldOnlyWithExplain) {
    std::string seven;
    std::string eight;
    for (std::size_t i = 0; i < kSevenFields.size(); ++i) {
        seven += kSevenFields[i];
        const std::string& line = kSevenFields[i];
        eight += line.substr(0, line.size() - 1) + "\t" + kReasons[i] + "\n";
    }
    EXPECT_EQ(listWith({"--list", "--tsv"}).out, seven);
    EXPECT_EQ(listWith({"--list", "--tsv", "--explain"}).out, eight);
}

TEST(CommandLineExplain, TheTableGainsAWhyColumnAfterTheOriginalsFive) {
    const std::string plain = listWith({"--list"}).out;
    const std::string explained = listWith({"--list", "--explain"}).out;
    std::vector<std::string> plainLines;
    std::vector<std::string> lines;
    for (auto [text, into] : {std::pair{&plain, &plainLines}, std::pair{&explained, &lines}}) {
        std::size_t start = 0;
        for (std::size_t end; (end = text->find('\n', start)) != std::string::npos;
             start = end + 1) {
            into->push_back(text->substr(start, end - start));
        }
    }
    ASSERT_EQ(lines.size(), kMailbox.size() + 1) << explained;
    ASSERT_EQ(plainLines.size(), lines.size()) << plain;
    // The heading ends in "Why", in the column where every reason starts.
    const std::size_t whyColumn = lines[0].rfind("Why");
    ASSERT_EQ(whyColumn, lines[0].size() - 3) << lines[0];
    EXPECT_EQ(lines[0].rfind("Subject", whyColumn), lines[0].find("Subject"));
    for (std::size_t i = 0; i < kMailbox.size(); ++i) {
        const std::string& line = lines[i + 1];
        if (kReasons[i].empty()) {
            EXPECT_LT(line.size(), whyColumn) << line;  // no trailing blanks
            EXPECT_EQ(line, plainLines[i + 1]);
        } else {
            EXPECT_EQ(line.substr(whyColumn), kReasons[i]) << line;
            // The original's five columns before it are the plain table's.
            EXPECT_EQ(line.substr(0, plainLines[i + 1].size()), plainLines[i + 1]) << line;
        }
    }
}

// The command line reads the filter options the desktop keeps in
// postvane.ini, so that it judges as the window does, and never writes it.
TEST(CommandLineExplain, TheListingJudgesByTheStoresOptionsAndLeavesTheStoreAlone) {
    ScriptedPeer peer(listingScript());
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    settings.writeFilters(sampleFilters());
    const std::string store =
        "[filters]\nmark-larger=true\nmark-larger-kb=1\nprotect-smaller=true\n"
        "protect-smaller-bytes=400\n";
    const std::string storePath = settings.directory() + "/postvane.ini";
    test::writeFileBytes(storePath, store);
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--tsv", "--explain"}));
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "1\t0\t300\t300 b\t\tann@friend.org\tWIN big\tfriendly domain friend.org\n"
              "2\t1\t1500\t1.4 Kb\t\tbob@spam.biz\thello\tbanned domain spam.biz\n"
              "3\t1\t2000\t1.9 Kb\t\tcarl@other.org\tWIN now\tlarger than 1 KB\n"
              "4\t0\t90\t90 b\t\tdora@other.org\tminutes\t\n");
    EXPECT_EQ(test::readFileBytes(storePath), store);
}

}  // namespace
}  // namespace postvane
