#include "core/mail/tls_session.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "core/mail/openssl_library.h"
#include "core/mail/peer_address.h"
#include "core/mail/socket_wait.h"

namespace postvane {
namespace {

// OpenSSL, which startTlsSession has opened before anything below runs.
const OpenSslLibrary& openSsl() {
    return *openSslLibrary();
}

struct SslFree {
    void operator()(SSL* ssl) const { openSsl().SSL_free(ssl); }
};
struct SslContextFree {
    void operator()(SSL_CTX* context) const { openSsl().SSL_CTX_free(context); }
};

// A socket BIO of our own: OpenSSL's writes with write(), which raises SIGPIPE
// on a connection the peer has reset; this one sends with MSG_NOSIGNAL.
int bioSocket(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(openSsl().BIO_get_data(bio)));
}

int bioWrite(BIO* bio, const char* data, int length) {
    openSsl().BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
    ssize_t sent = ::send(bioSocket(bio), data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        openSsl().BIO_set_flags(bio, BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY);
    }
    return static_cast<int>(sent);
}

int bioRead(BIO* bio, char* data, int length) {
    openSsl().BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
    ssize_t got = ::recv(bioSocket(bio), data, static_cast<std::size_t>(length), 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        openSsl().BIO_set_flags(bio, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
    }
    return static_cast<int>(got);
}

long bioControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int bioCreate(BIO* bio) {
    openSsl().BIO_set_init(bio, 1);
    return 1;
}

// Made once for the process and never changed afterwards: what our BIO
// does is the same for every connection of every session.
const BIO_METHOD* socketBioMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* made = openSsl().BIO_meth_new(
            openSsl().BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "postvane socket");
        if (made != nullptr) {
            openSsl().BIO_meth_set_write(made, bioWrite);
            openSsl().BIO_meth_set_read(made, bioRead);
            openSsl().BIO_meth_set_ctrl(made, bioControl);
            openSsl().BIO_meth_set_create(made, bioCreate);
        }
        return made;
    }();
    return method;
}

// A client context: peer verification against the default trust paths
// (read afresh for every connection, so a changed SSL_CERT_FILE applies),
// TLS 1.2 at least.
std::unique_ptr<SSL_CTX, SslContextFree> newClientContext() {
    std::unique_ptr<SSL_CTX, SslContextFree> context(
        openSsl().SSL_CTX_new(openSsl().TLS_client_method()));
    if (!context) return nullptr;
    if (openSsl().SSL_CTX_ctrl(context.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION,
                               nullptr) != 1 ||
        openSsl().SSL_CTX_set_default_verify_paths(context.get()) != 1) {
        return nullptr;
    }
    openSsl().SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    openSsl().SSL_CTX_ctrl(context.get(), SSL_CTRL_MODE, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER,
                           nullptr);
    return context;
}

// Binds the channel to the name the user gave: an IPv4 or IPv6 address is
// matched against the certificate's IP entries (and never sent as SNI,
// which RFC 6066 keeps for names), a name against its DNS names and also
// sent as SNI.
bool setPeerName(SSL* ssl, const std::string& hostName) {
    in_addr address{};
    if (::inet_pton(AF_INET, hostName.c_str(), &address) == 1 || parseIpv6Literal(hostName)) {
        return openSsl().X509_VERIFY_PARAM_set1_ip_asc(openSsl().SSL_get0_param(ssl),
                                                       hostName.c_str()) == 1;
    }
    openSsl().SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // SSL_set_tlsext_host_name is a macro over this call with a C-style cast.
    return openSsl().SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                              const_cast<char*>(hostName.c_str())) == 1 &&
           openSsl().SSL_set1_host(ssl, hostName.c_str()) == 1;
}

