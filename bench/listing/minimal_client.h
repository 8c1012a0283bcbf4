#pragma once

#include <string>
#include <string_view>

namespace postvane::bench {

// The floor: STAT, then LIST n and TOP n 0 for every message on a blocking
// socket, reading each reply to its end and doing nothing else with it.
class MinimalClient {
public:
    // Connects to the loopback `port`. With `sameOptions` the socket gets the
    // linger, keep-alive and Nagle settings our connections get (the buffer
    // sizes stay the kernel's, as ours do), so that only the code differs.
    MinimalClient(int port, bool sameOptions);
    // Connects to `port` of the IPv4 address `ipv4`, options as above.
    MinimalClient(const std::string& ipv4, int port, bool sameOptions);
    ~MinimalClient();
    MinimalClient(const MinimalClient&) = delete;
    MinimalClient& operator=(const MinimalClient&) = delete;

    // Reads the greeting, then USER and PASS (of `user`, else the
    // benchmark's one mailbox).
    bool logIn(const char* user = nullptr);
    bool stat();
    // LIST n and TOP n 0, each reply read to its end.
    bool listOne(long n);
    bool quit();
    // Logs in (as logIn) and lists every message, or the first `limit` when
    // that is lower; returns the number listed, or -1.
    long listAll(const char* user = nullptr, long limit = -1);
    // The bytes the server has sent so far.
    long long bytesReceived() const { return bytesReceived_; }

private:
    bool command(const std::string& line);
    // Reads until `end` closes what has arrived; keeps what follows it.
    bool readUntil(std::string_view end);

    int fd_ = -1;
    bool ok_ = false;
    std::string pending_;
    std::string reply_;
    long long bytesReceived_ = 0;
};

}  // namespace postvane::bench
