#pragma once

#include <optional>
#include <string_view>

namespace postvane {

// Default port of POP3 over TLS from the first byte.
inline constexpr int kPop3sPort = 995;

// How a connection is secured, as the host text says.
enum class ConnectionSecurity {
    Plain,     // "pop3://name[:port]" or a bare "name[:port]"
    Tls,       // "pop3s://name[:port]": TLS from the first byte
    StartTls,  // "pop3+starttls://name[:port]": plain, then STLS before any login
};

// The parts of a host text. `port` is absent when the text names none; the
// default then depends on `security`.
struct HostForm {
    ConnectionSecurity security = ConnectionSecurity::Plain;
    std::string_view name;
    std::optional<int> port;
};

// Reads a host text. A text without "://" is a bare "name[:port]" and keeps
// its old reading exactly (splitHostPort, plain). A URL needs the scheme
// "pop3", "pop3s" or "pop3+starttls" (any letter case), a non-empty name
// without '/', '@' or ':', and, when a ':' follows the name, a port
// 1-65535; one trailing '/' is allowed. Anything else gives std::nullopt, so
// that a mistyped URL never turns into a plain connection.
std::optional<HostForm> parseHostForm(std::string_view host);

}  // namespace postvane
