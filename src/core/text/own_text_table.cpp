/*
 * Keeps the program's own wording in one constant array and lends it out as a read-only view. A
 * row joins a role from OwnText, the number of arguments its text takes and the English text
 * itself. Two checks at compile time tie the rows to the enum, so a table that has drifted from it
 * stops the build instead of showing the wrong sentence at run time. Nothing is filled in here: a
 * text leaves with its %1, %2 still in place, and whoever formats it has to supply as many
 * arguments as the row states, in number order.
 */
#include "core/text/own_text_table.h"

#include <iterator>

namespace postvane {
namespace {

// Every own text, in the order of OwnText. A text with arguments names them
// %1, %2, ... (each at least once, in any order, so that a translation can
// move them); the callers pass them in number order. Only what a person
// reads is here: settings keys, option names and values, --tsv fields and
// log lines stay beside the code that writes them.
constexpr OwnTextEntry kOwnTexts[] = {
    {OwnText::FailureNone, 0, "no failure"},
    {OwnText::FailureCancelled, 0, "cancelled"},
    {OwnText::FailureTimedOut, 0, "timed out"},
    {OwnText::FailureNameNotFound, 0, "name not found"},
    {OwnText::FailureConnectionRefused, 0, "connection refused"},
    {OwnText::FailureConnectFailed, 0, "connection failed"},
    {OwnText::FailurePeerClosed, 0, "connection closed by the server"},
    {OwnText::FailureReplyTooLong, 0, "reply too long"},
    {OwnText::FailureBadReply, 0, "malformed reply"},
    {OwnText::FailureSocketError, 0, "socket error"},
    {OwnText::FailureTlsHandshake, 0,
     "the secure connection could not be established (does the server speak TLS on this "
     "port?)"},
    {OwnText::FailureTlsVersionTooOld, 0,
     "the server offers only an old TLS version (TLS 1.0 or 1.1), which is no longer safe; the "
     "connection was refused"},
    {OwnText::FailureCertificateUntrusted, 0,
     "the server's certificate is not trusted (self-signed or from an unknown authority)"},
    {OwnText::FailureCertificateExpired, 0, "the server's certificate has expired"},
    {OwnText::FailureCertificateNotYetValid, 0,
     "the server's certificate is not valid yet (check the computer's clock)"},
    {OwnText::FailureCertificateWrongHost, 0, "the server's certificate is for another host name"},
    {OwnText::FailureCertificateInvalid, 0, "the server's certificate could not be verified"},
    {OwnText::FailureTlsError, 0, "the secure connection failed"},
    {OwnText::FailureNoTlsLibrary, 0,
     "OpenSSL (libssl.so.3), which secure connections and APOP need, could not be loaded"},
    {OwnText::FailureNoHttpLibrary, 0,
     "libcurl (libcurl.so.4), which OAuth 2 token requests need, could not be loaded"},
    {OwnText::FailureNoJsonLibrary, 0,
     "json-glib (libjson-glib-1.0.so.0), which reads OAuth 2 token answers, could not be loaded"},
    {OwnText::FailureStartTlsRefused, 0,
     "the server does not offer STLS, so the connection cannot be secured; nothing was sent"},
    {OwnText::FailureUnsupportedHostForm, 0,
     "unknown connection type in the host (use pop3://, pop3s:// or pop3+starttls://)"},
    {OwnText::FailureMalformedAddress, 0,
     "the host's address is malformed (write an IPv6 address in brackets: [2001:db8::1] or "
     "[2001:db8::1]:995)"},
    {OwnText::FailureUnsendableCommand, 0,
     "a user name or password holds a line break or NUL byte, so it was not sent"},

    {OwnText::LoginTryLater, 0,
     "The mail server cannot sign you in just now; it did not refuse the user name or the "
     "password. Please try again later."},
    {OwnText::LoginServerFault, 0,
     "The mail server cannot sign anyone in because of a lasting problem on its side; trying "
     "again will not help until it is mended. Please ask the mailbox's provider."},
    {OwnText::SignInNotOffered, 0,
     "The mail server does not offer the sign-in method chosen for this account, so nothing "
     "secret was sent. Please choose another sign-in method in the account's settings."},
    {OwnText::BrokeBeforeSignIn, 0,
     "The connection to the mail server broke before the sign-in, so no user name or password "
     "was sent. The server did not answer as a POP3 server should; please try again later."},

    {OwnText::UndoTitle, 0, "Undoing the removals"},
    {OwnText::UndoFailed, 0,
     "The server did not confirm the undo (RSET). The connection was closed without QUIT, so "
     "the server should keep the removed messages; open the connection again to check."},
    {OwnText::NoDeletionLog, 1,
     "No message has been deleted yet, so there is no deletion log (%1)."},
    {OwnText::DeletionLogNotOpened, 1,
     "The deletion log %1 could not be opened. Please check that a program for text files is "
     "set up (xdg-open)."},
    {OwnText::DeletionLogFailed, 2,
     "The deletion log %1 could not be written (%2), so the messages deleted now are not "
     "recorded there."},

    {OwnText::DeletionsNotMade, 0,
     "The server did not confirm the end of the session (QUIT), so the deletions may not have "
     "been made."},
    {OwnText::DeletionDropped, 1,
     "The connection to the server failed while the marked messages were being deleted (%1). "
     "It was closed without QUIT, so the server deleted none of them; connect again to see "
     "them."},
    {OwnText::ListLimitNote, 2, "listed %1 of %2 messages (the list holds at most %1)"},
    {OwnText::DamagedStore, 1,
     "%1 cannot be read (it is not a key file, is too large or may not be read); none of its "
     "settings are used"},

    {OwnText::Unsendable, 1,
     "%1 holds a line break (CR or LF) or a NUL byte, which would end the POP3 command it is "
     "sent in"},
    {OwnText::UnsendableUserName, 0, "the user name"},
    {OwnText::UnsendableHost, 0, "the host address"},
    {OwnText::UnsendableKeyringSecret, 2, "the keyring's password for user %1 at %2"},
    {OwnText::UnsendableCommandSecret, 0, "the first line the password command printed"},
    {OwnText::UnsendableStoredSecret, 0, "the stored password"},
    {OwnText::FixInAccountDialog, 1, "%1; correct it in the account dialog"},
    {OwnText::FixInKeyring, 1, "%1; store it again without one"},
    {OwnText::FixCommandOutput, 1, "%1; it must print the password alone on that line"},
    {OwnText::FixStoredPassword, 1, "%1; type it again in the account dialog"},
    {OwnText::NoStoredPassword, 0,
     "no password stored for this account (type one in its account dialog, or choose the "
     "keyring or a command under \"Password from\")"},
    {OwnText::SecretFailureBox, 1,
     "The password for this account could not be obtained, so no login was tried.\n\n%1"},
    {OwnText::UnsendableSignInBox, 1,
     "The sign-in of this account cannot be sent to the server, so no login was tried.\n\n%1"},

    {OwnText::KeyringNoReason, 0, "no reason given"},
    {OwnText::KeyringNoItem, 2,
     "the keyring holds no password for user %1 at %2 (store one with: secret-tool store "
     "--label=Postvane service pop3 host %2 user %1)"},
    {OwnText::KeyringLocked, 0,
     "the keyring is locked; unlock it (for example by logging in to the desktop) and try again"},
    {OwnText::KeyringEmptyItem, 2, "the keyring's password for user %1 at %2 is empty"},
    {OwnText::KeyringLookupCancelled, 0, "the keyring lookup was cancelled"},
    {OwnText::KeyringNoAnswer, 1, "the keyring did not answer within %1"},
    {OwnText::KeyringUnreachable, 1, "the keyring could not be reached: %1"},
    {OwnText::KeyringStoreCancelled, 0, "storing in the keyring was cancelled"},
    {OwnText::KeyringRefused, 1, "the keyring refused the password: %1"},
    {OwnText::KeyringRemoveCancelled, 0, "removing from the keyring was cancelled"},
    {OwnText::KeyringNotRemoved, 1, "the keyring did not remove the password: %1"},
    {OwnText::TimeLimitSeconds, 1, "%1 seconds"},
    {OwnText::TimeLimitMilliseconds, 1, "%1 ms"},
    {OwnText::CommandEnded, 1, "the password command %1"},
    {OwnText::CommandEndedBySignal, 1, "was ended by signal %1"},
    {OwnText::CommandEndedBySignalNamed, 2, "was ended by signal %1 (%2)"},
    {OwnText::CommandExited, 1, "exited with status %1"},
    {OwnText::CommandEndUnknown, 0, "the password command ended, but how is unknown"},
    {OwnText::CommandLineTooLong, 1,
     "the password command printed a first line longer than %1 bytes"},
    {OwnText::CommandPrintedNothing, 1, "%1 but printed no password"},
    {OwnText::CommandErrorLine, 2, "%1: %2"},
    {OwnText::NoCommandSet, 0, "no password command is set for this account"},
    {OwnText::CommandNotStarted, 1, "the password command could not be started: %1"},
    {OwnText::CommandCancelled, 0, "the password command was cancelled"},
    {OwnText::CommandTooSlow, 1, "the password command did not finish within %1 and was stopped"},

    {OwnText::NotOfferedApop, 0, "the greeting carries no APOP time-stamp"},
    {OwnText::NotOfferedPlain, 0, "the server does not list SASL PLAIN"},
    {OwnText::NotOfferedOAuth, 0, "the server lists neither SASL OAUTHBEARER nor XOAUTH2"},
    {OwnText::TokenStatus, 2, "%1 (the token's status: %2)"},

    {OwnText::StoreBackupFailed, 3, "cannot keep the unreadable %1 as %2: %3"},
    {OwnText::StoreWriteFailed, 2, "cannot write %1: %2"},
    {OwnText::UnknownSetting, 5, "%1: [%2] %3 = \"%4\" is not a value of %3 (it takes %5)"},
    {OwnText::UnknownSettingsBox, 0,
     "These settings name nothing Postvane knows, so it signs in to none of their accounts until "
     "they are corrected (in the account dialog, or in the file):\n"},

    {OwnText::ReasonNoDomain, 0, "(no domain)"},
    {OwnText::ReasonRuleFrom, 0, "From address or domain"},
    {OwnText::ReasonRuleSubject, 0, "Subject includes"},
    {OwnText::ReasonRuleHeaders, 0, "Headers include"},
    {OwnText::ReasonRule, 2, "rule %1 \"%2\""},
    {OwnText::ReasonOnDecoded, 1, "%1 (decoded text)"},
    {OwnText::ReasonFriendly, 1, "friendly domain %1"},
    {OwnText::ReasonBanned, 1, "banned domain %1"},
    {OwnText::ReasonLarger, 1, "larger than %1 KB"},
    {OwnText::ReasonSmaller, 2, "smaller than %1 bytes, not judged by %2"},
    {OwnText::ReasonByHand, 0, "by hand"},
    {OwnText::ReasonBySender, 0, "by sender"},
    {OwnText::ReasonLearned, 1, "learned %1"},
    {OwnText::ReasonLearnedWhy, 2, "learned %1: %2"},
    {OwnText::LearnedFromArchive, 4,
     "%1: learned %2 as %3, skipped %4 (taught so before, or no header)"},
    {OwnText::LearnedAsJunk, 0, "junk"},
    {OwnText::LearnedAsGood, 0, "good"},
    {OwnText::LearnedStoreReplaced, 2,
     "the learned store %1 could not be read (%2); it was kept as %1.bak and learning starts "
     "afresh"},
    {OwnText::LearnedStoreUnreadable, 2, "the learned store %1 could not be read (%2); no scores"},
    {OwnText::LearnedStoreFailed, 2, "the learned store %1 could not be opened: %2"},
    {OwnText::HeaderTooLong, 0, "header too long"},
    {OwnText::ReasonWithNote, 2, "%1; %2"},

    {OwnText::PipelinedListing, 2, "LIST and TOP of %1 messages, up to %2 in flight"},
    {OwnText::PipelinedDeletions, 2, "DELE of %1 messages, up to %2 in flight"},

    {OwnText::ArgNeedsDirectory, 0, "--config-dir needs a directory"},
    {OwnText::ArgNeedsAccount, 0, "--account needs an index or a description"},
    {OwnText::ArgNeedsMessageNumber, 2, "%1 needs a message number from 1, not '%2'"},
    {OwnText::ArgNeedsTimeout, 2, "--timeout needs a number of seconds from 0 to %1, not '%2'"},
    {OwnText::ArgNeedsMinutes, 2, "--watch needs a number of minutes from 1 to %1, not '%2'"},
    {OwnText::ArgNotWith, 2, "%1 does not go with %2"},
    {OwnText::ArgUnknown, 1, "unknown argument '%1'"},
    {OwnText::ArgTwice, 1, "%1 is given twice"},
    {OwnText::ArgTakesNoValue, 1, "%1 takes no value"},
    {OwnText::ArgNeedsValue, 1, "%1 needs a value"},
    {OwnText::ArgOneAction, 0,
     "only one of --list, --new, --headers, --preview, --delete-marked, --list-accounts, --watch, "
     "--help and --version may be given"},
    {OwnText::ArgNoAction, 0,
     "one of --list, --new, --headers, --preview, --delete-marked, --list-accounts, --watch, "
     "--help and --version is needed"},
    {OwnText::ArgStandsAlone, 1, "%1 stands alone"},
    {OwnText::ArgOnlyWith, 2, "%1 goes only with %2"},
    {OwnText::ArgDecodeOnlyWith, 0, "--decode goes only with --list, --new, --watch and --preview"},
    {OwnText::ArgUnknownOption, 1, "unknown option %1"},
    {OwnText::UsageText, 0,
     "Usage:\n"
     "  postvane [--config-dir DIR]        open the desktop window\n"
     "  postvane [--config-dir DIR] --list [--account A] [--tsv [--decode] [--score]] [--explain]\n"
     "                              [--timeout S] [--verbose]\n"
     "  postvane [--config-dir DIR] --new [the options of --list]\n"
     "  postvane [--config-dir DIR] --headers N [--account A] [--timeout S]\n"
     "  postvane [--config-dir DIR] --preview N [--decode] [--account A] [--timeout S]\n"
     "  postvane [--config-dir DIR] --delete-marked [--dry-run] [--account A] [--timeout S]\n"
     "           [--verbose]\n"
     "  postvane [--config-dir DIR] --list-accounts\n"
     "  postvane [--config-dir DIR] --watch M [--account A | --all-accounts]\n"
     "           [--tsv [--decode]] [--explain] [--timeout S] [--verbose]\n"
     "  postvane [--config-dir DIR] --learn-junk PATH | --learn-good PATH\n"
     "  postvane [--config-dir DIR] --authorize [--account A] [--timeout S] [--verbose]\n"
     "  postvane --help | --version\n"
     "\n"
     "  --list           list the messages waiting on the server, judged by the filters;\n"
     "                   new ones (not listed before) are marked in a last column\n"
     "  --new            list only the new messages, as --list would, without making\n"
     "                   them seen: the next --list or window still shows them new\n"
     "  --tsv            with --list, --new or --watch: tab-separated lines (number,\n"
     "                   marked, bytes, size, date, sender, subject; \\\\ \\t \\r \\n\n"
     "                   escaped, other control bytes and DEL as \\xHH (lower-case\n"
     "                   hex), \\N for absent)\n"
     "  --explain        with --list, --new or --watch: why each message is marked or\n"
     "                   kept, in a last column (with --tsv, an eighth field)\n"
     "  --score          with --tsv: the learned junk score (0-100, empty while nothing\n"
     "                   is learned) as one more field, after the --explain field\n"
     "  --decode         with --tsv: the sender and subject decoded as UTF-8; with\n"
     "                   --preview: the readable text of the lines\n"
     "  --headers N      print the header block of message N\n"
     "  --preview N      print the first body lines of message N, as sent\n"
     "  --delete-marked  delete every message the filters mark, then QUIT; each one\n"
     "                   is also added to deletions.log in the settings directory\n"
     "  --dry-run        with --delete-marked: print what would be deleted, send no\n"
     "                   DELE\n"
     "  --list-accounts  print each account's index and description, tab-separated\n"
     "  --watch M        check every M minutes (1 to 1440; never faster than the\n"
     "                   server's LOGIN-DELAY, slower after failures) until Ctrl-C,\n"
     "                   printing each new kept message once, as --list prints it;\n"
     "                   an account's sweep, when on, deletes what the filters mark\n"
     "  --all-accounts   with --watch: every account, one connection at a time; each\n"
     "                   line starts with the account's index (with --tsv, a last field)\n"
     "  --learn-junk PATH  teach the learned score that the messages of an mbox file\n"
     "  --learn-good PATH  or Maildir directory are junk (or good); headers only\n"
     "  --authorize      sign an OAuth 2 account in at its provider: prints where to\n"
     "                   enter which code (or, without a device flow, opens $BROWSER),\n"
     "                   and keeps the refresh token in the keyring\n"
     "  --account A      an account index (from 0) or description; default: current\n"
     "  --timeout S      fail a network wait that sees nothing for S seconds, and a\n"
     "                   reply not complete S x 4 seconds after its command was sent\n"
     "                   (default 60; 0: no limit)\n"
     "  --verbose        progress of the connection on standard error\n"
     "  --config-dir DIR read the settings files from DIR\n"
     "  --version        the version, and where the help file was found\n"
     "\n"
     "A listing holds at most 16380 messages; past that it stops and says so on\n"
     "standard error. Exit status: 0 done, 1 bad command line, 2 settings problem,\n"
     "3 server not reached, 4 login refused (or, for --authorize's accounts, sign in\n"
     "again), 5 server failure (after login, or a broken greeting or CAPA; a refused\n"
     "QUIT and a failed write to standard output included), 6 no password\n"
     "to send (none obtained, or one with a line break; nothing sent), 130\n"
     "interrupted.\n"},

    {OwnText::WordsComma, 2, "%1, %2"},
    {OwnText::WordsOr, 2, "%1 or %2"},

    {OwnText::CannotWriteOutput, 1, "cannot write standard output: %1"},
    {OwnText::WriteError, 0, "write error"},
    {OwnText::NoSettingsDirectory, 0,
     "no settings directory: neither the program's directory nor a home directory is known"},
    {OwnText::AccountsUnreadable, 1,
     "cannot read the accounts file %1 (missing, unreadable or not an accounts file)"},
    {OwnText::NoAccounts, 1, "no accounts in the accounts file %1"},
    {OwnText::NoSuchAccount, 4, "no account '%1' in %2 (it holds %3 account(s), indexes 0 to %4)"},
    {OwnText::Parenthesized, 2, "%1 (%2)"},
    {OwnText::NothingSent, 1, "%1; nothing was sent to the server"},
    {OwnText::PasswordNotObtained, 1, "the password could not be obtained: %1"},
    {OwnText::ServerSilent, 2, "the server sent nothing for %1 seconds while %2 (timed out)"},
    {OwnText::ReplyTooSlow, 2,
     "the server did not complete a reply within %1 seconds while %2 (timed out)"},
    {OwnText::ConnectionBrokeWhile, 1, "the connection to the server broke while %1"},
    {OwnText::CommandRefusedWhile, 1, "the server refused a command while %1"},
    {OwnText::WhileListing, 0, "listing the messages"},
    {OwnText::WhileFetching, 1, "fetching message %1"},
    {OwnText::WhileDeleting, 0,
     "deleting the marked messages; the connection was dropped without QUIT, so no message was "
     "deleted"},
    {OwnText::WhileQuitting, 0,
     "ending the connection with QUIT; the deletions may not have been made"},
    {OwnText::NoAccountToConnect, 0, "no account to connect to"},
    {OwnText::InterruptedBeforeServer, 0,
     "interrupted before the server was reached; nothing was sent to it"},
    {OwnText::InterruptedDropped, 0, "interrupted; the connection was dropped without QUIT"},
    {OwnText::CutHeaderNote, 3, "message %1: %2; listed and judged by its first %3 bytes"},
    {OwnText::UnjudgedLine, 2,
     "%1 more message(s) after message %2 were not listed and not judged.\n"},
    {OwnText::NothingToRead, 1,
     "the first lines of message %1 hold no text to read (--preview without --decode shows them)"},
    {OwnText::NoSuchMessage, 1, "there is no message %1 on the server"},
    {OwnText::DryRunFirstLine, 0,
     "--dry-run: these marked messages would be deleted; nothing is deleted.\n"},
    {OwnText::DryRunLastLine, 1, "%1 message(s) would be deleted (--dry-run: none was).\n"},
    {OwnText::DeletedLine, 1, "%1 message(s) deleted.\n"},
    {OwnText::DeletionsRefused, 1, "the server refused to delete %1 marked message(s)"},
    {OwnText::HelpFileFound, 1, "help file: %1"},
    {OwnText::HelpFileNotFound, 0, "not found beside the program or in ../share/postvane/"},
    {OwnText::CapabilitiesLine, 1, "server capabilities: %1"},
    {OwnText::NoCapabilitiesLine, 0, "server capabilities: none listed"},
    {OwnText::NoDisplay, 0,
     "postvane: no display to show the window on ($DISPLAY and $WAYLAND_DISPLAY are empty).\nStart "
     "it from a desktop session, or under xvfb-run.\n"},

    {OwnText::PipeliningLine, 1, "pipelining: %1"},
    {OwnText::WhyColumn, 0, "Why"},

    {OwnText::RawCheckBox, 0, "&Raw"},
    {OwnText::RawToolTip, 0, "Show the lines exactly as the server sent them"},
    {OwnText::DecodedRulesCheckBox, 0, "Rules also match decoded From and Subject"},
    {OwnText::DecodedRulesToolTip, 0,
     "A From or Subject rule also matches the text as it is shown, with encoded words decoded "
     "(=?UTF-8?...?=)"},
    {OwnText::SizeRulesGroup, 0, "Size rules (when the rejection rules are on)"},
    {OwnText::SizeRulesToolTip, 0, "Friendly domains still win, and banned domains still mark."},
    {OwnText::MarkLargerCheckBox, 0, "Mark messages larger than"},
    {OwnText::KilobytesUnit, 0, "KB"},
    {OwnText::ProtectSmallerCheckBox, 0, "Apply no rule to messages smaller than"},
    {OwnText::BytesUnit, 0, "bytes"},
    {OwnText::SignInLabel, 0, "Sign-in:"},
    {OwnText::SignInAutomatic, 0, "Automatic"},
    {OwnText::SignInUserPass, 0, "USER/PASS"},
    {OwnText::SignInApop, 0, "APOP"},
    {OwnText::SignInSaslPlain, 0, "SASL PLAIN"},
    {OwnText::SignInOAuth2, 0, "OAuth 2"},
    {OwnText::SignInToolTip, 0,
     "Automatic signs in as before (APOP when the preferences ask for it), with AUTH PLAIN instead "
     "on a secured connection that offers it. For OAuth 2 the password holds the access token."},
    {OwnText::SecretSourceLabel, 0, "Password from:"},
    {OwnText::SecretStored, 0, "Stored"},
    {OwnText::SecretKeyring, 0, "Keyring"},
    {OwnText::SecretCommand, 0, "Command"},
    {OwnText::SecretSourceToolTip, 0,
     "Stored: the password above, kept in the accounts file.\nKeyring: the desktop keyring's "
     "password for this user and host; a password typed above is moved there on OK.\nCommand: what "
     "the command below prints (one line)."},
    {OwnText::SecretCommandLabel, 0, "Command:"},
    {OwnText::SecretCommandPlaceholder, 0, "pass show mail/pop"},
    {OwnText::FieldHost, 0, "The host address"},
    {OwnText::FieldUser, 0, "The user name"},
    {OwnText::FieldPassword, 0, "The password"},
    {OwnText::RetypeField, 1, "%1. Type it again without one."},
    {OwnText::KeyringStoreFailed, 1, "The password could not be stored in the keyring:\n\n%1"},
    {OwnText::KeyringRemoveQuestion, 2,
     "The password of user %1 at %2 stays in the keyring. Remove it from the keyring too?"},
    {OwnText::KeyringRemoveFailed, 1, "The password could not be removed from the keyring:\n\n%1"},
    {OwnText::HelpCaption, 0, "Help"},
    {OwnText::HelpFileMissing, 1, "The help file \"%1\" could not be found."},
    {OwnText::DeletionLogItem, 0, "&Deletion Log"},
    {OwnText::UndoRemovalsItem, 0, "&Undo Removals"},
    {OwnText::ViewMenu, 0, "&View"},
    {OwnText::WhyColumnItem, 0, "&Why Column"},
    {OwnText::NotifyOneNew, 0, "1 new message"},
    {OwnText::NotifyManyNew, 1, "%1 new messages"},
    {OwnText::NotifyOneNewFor, 1, "1 new message for %1"},
    {OwnText::NotifyManyNewFor, 2, "%1 new messages for %2"},
    {OwnText::NotifyMessageLine, 2, "%1: %2"},
    {OwnText::NotifyMoreLine, 1, "and %1 more"},
    {OwnText::NotifySweptLine, 1, "Junk deleted on the server: %1"},
    {OwnText::NotifyMarkedLine, 1, "Junk marked for deletion: %1"},
    {OwnText::NotifyOpenAction, 0, "Open"},
    {OwnText::NotifyFailed, 1, "No notification could be shown: %1"},
    {OwnText::NotifyNoBus, 0, "the desktop's session bus cannot be reached"},
    {OwnText::NotifyNoAnswer, 0, "the notification service did not answer"},
    {OwnText::TrayOpenWindow, 0, "&Open Postvane"},
    {OwnText::TrayCheckNow, 0, "&Check Now"},
    {OwnText::TrayQuit, 0, "&Quit"},
    {OwnText::TrayNothingNew, 0, "Postvane: no new messages"},
    {OwnText::TrayNewCount, 1, "Postvane: %1 new"},
    {OwnText::TrayAccountLine, 2, "%1: %2 new"},
    {OwnText::WatchCheckBox, 0, "Check in the &background every"},
    {OwnText::WatchMinutesUnit, 0, "minutes"},
    {OwnText::WatchToolTip, 0,
     "Lists this mailbox now and then while Postvane runs, without deleting anything, and tells "
     "of new mail in a notification. Never more often than the server allows."},
    {OwnText::SweepCheckBox, 0, "&Delete junk during background checks"},
    {OwnText::SweepWarning, 0,
     "Background checks then delete on the server, without asking, every message the filters "
     "mark (never a friendly one). Each is written in the deletion log."},
    {OwnText::WatchFailedNote, 2, "Background check of %1 failed: %2"},
    {OwnText::CountWithNew, 2, "%1, %2 new"},
    {OwnText::NewColumn, 0, "New"},
    {OwnText::NewMark, 0, "new"},
    {OwnText::NoNewMessages, 0, "No new messages."},
    {OwnText::NoteNoUniqueIds, 0,
     "the server offers no unique ids (UIDL), so no message can be told as new"},
    {OwnText::NoteUidlRefused, 0,
     "the server refused to give the messages' unique ids (UIDL), so none is told as new"},
    {OwnText::NoteUidlCut, 0,
     "the server's list of unique ids (UIDL) outgrew its room; the messages past it are not "
     "told as new"},
    {OwnText::NoteUidlMalformed, 0,
     "the server's list of unique ids (UIDL) is malformed, so no message is told as new"},
    {OwnText::NoteUidlRepeated, 0,
     "the server gave one unique id to two messages, so no message is told as new"},
    {OwnText::NoteSeenUnreadable, 1,
     "the list of messages seen before (%1) could not be read; every message shows as new once"},
    {OwnText::NoteAllSeenGone, 0,
     "none of the messages listed before is on the server any more (if its unique ids "
     "changed, every message shows as new once)"},
    {OwnText::HostPlaceholder, 0, "pop3s://pop.example.com"},
    {OwnText::HostToolTip, 0,
     "pop3s://name for POP3 over TLS (port 995), pop3+starttls://name for STLS on port 110; a "
     "bare name connects in the clear on port 110. Add :port for another port."},
    {OwnText::ProviderOffer, 3, "%1 takes POP3 over TLS only: %2, sign-in %3."},
    {OwnText::UseProviderButton, 0, "&Use these"},
    {OwnText::ScoreColumn, 0, "Score"},
    {OwnText::ScoreColumnItem, 0, "&Score Column"},
    {OwnText::JunkItem, 0, "&Junk"},
    {OwnText::NotJunkItem, 0, "&Not Junk"},
    {OwnText::TaughtJunkNote, 1, "%1 message(s) taught as junk"},
    {OwnText::TaughtGoodNote, 1, "%1 message(s) taught as not junk"},
    {OwnText::LearnedRuleCheckBox, 0, "Mark messages whose learned score is at least"},
    {OwnText::LearnedRuleToolTip, 0,
     "The score (0 to 100) is learned from what you mark as junk and not junk, from the headers "
     "alone. Friendly domains still win."},
    {OwnText::LearnedRuleGroup, 0, "Learned score (when the rejection rules are on)"},
    {OwnText::LearnedReplacedBox, 3,
     "The learned junk scores in %1 could not be read (%3). The file was kept as %2, and "
     "learning starts afresh."},
    {OwnText::LearnedFailedBox, 2,
     "The learned junk scores in %1 cannot be used (%2). Nothing is scored or learned in this "
     "run."},
    {OwnText::SecretOAuth, 0, "OAuth sign-in"},
    {OwnText::OAuthGroup, 0, "Sign-in at the provider (OAuth 2)"},
    {OwnText::OAuthProviderLabel, 0, "Provider:"},
    {OwnText::OAuthClientIdLabel, 0, "Client ID:"},
    {OwnText::OAuthClientSecretLabel, 0, "Client secret:"},
    {OwnText::OAuthAuthorizationLabel, 0, "Authorization address:"},
    {OwnText::OAuthTokenLabel, 0, "Token address:"},
    {OwnText::OAuthDeviceLabel, 0, "Device address:"},
    {OwnText::OAuthScopeLabel, 0, "Scope:"},
    {OwnText::OAuthClientIdToolTip, 0,
     "The client ID of the desktop app you registered with the provider (Google also gives a "
     "client secret with it). Postvane ships none; the README's Gmail and Microsoft sections say "
     "how to register one."},
    {OwnText::OAuthSignInButton, 0, "Sign &in..."},
    {OwnText::OAuthSignedIn, 1,
     "Signed in at %1. The keyring keeps the sign-in; the access token stays in memory."},
    {OwnText::OAuthWaitTitle, 0, "Signing In"},
    {OwnText::OAuthWaitText, 1,
     "Sign in at %1 in the browser window that has opened, and allow Postvane to read your mail. "
     "This window closes by itself once %1 answers."},
    {OwnText::OAuthSignInFailed, 2, "The sign-in at %1 did not succeed: %2"},
    {OwnText::OAuthBrowserNotStarted, 0,
     "no browser command could be run (set $BROWSER, or install xdg-utils)"},
};

// The array is declared without a bound, so its size is the number of rows really written. The
// enumerators count up from 0 without explicit values, which makes the value of End the number of
// roles before it: with three roles End would be 3, and three rows would be needed. Adding or
// removing a text therefore means editing the enum and the table together. A surplus row fails
// here too, although the message speaks only of a lacking one. Equal counts do not prove the
// order, since two swapped rows would still pass; that is left to the next check.
static_assert(std::size(kOwnTexts) == kOwnTextCount, "an own text has no entry");
// Here -1 is the result for a table without a fault. The call runs during compilation, which is
// why the table has to be constexpr. The number in a row counts different arguments, not places
// where they appear: ListLimitNote states 2 although its text holds three placeholders, because %1
// stands there twice. A rewording may move or repeat placeholders, but one that drops or adds an
// argument must change the row's number as well. The check is given the table alone, so the calls
// that pass the arguments have to be brought into line by hand.
static_assert(firstFaultyOwnEntry(kOwnTexts) == -1,
              "an own text is out of order, empty or without its placeholders");

}  // namespace

// The array is local to this source file, so this view is how other code gets at it. The rows have
// static storage and are constants built at compile time, so the view stays valid for the whole
// run and may be asked for even while other static objects are being initialized. With the rows in
// enum order, a role's value is also its index: FailureTimedOut is the third enumerator, has the
// value 2 and belongs to row 2. End must not be used as an index, since it equals the number of
// rows and so points one past the last.
std::span<const OwnTextEntry> ownTextTable() {
    // The span takes its length from the array's type, so it follows the table when rows are
    // added, with no count to keep up here. Only a pointer and a length are handed back; no row is
    // copied.
    return kOwnTexts;
}

}  // namespace postvane
