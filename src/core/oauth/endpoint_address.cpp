/*
 * Splits an address into scheme, host and path, and decides by scheme and host whether a token
 * request may go there. The parts are views into the caller's text and must not outlive it. An
 * address that does not parse is refused.
 */
#include "core/oauth/endpoint_address.h"

#include "core/text/ascii_case.h"

namespace postvane {
namespace {

constexpr std::string_view kSchemeEnd = "://";

bool hasBlankOrControl(std::string_view text) {
    for (const char byte : text) {
        // Unsigned, since a signed char from 0x80 up would be negative and count as a control
        // byte.
        const auto code = static_cast<unsigned char>(byte);
        if (code <= 0x20 || code == 0x7f) return true;
    }
    return false;
}

// The host of an authority "[user@]host[:port]", without brackets.
std::string_view hostOf(std::string_view authority) {
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        // "[::1]:8080" gives "::1"; without the closing bracket the host is empty, which
        // parseEndpointAddress refuses.
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string_view{}
                                               : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

}  // namespace

std::optional<EndpointAddress> parseEndpointAddress(std::string_view url) {
    if (hasBlankOrControl(url)) return std::nullopt;
    const std::size_t schemeEnd = url.find(kSchemeEnd);
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
    EndpointAddress address;
    address.scheme = url.substr(0, schemeEnd);
    std::string_view rest = url.substr(schemeEnd + kSchemeEnd.size());
    // With none of these the end is npos, and substr takes all of the rest as the authority.
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    address.host = hostOf(rest.substr(0, authorityEnd));
    if (address.host.empty()) return std::nullopt;
    address.path = "/";
    if (authorityEnd != std::string_view::npos && rest[authorityEnd] == '/') {
        rest.remove_prefix(authorityEnd);
        address.path = rest.substr(0, rest.find_first_of("?#"));
    }
    return address;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "::1" || equalsIgnoringAsciiCase(host, "localhost")) return true;
    // A name that merely starts with "127." is no address of this machine.
    if (!host.starts_with("127.")) return false;
    return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool isPermittedEndpoint(std::string_view url) {
    const std::optional<EndpointAddress> address = parseEndpointAddress(url);
    if (!address) return false;
    if (equalsIgnoringAsciiCase(address->scheme, "https")) return true;
    return equalsIgnoringAsciiCase(address->scheme, "http") && isLoopbackHost(address->host);
}

}  // namespace postvane
