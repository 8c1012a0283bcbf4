#pragma once

#include <cstddef>

namespace postvane {

// Why a call of the mail layer failed; every call that can fail returns one,
// None when it did not.
enum class NetFailure {
    None,
    Cancelled,          // the run's cancel flag was set
    TimedOut,           // the inactivity limit passed
    ReplyTimedOut,      // a reply did not complete within its ReplyWindow
    NameNotFound,       // the host name could not be resolved
    ConnectionRefused,  // the peer refused the connection
    ConnectFailed,      // the connection attempt failed otherwise
    PeerClosed,         // the peer closed or reset the connection
    ReplyTooLong,       // a reply did not fit its buffer
    BadReply,           // a reply test named an end beyond the bytes it was shown
    SocketError,        // any other socket call failed
    // Failures of a secured connection. A failed certificate check names the
    // reason so that the user knows what to do about it.
    TlsHandshakeFailed,      // the server did not complete a TLS handshake
    TlsVersionTooOld,        // the server offers only TLS 1.0 or 1.1, which we refuse
    CertificateUntrusted,    // no trusted authority vouches for the certificate
    CertificateExpired,      // the certificate's validity has ended
    CertificateNotYetValid,  // the certificate's validity has not begun
    CertificateWrongHost,    // the certificate names another host
    CertificateInvalid,      // the certificate was refused for another reason
    TlsError,                // the secured connection broke after the handshake
    StartTlsRefused,         // the server refused STLS or does not offer it
    NoTlsLibrary,            // OpenSSL, which TLS and APOP need, could not be loaded
    UnsupportedHostForm,     // the host text names an unknown connection type
    MalformedAddress,        // a bracketed address is not an IPv6 address, or one lacks brackets
    // A login's user name or secret held a CR, LF or NUL: it was not sent.
    UnsendableCommand,
};

// A short English description of a failure ("timed out", "name not found", ...)
// that the desktop and the command line show as it stands.
const char* netFailureText(NetFailure failure);

// What one read or write of a connection did: `count` bytes moved, or the
// failure. A read of 0 bytes without a failure means the peer has closed.
struct Transfer {
    std::size_t count = 0;
    NetFailure failure = NetFailure::None;
};

}  // namespace postvane
