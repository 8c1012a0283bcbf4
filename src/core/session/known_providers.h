#pragma once

#include <optional>
#include <string_view>

#include "core/settings/sign_in_method.h"

namespace postvane {

// What a well-known provider wants of a POP3 client: the secure host address
// to type and the sign-in that works there.
struct ProviderAdvice {
    std::string_view provider;       // "Gmail"
    std::string_view secureAddress;  // "pop3s://pop.gmail.com:995"
    SignInMethod signIn;
};

// The advice for a host text that names a well-known provider (its POP3
// server or its mail domain, in any letter case, plain, with STLS or with a
// port) but not its secure address already; none for any other text, one
// parseHostForm refuses included.
std::optional<ProviderAdvice> adviceForHost(std::string_view hostText);

}  // namespace postvane
