#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace postvane {

// Process-wide cancel flag. Every wait of the socket layer tests it and fails
// at its next check once it is set; it stays set until cleared.
void setCancelRequested(bool flag);
bool cancelRequested();

// The routine every wait calls once per polling iteration (the desktop pumps
// its events there). An empty routine means nothing is called.
using IdleRoutine = std::function<void()>;
void setIdleRoutine(IdleRoutine routine);
void runIdleRoutine();

// Longest time one poll of a wait blocks before the loop goes round again.
inline constexpr int kPollSliceMs = 20;

// Overall inactivity limit of every wait: a wait that sees nothing for this
// many seconds fails with NetFailure::TimedOut. 0 (the default) means none.
void setWaitTimeoutSeconds(int seconds);
int waitTimeoutSeconds();

// A whole reply may take this many times the inactivity limit: a server that
// drips a byte now and then never trips the inactivity limit, and the factor
// leaves room for slow but honest links.
inline constexpr int kReplyTimeFactor = 4;

// When the reply window of a connection closes (connection.h), or none.
using ReplyEnd = std::optional<std::chrono::steady_clock::time_point>;

// The end of a reply window opened now: kReplyTimeFactor x
// waitTimeoutSeconds() from now; none when the limit is 0.
ReplyEnd replyEndFromNow();

// Why a call of the mail layer failed; every call that can fail returns one,
// None when it did not.
enum class NetFailure {
    None,
    Cancelled,          // cancelRequested was set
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
    UnsupportedHostForm,     // the host text names an unknown connection type
    MalformedAddress,        // a bracketed address is not an IPv6 address, or one lacks brackets
    // A login's user name or secret held a CR, LF or NUL: it was not sent.
    UnsendableCommand,
};

// A short English description of a failure ("timed out", "name not found", ...)
// that the desktop and the command line show as it stands.
const char* netFailureText(NetFailure failure);

// The inactivity clock of one wait, started when the wait begins, and the end
// of the reply window the wait belongs to.
class WaitDeadline {
public:
    // `replyEnd`: the end of the reply window the wait belongs to, if any.
    explicit WaitDeadline(ReplyEnd replyEnd = std::nullopt);
    // True once waitTimeoutSeconds() (when not 0) have passed since the start,
    // or the reply window has closed.
    bool expired() const;
    // What an expired deadline fails with: ReplyTimedOut once the reply
    // window has closed, else TimedOut.
    NetFailure failure() const;
    // How long the next poll may block: kPollSliceMs, or less when `limitMs`
    // (when not negative) is smaller.
    int sliceMs(int limitMs = -1) const;

private:
    std::chrono::steady_clock::time_point start_;
    int timeoutSeconds_;
    ReplyEnd replyEnd_;
};

// The start of every wait and of each further round of it: the idle routine,
// then the cancel check. False once cancellation is requested (the wait then
// fails with Cancelled).
bool stillWanted();

enum class PollSlice { Ready, NotYet, Failed };

// One short poll of descriptor `socket` for `events`, blocking at most one
// slice of `deadline`. Failed, with `failure` set (SocketError, TimedOut or
// ReplyTimedOut), on a socket error, an invalid descriptor or an expired deadline; NotYet
// when the slice passed with nothing ready.
PollSlice pollSlice(int socket, short events, const WaitDeadline& deadline, NetFailure& failure);

}  // namespace postvane
