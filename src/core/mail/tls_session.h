#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/mail/net_failure.h"
#include "core/mail/progress_sink.h"
#include "core/run/wait.h"

namespace postvane {

// The oldest protocol a secured connection accepts.
inline constexpr std::string_view kMinimumTlsProtocol = "TLSv1.2";

// What a handshake settled on, as OpenSSL names them ("TLSv1.3",
// "TLS_AES_256_GCM_SHA384").
struct TlsParameters {
    std::string protocol;
    std::string cipher;
};

// "<protocol>, <cipher>": the text of the Secured progress event.
std::string tlsParametersText(const TlsParameters& parameters);

class TlsSession;

// The result of a handshake: the session, or none with the failure.
struct TlsStart {
    std::unique_ptr<TlsSession> session;
    NetFailure failure = NetFailure::None;
};

// The secured channel of one connection. The connection that owns it also
// owns the descriptor, which the session only borrows: it never closes it.
// Its waits are those of the run context it was started under.
class TlsSession {
public:
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // One read of at most `size` bytes in the wait loop (idle routine, cancel
    // check, short polls, the inactivity limit, and `replyEnd` when given);
    // bytes OpenSSL holds already are returned without a poll. A close_notify,
    // an end without one, or a size of 0 gives 0 bytes; fails with
    // PeerClosed, SocketError, TlsError, Cancelled, TimedOut or ReplyTimedOut.
    Transfer receive(char* buffer, std::size_t size, ReplyEnd replyEnd = std::nullopt);
    // One write of at most `length` bytes, waits and failures as receive; a
    // peer that has closed fails with PeerClosed. Never raises SIGPIPE.
    Transfer send(const char* data, std::size_t length, ReplyEnd replyEnd = std::nullopt);
    // One read as receive, sending meanwhile what the channel takes of
    // `outgoing` (what went is erased from it); each wait polls for what the
    // read and the unfinished write want, so a peer that reads nothing until
    // its replies have been read cannot hold us in a write. A write that
    // could not finish is taken up again, with the same bytes, by the next
    // exchange or send. Failures as send and receive.
    Transfer exchange(char* buffer, std::size_t size, std::string& outgoing,
                      ReplyEnd replyEnd = std::nullopt);
    // Writes what the channel takes now of `outgoing` without waiting; a
    // failure is left for the next exchange or flush to find.
    void sendWhatGoes(std::string& outgoing);
    // Sends all of `outgoing` (an unfinished write of exchange first), with
    // the waits of send; what went is erased. Failures as send.
    NetFailure flush(std::string& outgoing, ReplyEnd replyEnd = std::nullopt);
    // Offers a close_notify without waiting, unless the channel already
    // failed (OpenSSL forbids a shutdown then).
    void notifyClose();
    TlsParameters parameters() const;

private:
    friend TlsStart startTlsSession(const RunContext& context, int descriptor,
                                    std::string_view hostName, ProgressSink& sink,
                                    ReplyEnd replyEnd);
    struct Channel;
    explicit TlsSession(std::unique_ptr<Channel> channel);
    Transfer transfer(bool writing, char* buffer, const char* data, std::size_t size,
                      ReplyEnd replyEnd);
    NetFailure writeWhatGoes(std::string& outgoing, short& events);

    std::unique_ptr<Channel> channel_;
};

// Runs a TLS client handshake on the connected `descriptor` inside the usual
// wait loop of `context` (idle routine, cancel check, short polls, the
// inactivity limit), which the session's own waits use from then on: it must
// outlive the session.
// The server's certificate must chain to the system's trust store (OpenSSL's
// default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply) and name `hostName`
// (a dotted IPv4 address is checked against the certificate's IP addresses
// and is not sent as SNI; any other name is sent as SNI and checked as a DNS
// name); TLS 1.2 or newer. On success reports Secured with
// tlsParametersText. OpenSSL is opened on the first call; NoTlsLibrary when
// it cannot be loaded. Fails with a Certificate... value for a refused
// certificate, TlsVersionTooOld for a server that offers only TLS 1.0 or
// 1.1, TlsHandshakeFailed, Cancelled, TimedOut, ReplyTimedOut (the
// handshake outlasted `replyEnd`) or SocketError; the descriptor is then
// left as it was, for its owner to close.
TlsStart startTlsSession(const RunContext& context, int descriptor, std::string_view hostName,
                         ProgressSink& sink, ReplyEnd replyEnd = std::nullopt);

// The failure to report for a certificate verification result (an X509_V_
// code); None for X509_V_OK.
NetFailure netFailureForVerifyResult(long verifyResult);

}  // namespace postvane
