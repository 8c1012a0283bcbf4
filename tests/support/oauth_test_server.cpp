/*
 * Serves one OAuthGrants object through two loopback listeners, one for TLS and one for plain
 * HTTP, from a single thread. run() polls both, accepts a connection and hands it to serveTls() or
 * servePlain(), which wrap the socket in a send and a receive function so that the same HTTP
 * reading code serves both. Connections are handled strictly one after another, so a slow or
 * stalled one holds up the rest. The destructor sets the stop flag and joins the thread before it
 * releases the sockets and the TLS context.
 */
#include "support/oauth_test_server.h"

#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/loopback_listener.h"
#include "support/temp_dir.h"

namespace postvane::test {
namespace {

constexpr int kBacklog = 16;
// How long the accept loop waits before it looks at the stop flag again.
constexpr int kPollSliceMs = 50;
// How long one read or write on a connection may wait.
constexpr int kIoTimeoutSeconds = 5;

// These limits also bound the handshake and the reads and writes OpenSSL makes, since it works on
// this same blocking socket. Without them one silent client would hold the only thread, and the
// destructor's join with it.
void limitIoTime(int connection) {
    timeval limit{kIoTimeoutSeconds, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool sendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace

OAuthTestServer::OAuthTestServer(const std::string& certificateFile, const std::string& keyFile,
                                 OAuthGrants::Options options)
    : grants_(std::move(options)) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The certificate is loaded first, so that loading the key also checks that the two belong
    // together.
    if (context == nullptr ||
        SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        // SSL_CTX_free accepts null, so one branch covers each of the failures. context_ stays
        // null, no listener is opened and no thread starts.
        SSL_CTX_free(context);
        return;
    }
    context_ = context;
    tlsListener_ = openLoopbackListener(kBacklog, tlsPort_);
    plainListener_ = openLoopbackListener(kBacklog, plainPort_);
    thread_ = std::thread([this] { run(); });
}

OAuthTestServer::~OAuthTestServer() {
    // This flag ends holdUntilGone() as well as run(); otherwise a stalled connection could block
    // the join for as long as its client stays.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (tlsListener_ >= 0) ::close(tlsListener_);
    if (plainListener_ >= 0) ::close(plainListener_);
    SSL_CTX_free(context_);
}

std::string OAuthTestServer::base() const {
    return "https://127.0.0.1:" + std::to_string(tlsPort_);
}

std::string OAuthTestServer::introspectionUrl() const {
    return "http://127.0.0.1:" + std::to_string(plainPort_) + "/introspect";
}

void OAuthTestServer::run() {
    // A client gone before the answer must not end the test with SIGPIPE.
    sigset_t pipe;
    // The mask applies to this thread alone. It is needed for SSL_write, which has no counterpart
    // to the MSG_NOSIGNAL that sendAll() passes.
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stopping_) {
        pollfd fds[2] = {{tlsListener_, POLLIN, 0}, {plainListener_, POLLIN, 0}};
        if (::poll(fds, 2, kPollSliceMs) <= 0) continue;
        // Both listeners may be ready after one poll; they are then served in this order, TLS
        // first.
        for (const pollfd& fd : fds) {
            if ((fd.revents & POLLIN) == 0) continue;
            const int connection = ::accept4(fd.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            limitIoTime(connection);
            if (fd.fd == tlsListener_) {
                serveTls(connection);
            } else {
                servePlain(connection);
            }
            ::close(connection);
        }
    }
}

void OAuthTestServer::serveTls(int connection) {
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) == 1) {
        const HttpSend send = [ssl](std::string_view bytes) {
            // An empty piece counts as sent without a call, as SSL_write is not meant for zero
            // bytes.
            return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) ==
                                        static_cast<int>(bytes.size());
        };
        const HttpReceive receive = [ssl](char* buffer, std::size_t size) {
            return static_cast<long>(SSL_read(ssl, buffer, static_cast<int>(size)));
        };
        if (const std::optional<HttpRequest> request = readHttpRequest(receive, send)) {
            const HttpResponse response = grants_.handle(*request, base());
            if (response.stall) {
                // A stalled response sends nothing, yet the connection stays open, so the client
                // sees a server that is silent rather than one that hung up.
                holdUntilGone(connection);
            } else if (send(httpResponseBytes(response))) {
                // Called once, this sends the closing alert and does not wait for the client's
                // own.
                SSL_shutdown(ssl);
            }
        }
    }
    // Reached after a failed handshake too. SSL_set_fd leaves the socket's ownership with the
    // caller, so run() still closes it.
    SSL_free(ssl);
}

void OAuthTestServer::servePlain(int connection) {
    const HttpSend send = [connection](std::string_view bytes) {
        return sendAll(connection, bytes);
    };
    const HttpReceive receive = [connection](char* buffer, std::size_t size) {
        return static_cast<long>(::recv(connection, buffer, size, 0));
    };
    // For another path, such as "/token", the connection is closed without any reply, not even an
    // error status.
    const std::optional<HttpRequest> request = readHttpRequest(receive, send);
    // Only introspection goes without TLS: the rest carries secrets.
    if (!request || request->path != "/introspect") return;
    send(httpResponseBytes(grants_.handle(*request, base())));
}

void OAuthTestServer::holdUntilGone(int connection) const {
    char discard[512];
    while (!stopping_) {
        pollfd fd{connection, POLLIN, 0};
        const int ready = ::poll(&fd, 1, kPollSliceMs);
        if (ready < 0) return;
        // Whatever the client still sends is thrown away; a result of 0 means it has closed its
        // end. The short poll lets the stop flag be seen between waits.
        if (ready > 0 && ::recv(connection, discard, sizeof discard, 0) <= 0) return;
    }
}

std::string consentingBrowserTemplate(const std::string& authorityFile) {
    // Quoted, as the browser command splits at blanks outside quotes.
    std::string command = "sh '";
    command += testDataFile("../support/consenting_browser.sh");
    command += "' '";
    command += authorityFile;
    // %1 is left unquoted, so whoever puts the address in must quote it for the shell.
    command += "' %1";
    return command;
}

}  // namespace postvane::test
