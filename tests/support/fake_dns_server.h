#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace postvane::test {

// A DNS server on a loopback UDP port for the resolver's tests: it answers A
// and AAAA queries for the names it knows (a known name without an address
// of the asked type gets an empty answer), NXDOMAIN for the rest, or (when
// silent) nothing at all. It counts the queries per name.
using DnsAnswers = std::map<std::string, std::string>;

class FakeDnsServer {
public:
    // `answers`: lower-case name -> its addresses, separated by blanks, each
    // dotted IPv4 (an A record) or IPv6 (an AAAA record), in answer order.
    explicit FakeDnsServer(const std::map<std::string, std::string>& answers, bool silent = false);
    ~FakeDnsServer();
    FakeDnsServer(const FakeDnsServer&) = delete;
    FakeDnsServer& operator=(const FakeDnsServer&) = delete;

    // "127.0.0.1:<port>", for NetContext::setResolverServers.
    std::string serverText() const;
    // How many queries have arrived so far, for any name or for `name`.
    int queries() const { return queries_.load(); }
    int queriesFor(const std::string& name) const;

private:
    void run();

    struct Records {
        std::vector<std::array<unsigned char, 4>> a;
        std::vector<std::array<unsigned char, 16>> aaaa;
    };
    std::map<std::string, Records> answers_;
    bool silent_;
    int socket_ = -1;
    int stopEvent_ = -1;
    int port_ = 0;
    std::atomic<int> queries_{0};
    mutable std::mutex mutex_;
    std::map<std::string, int> perName_;
    std::thread thread_;
};

}  // namespace postvane::test
