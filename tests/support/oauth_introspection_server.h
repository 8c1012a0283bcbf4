#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace postvane::test {

// A token introspection endpoint (RFC 7662) on loopback for a mail server's
// OAuth 2 checks: it answers every POST with {"active": true, "username":
// <user>} for a token it knows and {"active": false} for any other. One
// request per connection; the server closes after its answer.
class OAuthIntrospectionServer {
public:
    // `tokens`: each good token and the user it belongs to.
    explicit OAuthIntrospectionServer(std::map<std::string, std::string> tokens);
    ~OAuthIntrospectionServer();
    OAuthIntrospectionServer(const OAuthIntrospectionServer&) = delete;
    OAuthIntrospectionServer& operator=(const OAuthIntrospectionServer&) = delete;

    bool running() const { return listener_ >= 0; }
    // "http://127.0.0.1:<port>/introspect".
    std::string url() const;
    // The tokens asked about so far, form-decoded, in the order they came.
    std::vector<std::string> tokensSeen() const;

private:
    void run();
    void answer(int connection);

    std::map<std::string, std::string> tokens_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
    std::thread thread_;
};

}  // namespace postvane::test
