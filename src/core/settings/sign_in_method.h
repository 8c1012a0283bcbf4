#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// How an account signs in. The accounts file has no room for it: it lives in
// the extension store under kSignInKey, and an account without the key signs
// in Automatic, as every account did before there was a choice.
enum class SignInMethod {
    Automatic,  // APOP when the useApop option is on, else USER/PASS; AUTH PLAIN
                // instead when the server offers it on a secured connection
    UserPass,   // USER and PASS, whatever the options say
    Apop,       // APOP only: a greeting without a time-stamp fails the sign-in
    SaslPlain,  // AUTH PLAIN (RFC 4616), only when the server lists it
    OAuth2,     // AUTH OAUTHBEARER (RFC 7628) when listed, else AUTH XOAUTH2;
                // the password holds the access token
};

// The extension store's key of an account's method.
inline constexpr std::string_view kSignInKey = "sign-in";

// The key's value for `method`: "automatic", "user-pass", "apop",
// "sasl-plain" or "oauth2".
std::string_view signInKeyText(SignInMethod method);

// The method a key's value names (exactly as signInKeyText writes it);
// std::nullopt for any other text.
std::optional<SignInMethod> parseSignInKey(std::string_view text);

// Every value the key takes, for a user who wrote another one:
// "automatic, user-pass, apop, sasl-plain or oauth2".
std::string signInKeyTexts();

}  // namespace postvane
