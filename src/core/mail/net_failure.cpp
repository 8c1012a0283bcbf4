#include "core/mail/net_failure.h"

namespace postvane {

const char* netFailureText(NetFailure failure) {
    switch (failure) {
        case NetFailure::None:
            return "no failure";
        case NetFailure::Cancelled:
            return "cancelled";
        case NetFailure::TimedOut:
        case NetFailure::ReplyTimedOut:
            return "timed out";
        case NetFailure::NameNotFound:
            return "name not found";
        case NetFailure::ConnectionRefused:
            return "connection refused";
        case NetFailure::ConnectFailed:
            return "connection failed";
        case NetFailure::PeerClosed:
            return "connection closed by the server";
        case NetFailure::ReplyTooLong:
            return "reply too long";
        case NetFailure::BadReply:
            return "malformed reply";
        case NetFailure::SocketError:
            return "socket error";
        case NetFailure::TlsHandshakeFailed:
            return "the secure connection could not be established (does the server speak TLS "
                   "on this port?)";
        case NetFailure::TlsVersionTooOld:
            return "the server offers only an old TLS version (TLS 1.0 or 1.1), which is no "
                   "longer safe; the connection was refused";
        case NetFailure::CertificateUntrusted:
            return "the server's certificate is not trusted (self-signed or from an unknown "
                   "authority)";
        case NetFailure::CertificateExpired:
            return "the server's certificate has expired";
        case NetFailure::CertificateNotYetValid:
            return "the server's certificate is not valid yet (check the computer's clock)";
        case NetFailure::CertificateWrongHost:
            return "the server's certificate is for another host name";
        case NetFailure::CertificateInvalid:
            return "the server's certificate could not be verified";
        case NetFailure::TlsError:
            return "the secure connection failed";
        case NetFailure::StartTlsRefused:
            return "the server does not offer STLS, so the connection cannot be secured; "
                   "nothing was sent";
        case NetFailure::UnsupportedHostForm:
            return "unknown connection type in the host (use pop3://, pop3s:// or "
                   "pop3+starttls://)";
        case NetFailure::MalformedAddress:
            return "the host's address is malformed (write an IPv6 address in brackets: "
                   "[2001:db8::1] or [2001:db8::1]:995)";
        case NetFailure::UnsendableCommand:
            return "a user name or password holds a line break or NUL byte, so it was not "
                   "sent";
    }
    return "socket error";
}

}  // namespace postvane
