// --learn-junk, --learn-good and --score as a process: an mbox and a Maildir
// taught to the store beside the accounts file, then a listing against a
// scripted peer that shows the scores as the last --tsv field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::accountFor;
using test::CliResult;
using test::CliSettings;
using test::joined;
using test::PeerStep;
using test::runCli;
using test::ScriptedPeer;

// Two junk messages, one of them twice (the same Message-ID), with bodies
// that the learning never reads; a "From " line after a body line that is
// not empty starts no message.
constexpr std::string_view kJunkMbox =
    "From spammer@spam.biz Mon Jan  1 00:00:00 2024\n"
    "From: Deals <deals@spam.biz>\nSubject: free pills\nMessage-ID: <1@spam.biz>\n\n"
    "Subject: in the body\n\n"
    "From spammer@spam.biz Mon Jan  1 00:00:01 2024\n"
    "From: Deals <deals@spam.biz>\nSubject: free watches\nMessage-ID: <2@spam.biz>\n\nbody\n"
    "From the body, not a message\n\n"
    "From spammer@spam.biz Mon Jan  1 00:00:02 2024\n"
    "From: Deals <deals@spam.biz>\nSubject: free pills\nMessage-ID: <1@spam.biz>\n\nbody\n";

// Creates the parent directories first, which is how the new and cur directories of the Maildir
// below come into being.
void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    test::writeFileBytes(path.string(), bytes);
}

// A Maildir of two good messages from friend.org, one in new and one in cur.
std::string goodMaildir(const test::TempDir& dir) {
    const std::filesystem::path maildir = dir.path() / "Maildir";
    writeFile(maildir / "new" / "1.a",
              "From: Ann <ann@friend.org>\r\nSubject: minutes of the meeting\r\n\r\nbody\r\n");
    // The suffix ":2,S" is Maildir's flag for a message already seen, so the archive holds one
    // unread and one read message. Neither has a Message-ID, unlike those in the mbox.
    writeFile(maildir / "cur" / "2.b:2,S",
              "From: Ann <ann@friend.org>\r\nSubject: the meeting moved\r\n\r\nbody\r\n");
    // No message is written to tmp, so it has to be made by itself to complete the usual new, cur
    // and tmp.
    std::filesystem::create_directories(maildir / "tmp");
    return maildir.string();
}

// Each call is a process of its own. Calls given the same settings share one store, since it lies
// in the settings directory, and so a later run knows what an earlier one taught.
CliResult learn(const CliSettings& settings, const char* option, const std::string& path) {
    return runCli(joined(settings.configArguments(), {option, path}));
}

TEST(CommandLineLearn, TeachesAnMboxAndAMaildirOnceEachAndSaysHowMany) {
    // The account only fills the settings: no peer is started in this test, as teaching works from
    // the archive alone.
    CliSettings settings({accountFor("127.0.0.1:1", "bob", "pw")});
    test::TempDir archives;
    const std::string mbox = (archives.path() / "junk.mbox").string();
    test::writeFileBytes(mbox, kJunkMbox);

    CliResult first = learn(settings, "--learn-junk", mbox);
    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out,
              mbox + ": learned 2 as junk, skipped 1 (taught so before, or no header)\n");
    CliResult again = learn(settings, "--learn-junk", mbox);
    // All three are now known from the first run, which shows that the store outlives the process:
    // 0 learned, 3 skipped.
    EXPECT_EQ(again.out,
              mbox + ": learned 0 as junk, skipped 3 (taught so before, or no header)\n");

    const std::string maildir = goodMaildir(archives);
    CliResult good = learn(settings, "--learn-good", maildir);
    EXPECT_EQ(good.exitStatus, 0) << good.err;
    EXPECT_EQ(good.out,
              maildir + ": learned 2 as good, skipped 0 (taught so before, or no header)\n");
    EXPECT_TRUE(std::filesystem::exists(settings.directory() + "/postvane-learned.sqlite"));
}

