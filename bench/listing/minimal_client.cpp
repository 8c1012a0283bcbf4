/*
 * A blocking POP3 client that sends one command and waits for its reply before the next. Received
 * bytes gather in pending_, and readUntil moves one finished reply at a time into reply_, where
 * command checks the status and listAll reads the count. logIn has to come first, since it takes
 * the greeting off the stream.
 */
#include "minimal_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "listing/bench_account.h"

namespace postvane::bench {

MinimalClient::MinimalClient(int port, bool sameOptions)
    : MinimalClient("127.0.0.1", port, sameOptions) {}

MinimalClient::MinimalClient(const std::string& ipv4, int port, bool sameOptions) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ >= 0 && sameOptions) {
        int off = 0;
        // Linger on with zero seconds makes close drop the connection at once instead of shutting
        // it down in the usual way.
        linger abortive{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off);
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &off, sizeof off);
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    // The constructor reports no failure itself; logIn tests ok_ and returns false.
    ok_ = fd_ >= 0 && ::inet_pton(AF_INET, ipv4.c_str(), &peer.sin_addr) == 1 &&
          ::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
}

MinimalClient::~MinimalClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool MinimalClient::logIn(const char* user) {
    return ok_ && readUntil("\r\n") &&
           command("USER " + std::string(user != nullptr ? user : kUser) + "\r\n") &&
           command("PASS " + std::string(kPassword) + "\r\n");
}

bool MinimalClient::stat() {
    return command("STAT\r\n");
}

bool MinimalClient::listOne(long n) {
    // LIST with a number has a one-line reply. For TOP, command takes the status line and
    // readUntil the rest, up to the line with a lone dot.
    return command("LIST " + std::to_string(n) + "\r\n") &&
           command("TOP " + std::to_string(n) + " 0\r\n") && readUntil("\r\n.\r\n");
}

bool MinimalClient::quit() {
    return command("QUIT\r\n");
}

long MinimalClient::listAll(const char* user, long limit) {
    if (!logIn(user) || !stat()) return -1;
    // Skips "+OK ", so "+OK 25 51200" gives 25; strtol stops at the space.
    long count = std::strtol(reply_.c_str() + 4, nullptr, 10);
    if (limit >= 0 && limit < count) count = limit;
    for (long n = 1; n <= count; ++n) {
        if (!listOne(n)) return -1;
    }
    quit();
    return count;
}

bool MinimalClient::command(const std::string& line) {
    // A send that takes only part of the line counts as a failure.
    return ::send(fd_, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()) &&
           readUntil("\r\n") && reply_.starts_with("+OK");
}

bool MinimalClient::readUntil(std::string_view end) {
    for (;;) {
        // The search covers all pending bytes, so an end mark split between two recv calls is
        // still found.
        if (std::size_t at = pending_.find(end); at != std::string::npos) {
            reply_ = pending_.substr(0, at + end.size());
            pending_.erase(0, at + end.size());
            return true;
        }
        char chunk[16384];
        ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        // 0 means the server closed the connection, a negative value an error.
        if (got <= 0) return false;
        bytesReceived_ += got;
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace postvane::bench
