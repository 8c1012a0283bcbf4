#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace postvane::test {

// A loopback HTTP server on its own thread that answers the requests it
// gets, one connection each, with the replies it was given, in order (the
// last one again once they run out). Plain, or over TLS with a certificate
// and key of TlsTestCertificates.
class ScriptedHttpServer {
public:
    struct Reply {
        enum class Kind {
            Answer,  // `bytes` whole, then the connection closes
            Silent,  // reads the request and never answers
            Flood,   // a 200 head, then `floodBytes` of body, as fast as it goes
        };
        Kind kind = Kind::Answer;
        std::string bytes;
        std::size_t floodBytes = 0;
    };
    // A response with `status`, a JSON content type and `body`.
    static Reply answer(int status, const std::string& body);
    // A response written out whole, head and all.
    static Reply raw(std::string response) { return {Reply::Kind::Answer, std::move(response), 0}; }
    static Reply silent() { return {Reply::Kind::Silent, {}, 0}; }
    static Reply flood(std::size_t bytes) { return {Reply::Kind::Flood, {}, bytes}; }

    // Plain HTTP.
    explicit ScriptedHttpServer(std::vector<Reply> replies);
    // HTTPS with this certificate and key.
    ScriptedHttpServer(std::vector<Reply> replies, const std::string& certificateFile,
                       const std::string& keyFile);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    // "http://127.0.0.1:<port><path>" (https with TLS).
    std::string url(const std::string& path) const;
    // Each request as it came, head and body.
    std::vector<std::string> requests() const;

private:
    void run();
    void serve(int connection);

    std::vector<Reply> replies_;
    ssl_ctx_st* tls_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    int stopEvent_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::size_t served_ = 0;
    std::thread thread_;
};

}  // namespace postvane::test
