/*
 * Answers DNS queries over loopback UDP from a table fixed at construction. The constructor parses
 * the table, binds the socket and only then starts the thread, which loops in run() until the
 * destructor signals the eventfd. The thread reads answers_ and silent_ without a lock because
 * they no longer change by then; the mutex guards perName_, which queriesFor() reads from other
 * threads. A reply is the query's own header and question, patched and followed by the records.
 */
#include "support/fake_dns_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace postvane::test {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kTypeAaaa = 28;
constexpr std::uint8_t kRcodeNameError = 3;

// The question name of a query and the offset just past the question.
bool parseQuestion(const std::vector<unsigned char>& packet, std::size_t length, std::string& name,
                   std::size_t& end, std::uint16_t& type) {
    std::size_t at = kHeaderSize;
    while (at < length && packet[at] != 0) {
        std::size_t label = packet[at++];
        if (at + label > length) return false;
        if (!name.empty()) name += '.';
        for (std::size_t i = 0; i < label; ++i) {
            // Lower case makes the lookup in answers_ independent of the case a resolver sends,
            // and counts all spellings under one name.
            name += static_cast<char>(std::tolower(packet[at + i]));
        }
        at += label;
    }
    // Five bytes must remain: the closing zero, two for the type and two for the class.
    if (at + 5 > length) return false;
    type = static_cast<std::uint16_t>(packet[at + 1] << 8 | packet[at + 2]);
    end = at + 5;
    return true;
}

}  // namespace

FakeDnsServer::FakeDnsServer(const std::map<std::string, std::string>& answers, bool silent)
    : silent_(silent) {
    for (const auto& [name, addresses] : answers) {
        // The entry is created even when the address list is empty, so such a name gets an empty
        // answer and not NXDOMAIN.
        Records& records = answers_[name];
        std::istringstream words(addresses);
        std::string text;
        while (words >> text) {
            std::array<unsigned char, 4> v4{};
            std::array<unsigned char, 16> v6{};
            if (::inet_pton(AF_INET, text.c_str(), v4.data()) == 1) {
                records.a.push_back(v4);
            } else if (::inet_pton(AF_INET6, text.c_str(), v6.data()) == 1) {
                records.aaaa.push_back(v6);
            } else {
                throw std::invalid_argument("not an address: " + text);
            }
        }
    }
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one, and getsockname reads it back into
    // `address`.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 ||
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback UDP port");
    }
    port_ = ntohs(address.sin_port);
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

FakeDnsServer::~FakeDnsServer() {
    std::uint64_t one = 1;
    // An eventfd takes writes of eight bytes, hence the 64-bit integer.
    [[maybe_unused]] auto written = ::write(stopEvent_, &one, sizeof one);
    // The descriptors may be closed only after the join, since the thread polls them until it
    // returns.
    thread_.join();
    ::close(stopEvent_);
    ::close(socket_);
}

std::string FakeDnsServer::serverText() const {
    return "127.0.0.1:" + std::to_string(port_);
}

// `name` must be in lower case, as parseQuestion() stores it. A name never asked for gives 0 and
// adds no entry.
int FakeDnsServer::queriesFor(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = perName_.find(name);
    return found == perName_.end() ? 0 : found->second;
}

void FakeDnsServer::run() {
    std::vector<unsigned char> packet(1500);
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        // Waits without a time limit. The stop event is tested before the socket is read, so
        // pending queries do not delay the destructor.
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) return;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t got = ::recvfrom(socket_, packet.data(), packet.size(), 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
        // The signed comparison also catches the -1 of a failed receive, which would become a huge
        // value if it were unsigned.
        if (got < static_cast<ssize_t>(kHeaderSize)) continue;
        std::string name;
        std::size_t questionEnd = 0;
        std::uint16_t type = 0;
        if (!parseQuestion(packet, static_cast<std::size_t>(got), name, questionEnd, type))
            continue;
        // Counting comes before the silent check and before the reply, so a silent server counts
        // too, and a client holding its answer finds the query already counted.
        ++queries_;
        {
            std::lock_guard lock(mutex_);
            ++perName_[name];
        }
        if (silent_) continue;

        // The copy keeps the query's id, by which the resolver matches the reply. Whatever
        // followed the question, such as an EDNS record, is cut off, so the last two header counts
        // are zeroed below.
        std::vector<unsigned char> reply(packet.begin(), packet.begin() + questionEnd);
        auto known = answers_.find(name);
        // Stays empty for a known name asked for another type, which yields a successful reply
        // without records.
        std::vector<std::vector<unsigned char>> records;
        if (known != answers_.end() && type == kTypeA) {
            for (const auto& address : known->second.a)
                records.emplace_back(address.begin(), address.end());
        }
        if (known != answers_.end() && type == kTypeAaaa) {
            for (const auto& address : known->second.aaaa)
                records.emplace_back(address.begin(), address.end());
        }
        reply[2] = 0x81;  // response, recursion desired
        // The high bit says recursion is available and the low four bits hold the result code:
        // 0x83 for an unknown name, 0x80 for a known one.
        reply[3] =
            static_cast<unsigned char>(0x80 | (known == answers_.end() ? kRcodeNameError : 0));
        reply[4] = 0;
        reply[5] = 1;  // one question
        reply[6] = 0;
        reply[7] = static_cast<unsigned char>(records.size());
        for (int i = 8; i < 12; ++i) reply[i] = 0;
        for (const auto& data : records) {
            // A pointer to the question's name, the type and class, a TTL of
            // 60 s and the address.
            const unsigned char head[] = {0xC0,
                                          0x0C,
                                          static_cast<unsigned char>(type >> 8),
                                          static_cast<unsigned char>(type & 0xFF),
                                          0,
                                          1,
                                          0,
                                          0,
                                          0,
                                          60,
                                          0,
                                          static_cast<unsigned char>(data.size())};
            reply.insert(reply.end(), std::begin(head), std::end(head));
            reply.insert(reply.end(), data.begin(), data.end());
        }
        ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                 fromLength);
    }
}

}  // namespace postvane::test
