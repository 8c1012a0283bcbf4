#include "core/text/own_text_table.h"

#include <iterator>

namespace postvane {
namespace {

// The texts that name a place to act (a dialog, a control) use the names the
// window shows; placeholders are %1, %2, ... in the order the callers pass
// their arguments.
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
};

static_assert(std::size(kOwnTexts) == kOwnTextCount, "an own text has no entry");
static_assert(firstFaultyOwnEntry(kOwnTexts) == -1,
              "an own text is out of order, empty or without its placeholders");

}  // namespace

std::span<const OwnTextEntry> ownTextTable() {
    return kOwnTexts;
}

}  // namespace postvane
