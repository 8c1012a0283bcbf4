/*
 * Checks the address value type shared by both IP families: reading literals, writing them as
 * text, converting to and from socket addresses, and ordering a list for connecting. The helpers
 * turn space-separated text into address lists and back, so the ordering cases can be written and
 * compared as plain strings.
 */
#include "core/mail/peer_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <sstream>
#include <string>
#include <string_view>

namespace postvane {
namespace {

// The address `text` writes, of either family.
PeerAddress address(const std::string& text) {
    if (auto ipv6 = parseIpv6Literal(text)) return *ipv6;
    return PeerAddress::ipv4(::inet_addr(text.c_str()));
}

AddressList addresses(std::string_view texts) {
    AddressList list;
    std::istringstream words{std::string(texts)};
    std::string text;
    while (words >> text) list.push_back(address(text));
    return list;
}

std::string texts(const AddressList& list) {
    std::string joined;
    for (const PeerAddress& each : list) {
        if (!joined.empty()) joined += ' ';
        joined += each.numericText();
    }
    return joined;
}

// The families take turns, each in its given order, until one runs out; the rest of the other
// follows. Thus a, b, c of IPv6 and one IPv4 address are tried as a, IPv4, b, c.
struct InterleaveCase {
    std::string_view given;
    std::string_view tried;
};
constexpr InterleaveCase kInterleaveCases[] = {
    {"", ""},
    {"2001:db8::a 2001:db8::b 192.0.2.1 192.0.2.2", "2001:db8::a 192.0.2.1 2001:db8::b 192.0.2.2"},
    {"192.0.2.1 2001:db8::a 2001:db8::b 2001:db8::c",
     "192.0.2.1 2001:db8::a 2001:db8::b 2001:db8::c"},
    {"2001:db8::a 2001:db8::b 2001:db8::c 192.0.2.1",
     "2001:db8::a 192.0.2.1 2001:db8::b 2001:db8::c"},
    {"192.0.2.1 192.0.2.2 2001:db8::a", "192.0.2.1 2001:db8::a 192.0.2.2"},
    {"192.0.2.1 192.0.2.2", "192.0.2.1 192.0.2.2"},
};

TEST(PeerAddress, InterleavesTheFamiliesStartingWithTheFirstAddresssFamily) {
    for (const InterleaveCase& c : kInterleaveCases) {
        EXPECT_EQ(texts(interleaveFamilies(addresses(c.given))), c.tried) << c.given;
    }
}

TEST(PeerAddress, TextFormsKeepIpv4AsItWasAndBracketIpv6) {
    EXPECT_EQ(address("192.0.2.1").displayText(), "192.0.2.1");
    EXPECT_EQ(address("2001:DB8:0:0::1").numericText(), "2001:db8::1");
    EXPECT_EQ(address("2001:db8::1").displayText(), "[2001:db8::1]");
    // An IPv4-mapped address is an IPv6 address, and shown as one.
    EXPECT_EQ(address("::ffff:192.0.2.1").displayText(), "[::ffff:192.0.2.1]");
}

TEST(PeerAddress, ReadsIpv6LiteralsOnly) {
    EXPECT_EQ(parseIpv6Literal("::1"), address("0:0:0:0:0:0:0:1"));
    // A literal has to be valid to its last character: "::1 " and "::1%lo" are refused whole, not
    // read up to the part that does not belong.
    for (std::string_view text : {"", "192.0.2.1", "[::1]", "::1%lo", "::1 ", "2001:db8::1::2",
                                  "g::1", "1:2:3:4:5:6:7:8:9", "mail.example.com"}) {
        EXPECT_EQ(parseIpv6Literal(text), std::nullopt) << text;
    }
}

TEST(PeerAddress, SocketAddressCarriesFamilyAddressAndPortBothWays) {
    for (const char* text : {"192.0.2.1", "2001:db8::1"}) {
        // Large enough and suitably aligned for either family's structure, which makes the casts
        // below possible once sa_family is known.
        sockaddr_storage storage{};
        const socklen_t length = address(text).toSocketAddress(995, storage);
        const auto* raw = reinterpret_cast<const sockaddr*>(&storage);
        if (raw->sa_family == AF_INET) {
            // The length is that of the family's own structure, not of the storage around it.
            EXPECT_EQ(length, sizeof(sockaddr_in));
            EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(raw)->sin_port), 995);
        } else {
            EXPECT_EQ(length, sizeof(sockaddr_in6));
            EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in6*>(raw)->sin6_port), 995);
        }
        // The port is not part of the address, so the value read back equals one made from text
        // alone.
        EXPECT_EQ(PeerAddress::fromSocketAddress(raw), address(text)) << text;
    }
    EXPECT_EQ(address("192.0.2.1").family(), AddressFamily::Ipv4);
    EXPECT_EQ(address("2001:db8::1").family(), AddressFamily::Ipv6);
}

}  // namespace
}  // namespace postvane
