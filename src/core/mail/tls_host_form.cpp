/*
 * Splits a host text into security, name and port, and names the failure for a text that was
 * refused. parseHostForm sends a text without "://" to the lenient splitHostPort and reads a URL's
 * port with strictPort; bracketed addresses take the strict path in both forms. The names returned
 * are views into the caller's text, which must outlive them.
 */
#include "core/mail/tls_host_form.h"

#include <algorithm>
#include <charconv>

#include "core/mail/peer_address.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr int kMaxPort = 65535;
constexpr std::size_t kMaxPortDigits = 5;

std::optional<ConnectionSecurity> securityOfScheme(std::string_view scheme) {
    if (equalsIgnoringAsciiCase(scheme, "pop3")) return ConnectionSecurity::Plain;
    if (equalsIgnoringAsciiCase(scheme, "pop3s")) return ConnectionSecurity::Tls;
    if (equalsIgnoringAsciiCase(scheme, "pop3+starttls")) return ConnectionSecurity::StartTls;
    return std::nullopt;
}

// Length is not limited, so "000995" gives 995; a number too large for an int comes back as an
// error from from_chars.
std::optional<int> strictPort(std::string_view digits) {
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 ||
        port > kMaxPort) {
        return std::nullopt;
    }
    return port;
}

bool hasBracket(std::string_view text) {
    return text.find_first_of("[]") != std::string_view::npos;
}

// "[address]" or "[address]:port", with exactly an IPv6 address inside.
std::optional<HostForm> parseBracketed(ConnectionSecurity security, std::string_view text) {
    if (text.empty() || text.front() != '[') return std::nullopt;
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:995" `close` is 4, so the address is the 3 characters "::1" and `after` is
    // ":995". A bare ":" after the bracket is refused, as strictPort takes no empty text.
    const std::string_view address = text.substr(1, close - 1);
    if (!parseIpv6Literal(address)) return std::nullopt;
    HostForm form{security, address, std::nullopt};
    const std::string_view after = text.substr(close + 1);
    if (after.empty()) return form;
    if (after.front() != ':') return std::nullopt;
    form.port = strictPort(after.substr(1));
    if (!form.port) return std::nullopt;
    return form;
}

}  // namespace

HostAndPort splitHostPort(std::string_view host) {
    std::size_t colon = host.rfind(':');
    if (colon == std::string_view::npos) return {host, std::nullopt};
    std::string_view digits = host.substr(colon + 1);
    // A tail that is no valid port stays part of the name instead of being an error: "mail:110"
    // splits, but "mail:", "mail:99999" and the six-digit "mail:000110" come back whole.
    if (digits.empty() || digits.size() > kMaxPortDigits) return {host, std::nullopt};
    int port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 ||
        port > kMaxPort) {
        return {host, std::nullopt};
    }
    return {host.substr(0, colon), port};
}

std::optional<HostForm> parseHostForm(std::string_view host) {
    std::size_t separator = host.find(kSchemeSeparator);
    if (separator == std::string_view::npos) {
        if (hasBracket(host)) return parseBracketed(ConnectionSecurity::Plain, host);
        // Must come before splitHostPort, which would read "::1" as the name ":" with port 1.
        if (parseIpv6Literal(host)) return std::nullopt;
        HostAndPort bare = splitHostPort(host);
        return HostForm{ConnectionSecurity::Plain, bare.name, bare.port};
    }
    std::optional<ConnectionSecurity> security = securityOfScheme(host.substr(0, separator));
    if (!security) return std::nullopt;
    std::string_view rest = host.substr(separator + kSchemeSeparator.size());
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (hasBracket(rest)) return parseBracketed(*security, rest);
    // The first colon ends the name, so any further one lands in the port text and strictPort
    // refuses it. Without a colon, npos makes substr take all of `rest`.
    std::size_t colon = rest.find(':');
    std::string_view name = rest.substr(0, colon);
    if (name.empty() || name.find_first_of("/@") != std::string_view::npos) return std::nullopt;
    HostForm form{*security, name, std::nullopt};
    if (colon != std::string_view::npos) {
        form.port = strictPort(rest.substr(colon + 1));
        if (!form.port) return std::nullopt;
    }
    return form;
}

// Does not check that the text was refused: a valid plain name also gives UnsupportedHostForm, so
// ask only after parseHostForm has failed.
NetFailure hostFormFailure(std::string_view host) {
    std::string_view rest = host;
    if (std::size_t separator = host.find(kSchemeSeparator); separator != std::string_view::npos) {
        rest = host.substr(separator + kSchemeSeparator.size());
        if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    }
    if (hasBracket(rest) || parseIpv6Literal(rest)) return NetFailure::MalformedAddress;
    return NetFailure::UnsupportedHostForm;
}

}  // namespace postvane
