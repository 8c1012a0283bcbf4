#include "core/session/known_providers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace postvane {
namespace {

struct AdviceCase {
    std::string_view typed;
    std::optional<std::string_view> secureAddress;  // none: no advice
    SignInMethod signIn = SignInMethod::Automatic;
};

constexpr AdviceCase kAdviceCases[] = {
    // The server's name or the mail domain, as a new user types them.
    {"pop.gmail.com", "pop3s://pop.gmail.com:995"},
    {"Gmail.COM", "pop3s://pop.gmail.com:995"},
    {"pop.gmail.com.", "pop3s://pop.gmail.com:995"},
    {"pop.gmail.com:110", "pop3s://pop.gmail.com:995"},
    {"pop3+starttls://pop.gmail.com", "pop3s://pop.gmail.com:995"},
    {"outlook.com", "pop3s://outlook.office365.com:995", SignInMethod::OAuth2},
    {"pop3://outlook.office365.com", "pop3s://outlook.office365.com:995", SignInMethod::OAuth2},
    {"yahoo.com", "pop3s://pop.mail.yahoo.com:995"},
    {"pop.gmx.net", "pop3s://pop.gmx.net:995"},
    {"gmx.com", "pop3s://pop.gmx.com:995"},
    {"web.de", "pop3s://pop3.web.de:995"},
    {"fastmail.com", "pop3s://pop.fastmail.com:995"},
    // Secure already, with or without the port: nothing to offer.
    {"pop3s://pop.gmail.com:995", std::nullopt},
    {"POP3S://Pop.Gmail.Com", std::nullopt},
    // A secure address on another port or under a domain's name is offered
    // the server's own.
    {"pop3s://pop.gmail.com:9995", "pop3s://pop.gmail.com:995"},
    {"pop3s://gmail.com", "pop3s://pop.gmail.com:995"},
    // Anything else, a look-alike and a text the host form refuses included.
    {"pop.example.com", std::nullopt},
    {"pop.gmail.com.evil.example", std::nullopt},
    {"notgmail.com", std::nullopt},
    {"pop3s://pop.gmail.com:99999", std::nullopt},
    {"", std::nullopt},
};

TEST(KnownProviders, AdviceForWhatANewUserTypes) {
    for (const AdviceCase& c : kAdviceCases) {
        const std::optional<ProviderAdvice> advice = adviceForHost(c.typed);
        ASSERT_EQ(advice.has_value(), c.secureAddress.has_value()) << c.typed;
        if (!advice) continue;
        EXPECT_EQ(advice->secureAddress, *c.secureAddress) << c.typed;
        EXPECT_EQ(advice->signIn, c.signIn) << c.typed;
        // What it offers is a secure address that needs no further advice.
        EXPECT_FALSE(adviceForHost(advice->secureAddress).has_value()) << c.typed;
    }
}

}  // namespace
}  // namespace postvane
