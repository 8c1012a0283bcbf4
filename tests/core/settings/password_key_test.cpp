/*
 * Checks that passwordCipherKey returns the value of an environment variable, or the default key
 * when the variable is unset or empty. The cases change the environment of the whole test process,
 * so the variable is unset again at the end.
 */
#include "core/settings/password_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace postvane {
namespace {

TEST(PasswordCipherKey, EnvironmentReplacesTheDefaultUnlessEmpty) {
    EXPECT_EQ(kDefaultPasswordCipherKey.size(), 18u);
    struct Case {
        // An empty optional means the variable is not set at all, which is a different case from
        // being set to an empty text.
        std::optional<std::string> variable;
        std::string key;
    };
    const Case cases[] = {
        {std::nullopt, std::string(kDefaultPasswordCipherKey)},
        {"", std::string(kDefaultPasswordCipherKey)},
        {"my own key", "my own key"},
    };
    for (const Case& c : cases) {
        if (c.variable) {
            ::setenv(kPasswordCipherKeyVariable, c.variable->c_str(), 1);
        } else {
            ::unsetenv(kPasswordCipherKeyVariable);
        }
        EXPECT_EQ(passwordCipherKey(), c.key);
    }
    ::unsetenv(kPasswordCipherKeyVariable);
}

}  // namespace
}  // namespace postvane
