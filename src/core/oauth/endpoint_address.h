#pragma once

#include <optional>
#include <string_view>

namespace postvane {

// The parts of an endpoint's address that the program decides by: whether
// it may be asked at all, and what --verbose names of it.
struct EndpointAddress {
    std::string_view scheme;  // "https" or "http", as written
    std::string_view host;    // without brackets for an IPv6 address
    std::string_view path;    // from the first "/" to before "?" or "#"; "/" when none
};

// The parts of `url` ("https://host[:port]/path?query"); none when it has no
// "scheme://", no host, or a blank or control byte anywhere.
std::optional<EndpointAddress> parseEndpointAddress(std::string_view url);

// 127.0.0.0/8, ::1 or localhost: plain http to these never leaves the machine.
bool isLoopbackHost(std::string_view host);

// Whether the program may send a token request to `url`: https, or http to
// a loopback host.
bool isPermittedEndpoint(std::string_view url);

}  // namespace postvane
