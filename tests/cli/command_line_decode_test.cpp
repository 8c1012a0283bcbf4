// --decode, run as a real process against a scripted peer: the decoded
// sender and subject of --tsv, the readable text of --preview, and the bytes
// as they were without it.

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"

namespace postvane {
namespace {

using test::accountFor;
using test::C;
using test::CliResult;
using test::CliSettings;
using test::joined;
using test::PeerStep;
using test::runCli;
using test::S;
using test::ScriptedPeer;

using test::then;

// The size is 900 whatever the count, which fits the three messages of 300 in the listing test and
// the single 900 of message 2 in the preview test.
std::vector<PeerStep> loginThenStat(int count) {
    return test::loginAndStat(count, 900, {.password = "s3cret!"});
}

const std::vector<PeerStep> kQuit = test::quit();

// Encoded words in both fields; the second message has neither field, the
// third a control character in an encoded subject.
const std::string kHeaders[] = {
    "From: =?UTF-8?B?w4RubmU=?= <anne@example.org>\r\nSubject: =?iso-8859-1?Q?Caf=E9?=\r\n",
    "Date: Fri, 5 Mar 1999 09:05:07 +0100\r\n",
    "From: plain@example.org\r\nSubject: =?UTF-8?Q?tab=09and_esc=1B?=\r\n",
};

// The peer expects the messages in ascending order; message n takes its header from kHeaders[n -
// 1].
std::vector<PeerStep> listingOfHeaders() {
    std::vector<PeerStep> steps = loginThenStat(3);
    for (int n = 1; n <= 3; ++n) steps = then(steps, test::listed(n, 300, kHeaders[n - 1]));
    return then(steps, kQuit);
}

// Both cases list the same mailbox and differ only in --decode. In the third subject "_" becomes a
// space, while the decoded tab (=09) and escape (=1B) become "?", so a decoded tab adds no column.
// A missing field is \N either way.
TEST(CommandLineDecode, TsvKeepsItsRawBytesAndDecodeWritesTheTextDecoded) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> senderAndSubject;
    } cases[] = {
        {{"--list", "--tsv"},
         {"=?UTF-8?B?w4RubmU=?= <anne@example.org>\t=?iso-8859-1?Q?Caf=E9?=", "\\N\t\\N",
          "plain@example.org\t=?UTF-8?Q?tab=09and_esc=1B?="}},
        {{"--list", "--tsv", "--decode"},
         {"Änne <anne@example.org>\tCafé", "\\N\t\\N", "plain@example.org\ttab?and esc?"}},
    };
    for (const auto& [arguments, senderAndSubject] : cases) {
        // The script is played through once, so each case gets its own peer, made first because
        // the account needs its address.
        ScriptedPeer peer(listingOfHeaders());
        CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
        CliResult result = runCli(joined(settings.configArguments(), arguments));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        std::string expected;
        for (std::size_t i = 0; i < senderAndSubject.size(); ++i) {
            // Only the second message has a Date header; the others leave that column empty, not
            // \N. Its row starts "2\t0\t300\t300 b\t5 Mar 1999 - 9:5:7", where 09:05:07 has lost
            // its leading zeros.
            const bool dated = i == 1;
            expected += std::to_string(i + 1) + "\t0\t300\t300 b\t" +
                        (dated ? "5 Mar 1999 - 9:5:7" : "") + "\t" + senderAndSubject[i] + "\n";
        }
        EXPECT_EQ(result.out, expected) << arguments.back();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

TEST(CommandLineDecode, PreviewDecodePrintsTheReadableTextAndPreviewAloneTheBytes) {
    const std::string header =
        "From: a@example.org\r\nContent-Type: multipart/alternative; boundary=\"b\"\r\n";
    // Exactly six lines, matching the displayLines of 6 below: the delimiter, two part headers, a
    // blank line, the base64 text and the next delimiter.
    const std::string lines =
        "--b\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n"
        "\r\nR3LDvMOfZSBhdXMgS8O2bG4NClp3ZWl0ZSBaZWlsZQ0K\r\n--b\r\n";
    // Sent with the same body lines, so the declared type alone decides that there is no text.
    // That gives a message on standard error and an empty standard output, but still exit status
    // 0.
    const std::string imageOnly = "Content-Type: image/png\r\n";
    const struct {
        std::string header;
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    } cases[] = {
        {header, {"--preview", "2", "--decode"}, "Grüße aus Köln\nZweite Zeile\n", ""},
        {header, {"--preview", "2"}, lines + ".\r\n", ""},
        {imageOnly,
         {"--decode", "--preview", "2"},
         "",
         "postvane: the first lines of message 2 hold no text to read (--preview without "
         "--decode shows them)\n"},
    };
    for (const auto& c : cases) {
        // In "TOP 2 6" the 2 comes from --preview and the 6 from displayLines. Without --decode
        // the body lines are printed with the closing "." line, but not the header.
        ScriptedPeer peer(
            then(loginThenStat(2), then({C("LIST 2\r\n"), S("+OK 2 900\r\n"), C("TOP 2 6\r\n"),
                                         S("+OK\r\n" + c.header + "\r\n" + lines + ".\r\n")},
                                        kQuit)));
        CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")}, 0,
                             /*displayLines=*/6);
        CliResult result = runCli(joined(settings.configArguments(), c.arguments));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.out) << c.arguments.size();
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

}  // namespace
}  // namespace postvane
