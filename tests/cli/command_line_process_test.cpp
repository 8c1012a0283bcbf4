// The command-line program run as a real process against scripted peers and
// missing settings: its exit statuses, time-out, Ctrl-C and progress lines.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "cli/command_line.h"
#include "core/session/operations.h"
#include "core/text/own_texts.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using namespace std::chrono_literals;
using test::accountFor;
using test::C;
using test::CliProcess;
using test::CliResult;
using test::CliSettings;
using test::entryText;
using test::joined;
using test::runCli;
using test::S;
using test::ScriptedPeer;
using test::Stall;

using test::contains;

// Exactly one line on standard error, and nothing on standard output.
void expectOneErrorLine(const CliResult& result) {
    EXPECT_EQ(result.out, "");
    // Without this check an empty text would pass the next one: find() gives npos, and size() - 1
    // wraps round to the same value. The ASSERT leaves only this helper, so the calling test goes
    // on.
    ASSERT_FALSE(result.err.empty());
    // The first line break must also be the last character: "a\n" gives 1 and 1, while "a\nb\n"
    // gives 1 and 3 and fails.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// The conversation up to a logged-in STAT.
std::vector<test::PeerStep> loginThenStat() {
    // Ends with STAT sent and not yet answered. The caller appends the server's next step, be it a
    // count, a refusal or a stall.
    return test::then(test::login({.password = "s3cret!", .passReply = "+OK logged in\r\n"}),
                      {C("STAT\r\n")});
}

TEST(CommandLineProcess, BadCommandLineExitsOneWithOneLine) {
    // Two actions, a message number that is no number, and a stray word. Each row needs at least
    // two words, because the second one labels a failure.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--list", "--headers", "2"},
          std::vector<std::string>{"--preview", "zero"}, std::vector<std::string>{"--list", "x"}}) {
        CliResult result = runCli(arguments);
        EXPECT_EQ(result.exitStatus, 1) << arguments[1];
        expectOneErrorLine(result);
    }
}

