/*
 * Converts IP addresses between socket structures, text and one value type for both families, and
 * orders a host's addresses for trying. Addresses enter from a socket address or an IPv6 literal,
 * pass through the ipv4 and ipv6 factories, and leave as text or as a socket address. Their bytes
 * stay in network order throughout, so only the port needs converting.
 */
#include "core/mail/peer_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace postvane {

PeerAddress PeerAddress::ipv4(std::uint32_t networkOrder) {
    // The twelve bytes IPv4 leaves unused must be zero: the defaulted == compares the whole array.
    std::array<std::uint8_t, kIpv6AddressSize> bytes{};
    std::memcpy(bytes.data(), &networkOrder, kIpv4AddressSize);
    return PeerAddress(AddressFamily::Ipv4, bytes);
}

PeerAddress PeerAddress::ipv6(const std::array<std::uint8_t, kIpv6AddressSize>& bytes) {
    return PeerAddress(AddressFamily::Ipv6, bytes);
}

std::optional<PeerAddress> PeerAddress::fromSocketAddress(const sockaddr* address) {
    if (address == nullptr) return std::nullopt;
    if (address->sa_family == AF_INET) {
        sockaddr_in ipv4Address{};
        // Copying avoids an aliasing cast, but reads a full sockaddr_in, so the caller's structure
        // must be at least that long.
        std::memcpy(&ipv4Address, address, sizeof ipv4Address);
        return ipv4(ipv4Address.sin_addr.s_addr);
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 ipv6Address{};
        std::memcpy(&ipv6Address, address, sizeof ipv6Address);
        std::array<std::uint8_t, kIpv6AddressSize> bytes{};
        std::memcpy(bytes.data(), &ipv6Address.sin6_addr, kIpv6AddressSize);
        // Only the address bytes are kept; port and scope id are dropped.
        return ipv6(bytes);
    }
    return std::nullopt;
}

std::string PeerAddress::numericText() const {
    char text[INET6_ADDRSTRLEN] = {};
    const int family = family_ == AddressFamily::Ipv4 ? AF_INET : AF_INET6;
    ::inet_ntop(family, bytes_.data(), text, sizeof text);
    return text;
}

std::string PeerAddress::displayText() const {
    if (family_ == AddressFamily::Ipv4) return numericText();
    return '[' + numericText() + ']';
}

socklen_t PeerAddress::toSocketAddress(int port, sockaddr_storage& storage) const {
    storage = {};
    // The cast keeps the low 16 bits, so 65646 would become port 110; callers must pass 0 to
    // 65535.
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (family_ == AddressFamily::Ipv4) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = networkPort;
        std::memcpy(&address.sin_addr, bytes_.data(), kIpv4AddressSize);
        std::memcpy(&storage, &address, sizeof address);
        return sizeof address;
    }
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = networkPort;
    std::memcpy(&address.sin6_addr, bytes_.data(), kIpv6AddressSize);
    std::memcpy(&storage, &address, sizeof address);
    return sizeof address;
}

std::optional<PeerAddress> parseIpv6Literal(std::string_view text) {
    // INET6_ADDRSTRLEN counts the terminating zero, hence >=.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    // inet_pton needs a terminating zero, which a string_view does not promise.
    const std::string zeroTerminated(text);
    std::array<std::uint8_t, kIpv6AddressSize> bytes{};
    if (::inet_pton(AF_INET6, zeroTerminated.c_str(), bytes.data()) != 1) return std::nullopt;
    return PeerAddress::ipv6(bytes);
}

AddressList interleaveFamilies(const AddressList& addresses) {
    if (addresses.empty()) return {};
    const AddressFamily first = addresses.front().family();
    AddressList preferred;
    AddressList other;
    for (const PeerAddress& address : addresses) {
        (address.family() == first ? preferred : other).push_back(address);
    }
    AddressList ordered;
    ordered.reserve(addresses.size());
    // Runs to the longer list's end: A6 B6 C6 D4 becomes A6 D4 B6 C6.
    for (std::size_t i = 0; i < preferred.size() || i < other.size(); ++i) {
        if (i < preferred.size()) ordered.push_back(preferred[i]);
        if (i < other.size()) ordered.push_back(other[i]);
    }
    return ordered;
}

}  // namespace postvane
