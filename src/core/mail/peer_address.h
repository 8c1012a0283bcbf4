#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

enum class AddressFamily { Ipv4, Ipv6 };

// Bytes of an address of each family.
inline constexpr std::size_t kIpv4AddressSize = 4;
inline constexpr std::size_t kIpv6AddressSize = 16;

// One IPv4 or IPv6 address of a server, without a port. A plain value:
// copied, compared, kept in the host cache.
class PeerAddress {
public:
    // `networkOrder`: the address as inet_addr gives it.
    static PeerAddress ipv4(std::uint32_t networkOrder);
    static PeerAddress ipv6(const std::array<std::uint8_t, kIpv6AddressSize>& bytes);
    // The address of a socket address of either family; std::nullopt for any
    // other family.
    static std::optional<PeerAddress> fromSocketAddress(const sockaddr* address);

    AddressFamily family() const { return family_; }
    // The address as inet_ntop writes it ("192.0.2.1", "2001:db8::1").
    std::string numericText() const;
    // The address as a line that names it with a port shows it: IPv4 as
    // numericText, IPv6 in brackets ("[2001:db8::1]") so that it stays apart
    // from the port.
    std::string displayText() const;
    // Fills `storage` with the socket address of this address on `port`
    // (host order) and returns its length.
    socklen_t toSocketAddress(int port, sockaddr_storage& storage) const;

    friend bool operator==(const PeerAddress&, const PeerAddress&) = default;

private:
    PeerAddress(AddressFamily family, const std::array<std::uint8_t, kIpv6AddressSize>& bytes)
        : family_(family), bytes_(bytes) {}

    AddressFamily family_ = AddressFamily::Ipv4;
    std::array<std::uint8_t, kIpv6AddressSize> bytes_{};  // IPv4 in the first four
};

// The addresses of one host, in the order they are to be tried.
using AddressList = std::vector<PeerAddress>;

// The IPv6 address `text` writes in the notation of RFC 4291 (no brackets,
// no zone), or std::nullopt when it is not one.
std::optional<PeerAddress> parseIpv6Literal(std::string_view text);

// The list to try, as RFC 8305 orders it: the first address first, then the
// families taking turns (the first address's family, the other, ...), each
// family keeping its own order; a family that runs out leaves the rest of the
// other in order.
AddressList interleaveFamilies(const AddressList& addresses);

}  // namespace postvane
