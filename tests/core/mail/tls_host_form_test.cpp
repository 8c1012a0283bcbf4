#include "core/mail/tls_host_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace postvane {
namespace {

using Security = ConnectionSecurity;

struct FormCase {
    std::string_view host;
    Security security;
    std::string_view name;
    std::optional<int> port;
};
const FormCase kForms[] = {
    {"mail.example.com", Security::Plain, "mail.example.com", std::nullopt},
    {"mail.example.com:1110", Security::Plain, "mail.example.com", 1110},
    // A bare text keeps its old reading, odd suffixes included.
    {"mail.example.com:0", Security::Plain, "mail.example.com:0", std::nullopt},
    {"mail.example.com:", Security::Plain, "mail.example.com:", std::nullopt},
    {"pop3://mail.example.com", Security::Plain, "mail.example.com", std::nullopt},
    {"pop3://10.0.0.1:2110/", Security::Plain, "10.0.0.1", 2110},
    {"pop3s://mail.example.com", Security::Tls, "mail.example.com", std::nullopt},
    {"POP3S://mail.example.com:10995", Security::Tls, "mail.example.com", 10995},
    {"pop3+starttls://mail.example.com", Security::StartTls, "mail.example.com", std::nullopt},
    {"Pop3+StartTLS://127.0.0.1:65535", Security::StartTls, "127.0.0.1", 65535},
    // An IPv6 address stands in brackets; the name is what they enclose.
    {"[::1]", Security::Plain, "::1", std::nullopt},
    {"[2001:db8::1]:995", Security::Plain, "2001:db8::1", 995},
    {"pop3://[2001:db8::1]/", Security::Plain, "2001:db8::1", std::nullopt},
    {"pop3s://[::1]", Security::Tls, "::1", std::nullopt},
    {"pop3s://[2001:db8::1]:10995/", Security::Tls, "2001:db8::1", 10995},
    {"pop3+starttls://[::ffff:192.0.2.1]:110", Security::StartTls, "::ffff:192.0.2.1", 110},
    // A bare text with colons that is no IPv6 address keeps its old reading.
    {"a:b:995", Security::Plain, "a:b", 995},
};

TEST(HostForm, ReadsEachFormAndItsPort) {
    for (const FormCase& form : kForms) {
        SCOPED_TRACE(form.host);
        std::optional<HostForm> parsed = parseHostForm(form.host);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->security, form.security);
        EXPECT_EQ(parsed->name, form.name);
        EXPECT_EQ(parsed->port, form.port);
    }
}

// A URL that cannot be read must not fall back to a plain connection.
TEST(HostForm, RefusesUnknownSchemesAndDamagedUrls) {
    for (std::string_view host :
         {"imaps://mail.example.com", "pop3+tls://mail.example.com", "pop3s://", "pop3s://:995",
          "pop3s://mail.example.com:0", "pop3s://mail.example.com:65536",
          "pop3s://mail.example.com:99x", "pop3s://mail.example.com:", "pop3s://user@host",
          "pop3s://host/path", "pop3s://host:995:996", "://host"}) {
        EXPECT_EQ(parseHostForm(host), std::nullopt) << host;
        EXPECT_EQ(hostFormFailure(host), NetFailure::UnsupportedHostForm) << host;
    }
}

// A bracket that does not hold exactly an IPv6 address, or an IPv6 address
// without brackets (is "2001:db8::1:995" a port or a group?), is refused as
// a malformed address, never read some other way.
TEST(HostForm, RefusesMalformedBracketsAndBareIpv6Addresses) {
    for (std::string_view host : {"[::1",
                                  "::1]",
                                  "[::1]x",
                                  "[::1]:",
                                  "[::1]:0",
                                  "[::1]:65536",
                                  "[::1]:99x",
                                  "[]",
                                  "[mail.example.com]",
                                  "[127.0.0.1]:110",
                                  "[::1%lo]",
                                  "[[::1]]",
                                  "mail[1].example.com",
                                  "::1",
                                  "2001:db8::1:995",
                                  "pop3s://[::1",
                                  "pop3s://[::1]:995:1",
                                  "pop3s://[::1]/x",
                                  "pop3s://2001:db8::1",
                                  "pop3s://mail.example.com]"}) {
        EXPECT_EQ(parseHostForm(host), std::nullopt) << host;
        EXPECT_EQ(hostFormFailure(host), NetFailure::MalformedAddress) << host;
    }
}

}  // namespace
}  // namespace postvane
