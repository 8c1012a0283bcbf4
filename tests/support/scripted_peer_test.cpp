// The scripted peer's own promises that other tests lean on: the pieces of a
// cut reply reach the client in separate reads, and a hold sends nothing
// until it is released.

#include "support/scripted_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace postvane::test {
namespace {

// A blocking client connection to `peer`.
int connectTo(const ScriptedPeer& peer) {
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(peer.port()));
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return client;
}

// Each read of `length` bytes in all, as it came.
std::vector<std::string> readsOf(int client, std::size_t length) {
    std::vector<std::string> reads;
    std::size_t total = 0;
    char chunk[256];
    while (total < length) {
        ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        reads.emplace_back(chunk, static_cast<std::size_t>(got));
        total += static_cast<std::size_t>(got);
    }
    return reads;
}

TEST(ScriptedPeer, EachPieceOfACutReplyArrivesInAReadOfItsOwn) {
    // The client reads as fast as it can: only the peer's waiting for each
    // read keeps the pieces apart.
    const std::string reply = "+OK 2 320\r\n+OK next\r\n";
    ScriptedPeer peer({S(reply, {1, 4, 10, 11, 12})});
    int client = connectTo(peer);
    EXPECT_EQ(readsOf(client, reply.size()),
              (std::vector<std::string>{"+", "OK ", "2 320\r", "\n", "+", "OK next\r\n"}));
    ::close(client);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST(ScriptedPeer, HoldSendsNothingUntilReleased) {
    ScriptedPeer peer({S("+OK ready\r\n"), C("USER bob\r\n"), Hold(), S("+OK\r\n")});
    int client = connectTo(peer);
    EXPECT_EQ(readsOf(client, 11), std::vector<std::string>{"+OK ready\r\n"});
    ASSERT_EQ(::send(client, "USER bob\r\n", 10, 0), 10);
    ASSERT_TRUE(peer.waitUntilWaiting()) << peer.failure();
    pollfd readable{client, POLLIN, 0};
    EXPECT_EQ(::poll(&readable, 1, 0), 0);
    peer.release();
    EXPECT_EQ(readsOf(client, 5), std::vector<std::string>{"+OK\r\n"});
    ::close(client);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_FALSE(peer.waiting());
}

}  // namespace
}  // namespace postvane::test