std::unique_ptr<SSL, SslFree> newChannel(int socket, const std::string& hostName) {
    auto context = newClientContext();
    const BIO_METHOD* method = socketBioMethod();
    if (!context || method == nullptr) return nullptr;
    std::unique_ptr<SSL, SslFree> ssl(openSsl().SSL_new(context.get()));
    if (!ssl) return nullptr;
    BIO* bio = openSsl().BIO_new(method);
    if (bio == nullptr) return nullptr;
    // The descriptor travels as the BIO's data pointer; it is never dereferenced.
    openSsl().BIO_set_data(bio,
                           reinterpret_cast<void*>(  // NOLINT(performance-no-int-to-ptr)
                               static_cast<std::intptr_t>(socket)));
    openSsl().SSL_set_bio(ssl.get(), bio, bio);
    if (!setPeerName(ssl.get(), hostName)) return nullptr;
    return ssl;
}

// What a failed OpenSSL call means: wait for the socket (`events` says for
// what), the peer has closed, or a failure (`failure` says which).
enum class Step { Done, Wait, Closed, Failed };

Step classify(SSL* ssl, int result, int savedErrno, short& events, NetFailure& failure) {
    int error = openSsl().SSL_get_error(ssl, result);
    switch (error) {
        case SSL_ERROR_NONE:
            return Step::Done;
        case SSL_ERROR_WANT_READ:
            events = POLLIN;
            return Step::Wait;
        case SSL_ERROR_WANT_WRITE:
            events = POLLOUT;
            return Step::Wait;
        case SSL_ERROR_ZERO_RETURN:
            return Step::Closed;
        case SSL_ERROR_SYSCALL:
            if (savedErrno == 0) return Step::Closed;
            failure = (savedErrno == ECONNRESET || savedErrno == EPIPE) ? NetFailure::PeerClosed
                                                                        : NetFailure::SocketError;
            return Step::Failed;
        default:
            if (ERR_GET_REASON(openSsl().ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                return Step::Closed;
            }
            failure = NetFailure::TlsError;
            return Step::Failed;
    }
}

// One short poll of the wait loop. False with `failure` set when the wait
// has to end; `deadline` restarts whenever the socket becomes ready.
bool pollOnce(const RunContext& context, int socket, short events, WaitDeadline& deadline,
              ReplyEnd replyEnd, NetFailure& failure) {
    const PollSlice result = pollSlice(socket, events, deadline, failure);
    if (result == PollSlice::Ready) deadline = WaitDeadline(context, replyEnd);
    return result != PollSlice::Failed;
}

// True when the handshake failed because the two sides share no protocol
// version: since we offer TLS 1.2 and later, the server's is older.
bool versionMismatch() {
    const int reason = ERR_GET_REASON(openSsl().ERR_peek_error());
    return reason == SSL_R_UNSUPPORTED_PROTOCOL || reason == SSL_R_TLSV1_ALERT_PROTOCOL_VERSION;
}

NetFailure handshakeFailure(SSL* ssl, NetFailure failure) {
    NetFailure verify = netFailureForVerifyResult(openSsl().SSL_get_verify_result(ssl));
    if (verify != NetFailure::None) return verify;
    if (versionMismatch()) return NetFailure::TlsVersionTooOld;
    return failure == NetFailure::PeerClosed || failure == NetFailure::TlsError ||
                   failure == NetFailure::None
               ? NetFailure::TlsHandshakeFailed
               : failure;
}

}  // namespace

std::string tlsParametersText(const TlsParameters& parameters) {
    return parameters.protocol + ", " + parameters.cipher;
}

NetFailure netFailureForVerifyResult(long verifyResult) {
    switch (verifyResult) {
        case X509_V_OK:
            return NetFailure::None;
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return NetFailure::CertificateExpired;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return NetFailure::CertificateNotYetValid;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return NetFailure::CertificateWrongHost;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
            return NetFailure::CertificateUntrusted;
        default:
            return NetFailure::CertificateInvalid;
    }
}

// One secured channel. `failed` records a fatal error, after which OpenSSL
// forbids a shutdown.
struct TlsSession::Channel {
    std::unique_ptr<SSL, SslFree> ssl;
    int descriptor = -1;
    const RunContext* context = nullptr;  // whose waits the channel's are
    bool failed = false;
    // The length of a write OpenSSL asked to have repeated (it must be
    // repeated with the same bytes); 0 when none is unfinished.
    std::size_t unfinishedWrite = 0;
};