TEST(CommandLineProcess, HelpAndVersionGoToStandardOutput) {
    CliResult help = runCli({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(contains(help.out, "--delete-marked")) << help.out;
    CliResult version = runCli({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(version.out.rfind("postvane ", 0), 0u) << version.out;
    EXPECT_EQ(help.err + version.err, "");
}

TEST(CommandLineProcess, VersionSaysWhereAnInstalledProgramFindsItsHelpFile) {
    test::TempDir prefix;
    // The program is copied into a bin directory of its own, so that the search beside it and in
    // ../share/postvane begins in a tree whose contents the test decides.
    std::filesystem::create_directories(prefix.path() / "bin");
    const std::string program = (prefix.path() / "bin/postvane").string();
    std::filesystem::copy_file(test::cliProgramPath(), program);
    const std::string version = std::string("postvane ") + POSTVANE_VERSION + "\n";

    // First run, with no help file in either place: the output says where it was looked for, and
    // the status is still 0.
    CliResult without = runCli(test::CliLaunch{{"--version"}, {}, {}, program, {}});
    EXPECT_EQ(without.exitStatus, 0) << without.err;
    EXPECT_EQ(without.out, version +
                               "help file: not found beside the program or in "
                               "../share/postvane/\n");

    std::filesystem::create_directories(prefix.path() / "share/postvane");
    // The program prints the path with symbolic links resolved, so the expected one is built from
    // the canonical prefix. With a temporary directory reached through a link, the plain path
    // would not match.
    const std::string help = std::filesystem::canonical(prefix.path()).string() +
                             "/share/postvane/" + entryText(Text::HelpFileName);
    test::writeFileBytes(help, "<html></html>");
    CliResult found = runCli(test::CliLaunch{{"--version"}, {}, {}, program, {}});
    EXPECT_EQ(found.exitStatus, 0) << found.err;
    EXPECT_EQ(found.out, version + "help file: " + help + "\n");
}

TEST(CommandLineProcess, ListAccountsPrintsIndexAndDescriptionWithoutConnecting) {
    ScriptedPeer peer({Stall()});
    // The second description holds a real tab and a backslash. Both come out escaped, so the only
    // real tab in an output line is the one between index and description, and a reader can split
    // on it.
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!", "Home"),
                          accountFor(peer.address(), "bob", "s3cret!", "Work\tand\\play")});
    // Kept to show that listing the accounts leaves their file byte for byte as it was.
    const std::string before = test::readFileBytes(settings.accountsPath());
    CliResult result = runCli(joined(settings.configArguments(), {"--list-accounts"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "0\tHome\n1\tWork\\tand\\\\play\n");
    EXPECT_EQ(result.err, "");
    // The accounts point at a live peer, so a connection made by mistake would be noticed here.
    EXPECT_FALSE(peer.accepted());
    EXPECT_EQ(test::readFileBytes(settings.accountsPath()), before);

    // A directory without an accounts file is a settings problem for this action too, not an empty
    // list.
    test::TempDir empty;
    CliResult missing = runCli({"--config-dir", empty.path().string(), "--list-accounts"});
    EXPECT_EQ(missing.exitStatus, 2);
    expectOneErrorLine(missing);
}

TEST(CommandLineProcess, MissingAccountsFileExitsTwoNamingThePath) {
    test::TempDir empty;
    CliResult result = runCli({"--config-dir", empty.path().string(), "--list"});
    EXPECT_EQ(result.exitStatus, 2);
    expectOneErrorLine(result);
    // The line must hold the full path, directory and file name, so that the user sees which file
    // was looked for.
    EXPECT_TRUE(contains(result.err, empty.file(entryText(Text::AccountsFileName)))) << result.err;
}

TEST(CommandLineProcess, UnknownAccountExitsTwoWithoutConnecting) {
    ScriptedPeer peer({Stall()});
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!", "Home"),
                          accountFor(peer.address(), "bob", "s3cret!", "Work")});
    // With two accounts the valid indexes are 0 and 1, so "2" is just past the end and "-1" just
    // before the start. "Play" matches no description, and "home" differs from "Home" only in
    // case, which shows that descriptions are compared exactly.
    for (std::string wanted : {"2", "-1", "Play", "home"}) {
        CliResult result =
            runCli(joined(settings.configArguments(), {"--list", "--account", wanted}));
        EXPECT_EQ(result.exitStatus, 2) << wanted;
        expectOneErrorLine(result);
        EXPECT_TRUE(contains(result.err, settings.accountsPath())) << result.err;
        EXPECT_TRUE(contains(result.err, "'" + wanted + "'")) << result.err;
    }
    // Checked once after the loop: none of the four runs may have fallen back on another account
    // and connected.
    EXPECT_FALSE(peer.accepted());
}

TEST(CommandLineProcess, AccountIsChosenByIndexOrDescription) {
    // Account 0 would be refused at once; only account 1 ("Work") answers.
    const std::vector<test::PeerStep> emptyWork =
        test::then(test::loginAndStat(0, 0, {.password = "s3cret!"}), test::quit());
    // Each successful run has a peer of its own, because playedToTheEnd judges one whole
    // conversation.
    ScriptedPeer work(emptyWork);
    ScriptedPeer work2(emptyWork);
    // Choosing account 0 by mistake leads to this closed port and status 3, so a status of 0 below
    // proves that account 1 was used.
    std::string closed = "127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    CliSettings byIndex({accountFor(closed, "bob", "x", "Home"),
                         accountFor(work.address(), "bob", "s3cret!", "Work")});
    CliResult first = runCli(joined(byIndex.configArguments(), {"--list", "--account", "1"}));
    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_TRUE(work.playedToTheEnd()) << work.failure();
    // The current account is the default; a description names its account.
    CliSettings byName({accountFor(closed, "bob", "x", "Home"),
                        accountFor(work2.address(), "bob", "s3cret!", "Work")},
                       /*currentAccount=*/0);
    CliResult second = runCli(joined(byName.configArguments(), {"--list", "--account=Work"}));
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_TRUE(work2.playedToTheEnd()) << work2.failure();
    // Without `--account` the same settings use the current account, 0, whose port is closed.
    // Status 3 is therefore the proof that the default was taken.
    CliResult current = runCli(joined(byName.configArguments(), {"--list"}));
    EXPECT_EQ(current.exitStatus, 3) << current.err;
}

TEST(CommandLineProcess, ClosedPortExitsThreeWithTheReason) {
    std::string host = "127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    CliSettings settings({accountFor(host, "bob", "s3cret!")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, 3);
    expectOneErrorLine(result);
    // The line carries both the general failure text and the particular reason, and the two are
    // checked apart so that the wording between them is free.
    EXPECT_TRUE(contains(result.err, entryText(Text::ConnectFailed))) << result.err;
    EXPECT_TRUE(contains(result.err, "connection refused")) << result.err;
}

