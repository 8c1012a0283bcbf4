// --list and --new as a process against a scripted peer when the server's
// unique ids are missing, refused or bad: the listing works all the same,
// nothing is new, and standard error says why.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "core/text/own_texts.h"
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

// One listing of two messages on a server with `capabilities`, answering
// UIDL (when it is asked) with `uidlReply`.
std::vector<PeerStep> listingScript(const std::string& capabilities,
                                    const std::string& uidlReply = {}) {
    std::vector<PeerStep> script = {S("+OK ready\r\n"), C("CAPA\r\n"), S(capabilities),
                                    C("USER bob\r\n"),  S("+OK\r\n"),  C("PASS pw\r\n"),
                                    S("+OK in\r\n"),    C("STAT\r\n"), S("+OK 2 300\r\n")};
    if (!uidlReply.empty()) {
        script.push_back(C("UIDL\r\n"));
        script.push_back(S(uidlReply));
    }
    for (const std::string n : {"1", "2"}) {
        script.push_back(C("LIST " + n + "\r\n"));
        script.push_back(S("+OK " + n + " 150\r\n"));
        script.push_back(C("TOP " + n + " 0\r\n"));
        script.push_back(S("+OK\r\nFrom: a@b.test\r\nSubject: Note " + n + "\r\n\r\n.\r\n"));
    }
    script.push_back(C("QUIT\r\n"));
    script.push_back(S("+OK bye\r\n"));
    return script;
}

CliResult runOn(const std::vector<PeerStep>& script, const std::vector<std::string>& options) {
    ScriptedPeer peer(script);
    CliSettings settings({accountFor(peer.address(), "bob", "pw")});
    CliResult result = runCli(joined(settings.configArguments(), options));
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return result;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Many servers have no UIDL: that is no fault, and only --verbose says so,
// once.
TEST(CommandLineNew, AServerWithoutUidlHasNothingNewAndSaysSoOnceInVerbose) {
    const std::string noUidl = "+OK\r\nTOP\r\nUSER\r\n.\r\n";
    const std::string note = ownText(OwnText::NoteNoUniqueIds);
    const CliResult quiet = runOn(listingScript(noUidl), {"--new"});
    EXPECT_EQ(quiet.out, std::string(ownText(OwnText::NoNewMessages)) + "\n");
    EXPECT_EQ(quiet.err, "");
    const CliResult verbose = runOn(listingScript(noUidl), {"--new", "--verbose"});
    EXPECT_EQ(occurrences(verbose.err, note), 1u) << verbose.err;
    EXPECT_EQ(runOn(listingScript(noUidl), {"--new", "--tsv"}).out, "");
    // The table has no New column where nothing can be new.
    const CliResult table = runOn(listingScript(noUidl), {"--list"});
    EXPECT_EQ(table.out.find(ownText(OwnText::NewColumn)), std::string::npos) << table.out;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3) << table.out;
}

TEST(CommandLineNew, ARefusedOrBadUidlIsNotedAndTheListingGoesOn) {
    const std::string withUidl = "+OK\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n";
    struct Case {
        std::string reply;
        OwnText note;
    };
    const Case kCases[] = {
        {"-ERR no ids today\r\n", OwnText::NoteUidlRefused},
        {"+OK\r\n1 twin\r\n2 twin\r\n.\r\n", OwnText::NoteUidlRepeated},
        {"+OK\r\n1 fine\r\nbroken\r\n.\r\n", OwnText::NoteUidlMalformed},
    };
    for (const Case& c : kCases) {
        const CliResult result = runOn(listingScript(withUidl, c.reply), {"--list", "--tsv"});
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2) << result.out;
        EXPECT_NE(result.err.find(ownText(c.note)), std::string::npos) << result.err;
        const CliResult onlyNew = runOn(listingScript(withUidl, c.reply), {"--new", "--tsv"});
        EXPECT_EQ(onlyNew.out, "") << c.reply;
    }
}

}  // namespace
}  // namespace postvane