TlsSession::TlsSession(std::unique_ptr<Channel> channel) : channel_(std::move(channel)) {}

TlsSession::~TlsSession() {
    openSsl().ERR_clear_error();
}

TlsStart startTlsSession(const RunContext& context, int descriptor, std::string_view hostName,
                         ProgressSink& sink, ReplyEnd replyEnd) {
    if (openSslLibrary() == nullptr) return {nullptr, NetFailure::NoTlsLibrary};
    openSsl().ERR_clear_error();
    std::unique_ptr<SSL, SslFree> ssl = newChannel(descriptor, std::string(hostName));
    if (!ssl) {
        openSsl().ERR_clear_error();
        return {nullptr, NetFailure::TlsHandshakeFailed};
    }
    WaitDeadline deadline(context, replyEnd);
    for (;;) {
        if (!stillWanted(context)) return {nullptr, NetFailure::Cancelled};
        openSsl().ERR_clear_error();
        errno = 0;
        int result = openSsl().SSL_connect(ssl.get());
        int savedErrno = errno;
        if (result == 1) break;
        short events = 0;
        NetFailure failure = NetFailure::None;
        if (classify(ssl.get(), result, savedErrno, events, failure) != Step::Wait) {
            failure = handshakeFailure(ssl.get(), failure);
            openSsl().ERR_clear_error();
            return {nullptr, failure};
        }
        if (!pollOnce(context, descriptor, events, deadline, replyEnd, failure)) {
            return {nullptr, failure};
        }
    }
    auto channel = std::make_unique<TlsSession::Channel>();
    channel->ssl = std::move(ssl);
    channel->descriptor = descriptor;
    channel->context = &context;
    std::unique_ptr<TlsSession> session(new TlsSession(std::move(channel)));
    notifyProgress(sink, ProgressState::Secured, tlsParametersText(session->parameters()));
    return {std::move(session), NetFailure::None};
}

TlsParameters TlsSession::parameters() const {
    const char* cipher =
        openSsl().SSL_CIPHER_get_name(openSsl().SSL_get_current_cipher(channel_->ssl.get()));
    return TlsParameters{openSsl().SSL_get_version(channel_->ssl.get()),
                         cipher != nullptr ? cipher : ""};
}

// Runs one SSL read or write in the wait loop. OpenSSL is asked before the
// socket is polled, so data it holds already (SSL_pending) is never left
// waiting behind a poll; WANT_READ and WANT_WRITE each wait for what they ask.
Transfer TlsSession::transfer(bool writing, char* buffer, const char* data, std::size_t size,
                              ReplyEnd replyEnd) {
    SSL* ssl = channel_->ssl.get();
    const RunContext& context = *channel_->context;
    WaitDeadline deadline(context, replyEnd);
    for (;;) {
        if (!stillWanted(context)) return {0, NetFailure::Cancelled};
        openSsl().ERR_clear_error();
        errno = 0;
        std::size_t done = 0;
        int result = writing ? openSsl().SSL_write_ex(ssl, data, size, &done)
                             : openSsl().SSL_read_ex(ssl, buffer, size, &done);
        int savedErrno = errno;
        if (result == 1) return {done, NetFailure::None};
        short events = 0;
        NetFailure failure = NetFailure::None;
        Step step = classify(ssl, result, savedErrno, events, failure);
        if (step == Step::Closed) {
            channel_->failed = true;
            openSsl().ERR_clear_error();
            return {0, writing ? NetFailure::PeerClosed : NetFailure::None};
        }
        if (step == Step::Failed) {
            channel_->failed = true;
            openSsl().ERR_clear_error();
            return {0, failure};
        }
        if (!pollOnce(context, channel_->descriptor, events, deadline, replyEnd, failure)) {
            return {0, failure};
        }
    }
}

