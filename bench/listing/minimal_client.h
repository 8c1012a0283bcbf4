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

    // Reads the greeting, then USER and PASS.
    bool logIn();
    bool stat();
    // LIST n and TOP n 0, each reply read to its end.
    bool listOne(long n);
    bool quit();
    // Logs in and lists every message; returns the message count, or -1.
    long listAll();

private:
    bool command(const std::string& line);
    // Reads until `end` closes what has arrived; keeps what follows it.
    bool readUntil(std::string_view end);

    int fd_ = -1;
    bool ok_ = false;
    std::string pending_;
    std::string reply_;
};

}  // namespace postvane::bench
