#include "support/tls_test_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/loopback_listener.h"
#include "support/loopback_reads.h"

namespace postvane::test {
namespace {

constexpr int kAcceptTimeoutMs = 10000;
// How long the peer stays after its steps, reading, until the client closes.
constexpr int kLingerTimeoutMs = 10000;

}  // namespace

TlsTestPeer::TlsTestPeer(const std::string& certificateFile, const std::string& keyFile,
                         std::vector<Step> steps, int maxVersion)
    : steps_(std::move(steps)) {
    listener_ = openLoopbackListener(1, port_);
    releaseEvent_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this, certificateFile, keyFile, maxVersion] {
        run(certificateFile, keyFile, maxVersion);
    });
}

TlsTestPeer::~TlsTestPeer() {
    release();  // a test that failed before its release must not hang here
    if (thread_.joinable()) thread_.join();
    ::close(releaseEvent_);
    ::close(listener_);
}

void TlsTestPeer::release() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(releaseEvent_, &one, sizeof one);
}

// Waits for the release; false when the client sends or goes away first.
bool TlsTestPeer::hold(int connection) {
    pollfd fds[2] = {{releaseEvent_, POLLIN, 0}, {connection, POLLIN, 0}};
    if (::poll(fds, 2, kLingerTimeoutMs) <= 0 || (fds[0].revents & POLLIN) == 0) {
        failure_ = "the client sent or went away during the hold";
        return false;
    }
    std::uint64_t count = 0;
    return ::read(releaseEvent_, &count, sizeof count) == sizeof count;
}

std::vector<TlsTestPeer::Step> TlsTestPeer::playing(const std::vector<PeerStep>& transcript) {
    std::vector<Step> steps;
    steps.reserve(transcript.size());
    for (const PeerStep& step : transcript) {
        if (step.kind == PeerStep::Kind::Send && step.cuts.empty()) {
            steps.push_back(send(step.bytes));
        } else if (step.kind == PeerStep::Kind::Expect) {
            steps.push_back(expect(step.bytes));
        } else {
            ADD_FAILURE() << "a secured peer plays only whole sends and expects";
        }
    }
    return steps;
}

bool TlsTestPeer::finished() {
    if (thread_.joinable()) thread_.join();
    return ok_.load();
}

namespace {

// A server context with the certificate chain and key, speaking at most
// `maxVersion` when not 0; null when they cannot be loaded.
SSL_CTX* serverContext(const std::string& certificateFile, const std::string& keyFile,
                       int maxVersion) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    bool ok = context != nullptr &&
              SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) == 1 &&
              SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) == 1;
    if (ok && maxVersion != 0) {
        // The old versions are allowed only at security level 0.
        SSL_CTX_set_security_level(context, 0);
        ok = SSL_CTX_set_min_proto_version(context, TLS1_VERSION) == 1 &&
             SSL_CTX_set_max_proto_version(context, maxVersion) == 1;
    }
    if (ok) return context;
    SSL_CTX_free(context);
    return nullptr;
}

}  // namespace

bool TlsTestPeer::expect(SSL* ssl, const Step& step) {
    std::string got(step.bytes.size(), '\0');
    std::size_t have = 0;
    bool ok = true;
    while (ok && have < got.size()) {
        const int read = SSL_read(ssl, got.data() + have, static_cast<int>(got.size() - have));
        if (read <= 0) {
            ok = false;
        } else {
            have += static_cast<std::size_t>(read);
        }
    }
    if (ok && got == step.bytes) return true;
    failure_ = "expected \"" + step.bytes + "\", got \"" + got.substr(0, have) + "\"";
    return false;
}

// Plays the steps over the secured channel; false at the first that fails.
// `reset`: the last step reset the connection.
bool TlsTestPeer::play(SSL* ssl, int connection, bool& reset) {
    for (const Step& step : steps_) {
        bool ok = true;
        switch (step.kind) {
            case Step::Kind::Send:
                ok = SSL_write(ssl, step.bytes.data(), static_cast<int>(step.bytes.size())) ==
                     static_cast<int>(step.bytes.size());
                if (!ok) failure_ = "cannot send \"" + step.bytes + "\"";
                break;
            case Step::Kind::UntilRead:
                ok = waitUntilReadAtTheOtherEnd(connection, -1,
                                                std::chrono::milliseconds(kLingerTimeoutMs));
                if (!ok) failure_ = "the client did not read what was sent";
                break;
            case Step::Kind::Hold:
                ok = hold(connection);
                break;
            case Step::Kind::Expect:
                ok = expect(ssl, step);
                break;
            case Step::Kind::CloseNotify:
                SSL_shutdown(ssl);
                ::shutdown(connection, SHUT_WR);
                break;
            case Step::Kind::Reset: {
                linger abortive{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                reset = true;
                break;
            }
        }
        if (!ok) return false;
    }
    return true;
}

void TlsTestPeer::run(const std::string& certificateFile, const std::string& keyFile,
                      int maxVersion) {
    // OpenSSL writes with write(): a client that has already gone would raise
    // SIGPIPE here. Blocked on this thread only, so the client side, on the
    // test's own thread, is still caught if it ever raises one.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kAcceptTimeoutMs) <= 0) {
        failure_ = "the client never connected";
        return;
    }
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SSL_CTX* context = serverContext(certificateFile, keyFile, maxVersion);
    SSL* ssl = nullptr;
    bool ok = context != nullptr;
    if (ok) {
        ssl = SSL_new(context);
        SSL_set_fd(ssl, connection);
        ok = SSL_accept(ssl) == 1;
        if (!ok) failure_ = "handshake failed";
    } else {
        failure_ = "cannot load the certificate";
    }
    bool reset = false;
    ok = ok && play(ssl, connection, reset);
    if (ok && !reset) {
        // Stay until the client goes away, so that it never reads an early end.
        char discard[512];
        pollfd fd{connection, POLLIN, 0};
        while (::poll(&fd, 1, kLingerTimeoutMs) > 0 &&
               ::recv(connection, discard, sizeof discard, 0) > 0) {
        }
    }
    if (ssl != nullptr) SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(connection);
    ok_.store(ok);
}

}  // namespace postvane::test