TEST(CommandLineLearn, APathThatIsNoArchiveFailsWithALineAndTeachesNothing) {
    CliSettings settings({accountFor("127.0.0.1:1", "bob", "pw")});
    test::TempDir archives;
    // One path does not exist; the other is a directory that exists but has none of a Maildir's
    // subdirectories.
    for (const std::string& path :
         {(archives.path() / "missing").string(), archives.path().string()}) {
        CliResult result = learn(settings, "--learn-good", path);
        EXPECT_EQ(result.exitStatus, 2) << path;
        EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << path;
    }
    // Status 1 rather than 2 shows that the combination of options is refused, not the path "x".
    // Likewise --score is refused below without --tsv.
    CliResult alone = runCli(joined(settings.configArguments(), {"--learn-good", "x", "--tsv"}));
    EXPECT_EQ(alone.exitStatus, 1);
    CliResult score = runCli(joined(settings.configArguments(), {"--list", "--score"}));
    EXPECT_EQ(score.exitStatus, 1);
}

// The peer's side of one session: STAT announces 2 messages of 200 octets in all, matching the two
// of 100 that follow. Their senders and subject words are taken from the junk and the good
// archive, in that order, so the first output line should score high and the second low.
std::vector<PeerStep> listingOfTwo() {
    std::vector<PeerStep> script = test::loginAndStat(
        2, 200, {.capaReply = "-ERR unknown\r\n", .password = "pw", .passReply = "+OK in\r\n"});
    script = test::then(script, test::listed(1, 100,
                                             "From: Deals <deals@spam.biz>\r\n"
                                             "Subject: free pills\r\n"));
    script = test::then(script, test::listed(2, 100,
                                             "From: Ann <ann@friend.org>\r\n"
                                             "Subject: the meeting\r\n"));
    return test::then(script, test::quit());
}

// The fields of one --tsv line, its line end dropped.
std::vector<std::string> fieldsOf(const std::string& line) {
    // For "a\tb\n" the loop stores "a" and moves start to 2, then the last push takes "b" up to
    // the line end. Without a line end the count is larger than what remains and substr stops at
    // the end of the string. Empty fields are kept, so positions stay fixed.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start, line.find('\n', start) - start));
    return fields;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    // Only text closed by a line end counts as a line: "a\nb" gives just "a", and empty text gives
    // no lines.
    for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(CommandLineLearn, ScoreIsTheLastTsvFieldAfterTheExplainField) {
    test::TempDir archives;
    const std::string mbox = (archives.path() / "junk.mbox").string();
    test::writeFileBytes(mbox, kJunkMbox);
    const std::string maildir = goodMaildir(archives);
    for (const bool explain : {false, true}) {
        // Each pass needs a new peer, because a script plays one session, and new settings, whose
        // empty store is then taught both archives again.
        ScriptedPeer peer(listingOfTwo());
        CliSettings settings({accountFor(peer.address(), "bob", "pw")});
        ASSERT_EQ(learn(settings, "--learn-junk", mbox).exitStatus, 0);
        ASSERT_EQ(learn(settings, "--learn-good", maildir).exitStatus, 0);
        std::vector<std::string> options = {"--list", "--tsv", "--score"};
        if (explain) options.emplace_back("--explain");
        CliResult result = runCli(joined(settings.configArguments(), options));
        // Checked before the exit status, so that a departure from the script is reported even
        // when the run failed.
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const std::vector<std::string> lines = linesOf(result.out);
        ASSERT_EQ(lines.size(), 2u) << result.out;
        const std::vector<std::string> junk = fieldsOf(lines[0]);
        const std::vector<std::string> good = fieldsOf(lines[1]);
        // The score makes 8 fields, and --explain adds one before it for 9. So index 7 is the
        // explanation in the second pass but the score in the first, and the score is read with
        // back().
        ASSERT_EQ(junk.size(), explain ? 9u : 8u) << lines[0];
        ASSERT_EQ(good.size(), junk.size()) << lines[1];
        if (explain) {
            EXPECT_EQ(junk[7], "");  // the learned rule is off: nothing decided
        }
        // The bounds are loose on purpose of telling the two apart: junk must land above 80 and
        // good below 20, without fixing exact scores. A field that does not start with a number
        // makes stoi throw, which fails the test.
        EXPECT_GT(std::stoi(junk.back()), 80) << lines[0];
        EXPECT_LT(std::stoi(good.back()), 20) << lines[1];
    }
}

}  // namespace
}  // namespace postvane
