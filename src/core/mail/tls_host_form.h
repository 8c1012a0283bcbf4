#pragma once

#include <optional>
#include <string_view>

#include "core/mail/net_failure.h"

namespace postvane {

// Default port of POP3 over TLS from the first byte.
inline constexpr int kPop3sPort = 995;

// A host text as the user gives it: a name or dotted address, optionally
// followed by ":port" (a decimal 1-65535 after the last ':').
struct HostAndPort {
    std::string_view name;
    std::optional<int> port;
};
HostAndPort splitHostPort(std::string_view host);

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
// In both forms an IPv6 address stands in brackets, "[2001:db8::1]" or
// "[2001:db8::1]:995", and `name` is the address inside them; the port
// after the brackets must then be 1-65535. A bracket that does not enclose
// exactly an IPv6 address, or a bare IPv6 address without brackets (whose
// last group could be read as a port), gives std::nullopt.
std::optional<HostForm> parseHostForm(std::string_view host);

// Why parseHostForm refused `host`: MalformedAddress when the text holds a
// bracket or an IPv6 address without brackets, else UnsupportedHostForm.
NetFailure hostFormFailure(std::string_view host);

}  // namespace postvane