TEST(CommandLineProcess, UnknownHostExitsThreeWithNameNotFound) {
    // The resolver asks a loopback port where nobody answers, so no query
    // leaves the machine.
    std::string resolver = "127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    // Names under .invalid are reserved and never exist, so the result does not depend on the
    // network the test runs in.
    CliSettings settings({accountFor("no-such-host.invalid", "bob", "s3cret!")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list"}),
                              {"POSTVANE_RESOLVER_SERVERS=" + resolver});
    EXPECT_EQ(result.exitStatus, 3);
    expectOneErrorLine(result);
    EXPECT_TRUE(contains(result.err, entryText(Text::ConnectFailed))) << result.err;
    // A name that cannot be found ends in the same status as a refused connection; only the reason
    // in the line tells the two apart.
    EXPECT_TRUE(contains(result.err, "name not found")) << result.err;
}

TEST(CommandLineProcess, StalledServerTimesOutAfterTheGivenSeconds) {
    std::vector<test::PeerStep> script = loginThenStat();
    // The stall takes the place of the answer to STAT, so the time-out strikes in an established
    // session. That is why the status is 5 and not the 3 of a server that was never reached.
    script.push_back(Stall());
    ScriptedPeer peer(script);
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--timeout", "1"}));
    EXPECT_EQ(result.exitStatus, 5);
    expectOneErrorLine(result);
    EXPECT_TRUE(contains(result.err, "timed out")) << result.err;
    // The lower bound shows that the program really waited the second it was given. The upper one
    // is wide enough for a slow machine.
    EXPECT_GE(result.elapsed, 1s);
    EXPECT_LT(result.elapsed, 10s);
    // Dropped without QUIT.
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

TEST(CommandLineProcess, CtrlCDuringAStalledReadDropsTheConnectionWithoutQuit) {
    std::vector<test::PeerStep> script = loginThenStat();
    // One message of 120 octets, which makes the program go on to ask for LIST 1 and then wait for
    // an answer that does not come.
    script.push_back(S("+OK 1 120\r\n"));
    script.push_back(C("LIST 1\r\n"));
    script.push_back(Stall());
    ScriptedPeer peer(script);
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    // Started as a process object and not through runCli, because the test has to act while the
    // program is still running.
    CliProcess process(joined(settings.configArguments(), {"--delete-marked", "--timeout", "0"}));
    // Once the peer holds the LIST unanswered, the program has nothing left
    // to do but wait for the answer: Ctrl-C lands in that wait.
    ASSERT_TRUE(peer.waitUntilWaiting()) << peer.failure() << peer.received();
    process.sendSignal(SIGINT);
    CliResult result = process.finish();
    // 130 is the shell's convention for an interrupted program, 128 plus SIGINT's 2. The 0 in the
    // next check shows that the program caught the signal and exited by itself instead of being
    // killed by it.
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    EXPECT_EQ(result.signal, 0);
    expectOneErrorLine(result);
    EXPECT_TRUE(contains(result.err, "interrupted")) << result.err;
    EXPECT_LT(result.elapsed, 5s);
    // POP3 carries out deletions only after QUIT, so a connection dropped without one leaves the
    // mailbox as it was.
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

TEST(CommandLineProcess, VerboseShowsProgressWithThePasswordMasked) {
    std::vector<test::PeerStep> script = loginThenStat();
    // An empty mailbox keeps the conversation short: after STAT there is nothing to list, and the
    // program goes straight to QUIT.
    script.push_back(S("+OK 0 0\r\n"));
    script.push_back(C("QUIT\r\n"));
    script.push_back(S("+OK bye\r\n"));
    ScriptedPeer peer(script);
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    // The plain listing says in words that there are no messages, where the TSV form prints
    // nothing at all.
    EXPECT_EQ(result.out, entryText(Text::NoMessages) + "\n");
    const std::string sending = entryText(Text::Sending) + " ";
    // The lines are joined into one text and searched for as a whole, so their order counts and no
    // other line may come between them. The mask is a fixed "xxxx": the password here has seven
    // characters, and the four shown do not give its length away.
    const std::string expected =
        formatProgressLine(entryText(Text::ResolvingFormat), "127.0.0.1") + "\n" +
        entryText(Text::Connecting) + "\n" +
        formatProgressLine(entryText(Text::ConnectedFormat), "127.0.0.1", peer.port()) + "\n" +
        sending + "CAPA\n" + "server capabilities: none listed\n" + sending + "USER bob\n" +
        sending + "PASS xxxx\n" + sending + "STAT\n" + sending + "QUIT\n";
    EXPECT_TRUE(contains(result.err, expected)) << result.err;
    // Looks for the password without its last character, so that an almost complete leak is caught
    // as well.
    EXPECT_FALSE(contains(result.err, "s3cret")) << result.err;
}

// --headers N and --preview N ask for message N alone, once STAT has shown
// that it exists: nothing before it is listed, and a number beyond the count
// ends after STAT, without QUIT. Max Messages (1 here) bounds only a listing.
TEST(CommandLineProcess, OneMessageIsFetchedAloneAfterStatShowsItExists) {
    const std::string header = "From: alice@example.org\r\nSubject: Note\r\n";
    // The message as it travels: the body line "..dot" has its leading dot doubled, and a line
    // with a single dot ends the answer. The expected output keeps both, so the program passes the
    // text on in this form and cuts only the header off a preview.
    const std::string block = "+OK\r\n" + header + "\r\nHello\r\n..dot\r\n.\r\n";
    struct Case {
        std::string action;
        std::string number;
        // What the server expects and answers after STAT. Left empty where the message does not
        // exist, since the conversation must then stop at once.
        std::vector<test::PeerStep> afterStat;
        int exitStatus;
        std::string out;
        std::string err;
    };
    const std::vector<test::PeerStep> quit = test::quit();
    using test::then;
    // The second argument of TOP is the number of body lines: 0 for `--headers`, and 2 for
    // `--preview`, which is the display-lines setting below. The two refusal rows differ in the
    // command that failed, and the error names that stage: fetching message 1 for TOP, listing the
    // messages for LIST. Neither of them goes on to QUIT.
    const std::vector<Case> cases = {
        {"--headers", "2",
         then({C("LIST 2\r\n"), S("+OK 2 120\r\n"), C("TOP 2 0\r\n"),
               S("+OK\r\n" + header + "\r\n.\r\n")},
              quit),
         0, header + "\r\n.\r\n", ""},
        {"--headers", "3",
         then({C("LIST 3\r\n"), S("+OK 3 120\r\n"), C("TOP 3 0\r\n"),
               S("+OK\r\n" + header + "\r\n.\r\n")},
              quit),
         0, header + "\r\n.\r\n", ""},
        {"--preview", "3",
         then({C("LIST 3\r\n"), S("+OK 3 120\r\n"), C("TOP 3 2\r\n"), S(block)}, quit), 0,
         "Hello\r\n..dot\r\n.\r\n", ""},
        {"--headers", "4", {}, 5, "", "postvane: there is no message 4 on the server\n"},
        {"--preview", "4", {}, 5, "", "postvane: there is no message 4 on the server\n"},
        {"--preview",
         "1",
         {C("LIST 1\r\n"), S("+OK 1 120\r\n"), C("TOP 1 2\r\n"), S("-ERR gone\r\n")},
         5,
         "",
         "postvane: the server refused a command while fetching message 1\n"},
        {"--headers",
         "1",
         {C("LIST 1\r\n"), S("-ERR no such message\r\n")},
         5,
         "",
         "postvane: the server refused a command while listing the messages\n"},
    };
    for (const Case& c : cases) {
        // STAT reports three messages, so 3 is the last valid number and 4 the first one beyond
        // the count. With Max Messages at 1, the rows for messages 2 and 3 would fail if that
        // limit applied to them.
        std::vector<test::PeerStep> script = then(loginThenStat(), {S("+OK 3 360\r\n")});
        ScriptedPeer peer(then(script, c.afterStat));
        CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")}, 0,
                             /*displayLines=*/2, /*maxMessages=*/1);
        CliResult result = runCli(joined(settings.configArguments(), {c.action, c.number}));
        const std::string label = c.action + " " + c.number;
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << label;
        // Compared in full, so a successful run must also leave standard error empty.
        EXPECT_EQ(result.err, c.err) << label;
        EXPECT_TRUE(peer.playedToTheEnd()) << label << ": " << peer.failure() << peer.received();
    }
}

// A login the server cannot take just now is still exit status 4, with a
// line that does not blame the password.
TEST(CommandLineProcess, ABusyServerIsTryLaterWithTheServersWords) {
    // The code in brackets at the start of the refusal is what sets a delay apart from a wrong
    // password. The session is still closed properly with QUIT.
    ScriptedPeer peer(test::then(
        test::login({.password = "s3cret!", .passReply = "-ERR [LOGIN-DELAY] Wait 5 minutes\r\n"}),
        test::quit("+OK\r\n")));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, 4) << result.err;
    // The server's answer is repeated without its "-ERR", in parentheses after the program's own
    // sentence.
    EXPECT_EQ(result.err, "postvane: " + std::string(ownText(OwnText::LoginTryLater)) +
                              " ([LOGIN-DELAY] Wait 5 minutes)\n");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// The command line reads the account's sign-in method from postvane.ini: a
// method the server does not offer ends the run before anything secret is
// sent.
TEST(CommandLineProcess, TheStoresSignInMethodIsUsedAndAMethodNotOfferedIsRefused) {
    // The script goes from the capabilities straight to QUIT, with no USER, PASS or APOP between
    // them. A program that fell back on another method would not follow it.
    ScriptedPeer peer(test::then({test::greeting(), test::capa(), test::quit("+OK\r\n")}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    // The section is named after user, host and port, so it has to be built from the peer's
    // address. It must be written before the run, which reads it at the start.
    test::writeFileBytes(settings.directory() + "/postvane.ini",
                         "[account bob@" + peer.address() + "]\nsign-in=apop\n");
    CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, 4) << result.err;
    EXPECT_EQ(result.err, "postvane: " + std::string(ownText(OwnText::SignInNotOffered)) +
                              " (the greeting carries no APOP time-stamp)\n");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// A CAPA answer cut off before the sign-in refused nothing: the line says so,
// and the status is a server failure, not a refused login.
TEST(CommandLineProcess, ACutCapaAnswerIsNoRefusedLogin) {
    // The answer breaks off in the middle of a capability name and without the closing dot line,
    // so the program cannot take the list for complete. The peer then hangs up.
    ScriptedPeer peer(
        test::then(test::greeting(), {C("CAPA\r\n"), S("+OK\r\nTOP\r\nPIPELI"), test::Hangup()}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, static_cast<int>(ExitStatus::ServerFailed)) << result.err;
    EXPECT_TRUE(contains(result.err, std::string(ownText(OwnText::BrokeBeforeSignIn))))
        << result.err;
    EXPECT_FALSE(contains(result.err, entryText(Text::LoginFailed))) << result.err;
    peer.playedToTheEnd();
    // No sign-in may be tried on the strength of half a list.
    EXPECT_FALSE(contains(peer.received(), "USER")) << peer.received();
}

// --help names every exit status the command line can end with.
TEST(CommandLineProcess, HelpNamesEveryExitStatus) {
    using enum ExitStatus;
    std::string help(usageText());
    // A number at the start or end of a line would otherwise be bounded by a line break and not by
    // the spaces searched for.
    std::replace(help.begin(), help.end(), '\n', ' ');
    // The statuses are listed by hand: one added to the enum is checked only once it is added here
    // as well.
    for (ExitStatus status : {Success, BadCommandLine, SettingsProblem, ServerUnreachable,
                              LoginRefused, ServerFailed, SecretUnavailable, Interrupted}) {
        // Appended, not " " + a temporary, which GCC 12 at -O3 takes for an
        // overlapping copy (-Wrestrict).
        std::string number = " ";
        // The spaces on both sides keep one status from hiding in another: " 1 " is not found in "
        // 130 ".
        number.append(std::to_string(static_cast<int>(status))).append(" ");
        EXPECT_TRUE(contains(help, number)) << number << "in\n" << help;
    }
}

// A value that names no method (the dialog's caption written by hand) would
// sign in some other way than meant, an OAuth token sent as a password: no
// run that connects goes on with it.
TEST(CommandLineProcess, AnUnknownSignInValueExitsTwoNamingKeyValueAndChoices) {
    ScriptedPeer peer({Stall()});
    CliSettings settings({accountFor(peer.address(), "bob", "tok-3n")});
    const std::string store = settings.directory() + "/postvane.ini";
    // The accepted value is "oauth2"; "OAuth 2" differs in case and by a space, and is refused
    // instead of being bent into shape.
    test::writeFileBytes(store, "[account bob@" + peer.address() + "]\nsign-in=OAuth 2\n");
    // The number is joined to `--headers` with an equals sign so that each action is a single word
    // and the loop can pass them all alike.
    for (const char* action : {"--list", "--delete-marked", "--headers=1"}) {
        CliResult result = runCli(joined(settings.configArguments(), {action}));
        EXPECT_EQ(result.exitStatus, 2) << action << result.err;
        // The line quotes file, section, key and value as they stand in the store, then the values
        // allowed, so that it can be mended without other help. A new sign-in method changes this
        // text.
        EXPECT_EQ(result.err, "postvane: " + store + ": [account bob@" + peer.address() +
                                  "] sign-in = \"OAuth 2\" is not a value of sign-in (it takes "
                                  "automatic, user-pass, apop, sasl-plain or oauth2)\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(peer.accepted());
    // Listing the accounts signs in nowhere.
    EXPECT_EQ(runCli(joined(settings.configArguments(), {"--list-accounts"})).exitStatus, 0);
}

// A store that cannot be read is said in one line; its settings are lost
// for the run, so a keyring account is left with the accounts file's empty
// password, which is not sent.
TEST(CommandLineProcess, ADamagedStoreIsOneLineAndAnEmptyPasswordIsNotSent) {
    ScriptedPeer peer(test::emptyListingWith("s3cret!"));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    const std::string store = settings.directory() + "/postvane.ini";
    // The last line has no equals sign, which makes the whole file unreadable. The valid keyring
    // line above it is dropped too, so the run signs in with the password from the accounts file,
    // the one the peer expects.
    test::writeFileBytes(
        store, "[account bob@" + peer.address() + "]\nsecret-source=keyring\nnot a key file\n");
    const std::string damaged =
        "postvane: " + store +
        " cannot be read (it is not a key file, is too large or may not be read); none of its "
        "settings are used\n";
    CliResult listed = runCli(joined(settings.configArguments(), {"--list", "--tsv"}));
    // The damage is reported but does not end the run, because a usable password remains.
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    // An exact match: the report comes once and nothing else is printed.
    EXPECT_EQ(listed.err, damaged);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();

    // The same damage with an empty password in the accounts file: nothing is left to sign in
    // with, so the run must end before it connects.
    ScriptedPeer silent({Stall()});
    CliSettings keyringAccount({accountFor(silent.address(), "bob", "")});
    const std::string keyringStore = keyringAccount.directory() + "/postvane.ini";
    const std::string noPassword =
        "postvane: the password could not be obtained: no password stored for this account "
        "(type one in its account dialog, or choose the keyring or a command under \"Password "
        "from\")\n";
    test::writeFileBytes(keyringStore, "[account bob@" + silent.address() +
                                           "]\nsecret-source=keyring\nnot a key file\n");
    CliResult refused = runCli(joined(keyringAccount.configArguments(), {"--list"}));
    EXPECT_EQ(refused.exitStatus, 6) << refused.err;
    // Two lines, in this order: first the store that was lost, then the missing password that
    // follows from it.
    EXPECT_EQ(refused.err, "postvane: " + keyringStore +
                               " cannot be read (it is not a key file, is too large or may not "
                               "be read); none of its settings are used\n" +
                               noPassword);
    // Without any store, an account without a password is refused the same.
    std::filesystem::remove(keyringStore);
    CliResult none = runCli(joined(keyringAccount.configArguments(), {"--list"}));
    EXPECT_EQ(none.exitStatus, 6) << none.err;
    // With the store gone its line disappears as well, and only the missing password is reported.
    EXPECT_EQ(none.err, noPassword);
    // Covers both runs, with the damaged store and without any.
    EXPECT_FALSE(silent.accepted());
}

TEST(CommandLineProcess, EmptyMailboxListsAsNothingInTsv) {
    std::vector<test::PeerStep> script = loginThenStat();
    script.push_back(S("+OK 0 0\r\n"));
    script.push_back(C("QUIT\r\n"));
    script.push_back(S("+OK bye\r\n"));
    ScriptedPeer peer(script);
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--tsv"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // A reader of the TSV output gets one record a line, so an empty mailbox has to be no line at
    // all and not a sentence.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

}  // namespace
}  // namespace postvane