// Writes from the front of `outgoing` until the channel takes no more: None
// with `events` set to what the unfinished write waits for (0 when all went),
// or the failure.
NetFailure TlsSession::writeWhatGoes(std::string& outgoing, short& events) {
    SSL* ssl = channel_->ssl.get();
    events = 0;
    while (!outgoing.empty()) {
        const std::size_t length =
            channel_->unfinishedWrite != 0 ? channel_->unfinishedWrite : outgoing.size();
        openSsl().ERR_clear_error();
        errno = 0;
        std::size_t done = 0;
        const int result = openSsl().SSL_write_ex(ssl, outgoing.data(), length, &done);
        const int savedErrno = errno;
        if (result == 1) {
            channel_->unfinishedWrite = 0;
            outgoing.erase(0, done);
            continue;
        }
        NetFailure failure = NetFailure::None;
        const Step step = classify(ssl, result, savedErrno, events, failure);
        if (step == Step::Wait) {
            channel_->unfinishedWrite = length;
            return NetFailure::None;
        }
        channel_->failed = true;
        openSsl().ERR_clear_error();
        return step == Step::Closed ? NetFailure::PeerClosed : failure;
    }
    return NetFailure::None;
}

Transfer TlsSession::exchange(char* buffer, std::size_t size, std::string& outgoing,
                              ReplyEnd replyEnd) {
    SSL* ssl = channel_->ssl.get();
    const RunContext& context = *channel_->context;
    WaitDeadline deadline(context, replyEnd);
    for (;;) {
        if (!stillWanted(context)) return {0, NetFailure::Cancelled};
        short writeEvents = 0;
        const NetFailure written = writeWhatGoes(outgoing, writeEvents);
        if (written != NetFailure::None) return {0, written};
        openSsl().ERR_clear_error();
        errno = 0;
        std::size_t done = 0;
        const int result = openSsl().SSL_read_ex(ssl, buffer, size, &done);
        const int savedErrno = errno;
        if (result == 1) return {done, NetFailure::None};
        short readEvents = 0;
        NetFailure failure = NetFailure::None;
        const Step step = classify(ssl, result, savedErrno, readEvents, failure);
        if (step == Step::Closed) {
            channel_->failed = true;
            openSsl().ERR_clear_error();
            return {0, NetFailure::None};
        }
        if (step == Step::Failed) {
            channel_->failed = true;
            openSsl().ERR_clear_error();
            return {0, failure};
        }
        const short events = static_cast<short>(readEvents | writeEvents);
        if (!pollOnce(context, channel_->descriptor, events, deadline, replyEnd, failure)) {
            return {0, failure};
        }
    }
}

void TlsSession::sendWhatGoes(std::string& outgoing) {
    short events = 0;
    writeWhatGoes(outgoing, events);
}

NetFailure TlsSession::flush(std::string& outgoing, ReplyEnd replyEnd) {
    const RunContext& context = *channel_->context;
    WaitDeadline deadline(context, replyEnd);
    for (;;) {
        if (!stillWanted(context)) return NetFailure::Cancelled;
        short events = 0;
        const NetFailure written = writeWhatGoes(outgoing, events);
        if (written != NetFailure::None || outgoing.empty()) return written;
        NetFailure failure = NetFailure::None;
        if (!pollOnce(context, channel_->descriptor, events, deadline, replyEnd, failure))
            return failure;
    }
}

Transfer TlsSession::receive(char* buffer, std::size_t size, ReplyEnd replyEnd) {
    return transfer(false, buffer, nullptr, size, replyEnd);
}

Transfer TlsSession::send(const char* data, std::size_t length, ReplyEnd replyEnd) {
    if (length == 0) {
        return {0, stillWanted(*channel_->context) ? NetFailure::None : NetFailure::Cancelled};
    }
    return transfer(true, nullptr, data, length, replyEnd);
}

void TlsSession::notifyClose() {
    if (!channel_->failed) openSsl().SSL_shutdown(channel_->ssl.get());
    openSsl().ERR_clear_error();
}

}  // namespace postvane
