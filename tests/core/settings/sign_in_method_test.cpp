/*
 * Checks that every listed sign-in method survives the trip to its stored key and back, and that
 * two of the key texts stay fixed.
 */
#include "core/settings/sign_in_method.h"

#include <gtest/gtest.h>

namespace postvane {
namespace {

TEST(SignInMethodKey, EveryMethodReadsBackAndOtherTextsNameNone) {
    for (SignInMethod method : {SignInMethod::Automatic, SignInMethod::UserPass, SignInMethod::Apop,
                                SignInMethod::SaslPlain, SignInMethod::OAuth2}) {
        EXPECT_EQ(parseSignInKey(signInKeyText(method)), method) << signInKeyText(method);
    }
    EXPECT_EQ(signInKeyText(SignInMethod::SaslPlain), "sasl-plain");
    EXPECT_EQ(signInKeyText(SignInMethod::OAuth2), "oauth2");
    // Matching is exact: capitals, a trailing space or a mere part of a key such as "plain" give
    // no method.
    for (const char* text : {"", "OAuth2", "plain", "user-pass ", "xoauth2"}) {
        EXPECT_EQ(parseSignInKey(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace postvane
