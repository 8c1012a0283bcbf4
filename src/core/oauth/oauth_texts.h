#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace postvane {

// What the OAuth 2 sign-in says to the user, by role (oauth_texts.cpp). No
// text here is ever filled with a token, a code or a client secret.
enum class OAuthText : int {
    NoClientId,
    NoEndpoint,
    NotHttps,
    NotSignedIn,
    SignInAgain,
    RenewalFailed,
    KeyringRefreshToken,
    NoRefreshToken,
    NotKept,
    UnsendableToken,
    EndpointError,
    EndpointErrorDescribed,
    NotJson,
    NoAccessToken,
    NoExpiry,
    AbsurdExpiry,
    NoDeviceCode,
    AbsurdInterval,
    NoDeviceEndpoint,
    HttpStatus,
    NotReached,
    DeviceCodeExpired,
    AccessDenied,
    Cancelled,
    BrowserFailed,
    ListenerFailed,
    RedirectTimedOut,
    RedirectError,
    PageSignedIn,
    PageRefused,
    PageIgnored,
    PageTooLarge,
    DevicePrompt,
    DevicePromptComplete,
    BrowserPrompt,
    Authorized,
    NotOAuthAccount,
    NoWayToAuthorize,
    TokenRequestLine,
    TokenName,
    SignInAgainBox,
    Count,
};

// The text of `id` with %1, %2, ... filled from `arguments` in that order.
std::string oauthText(OAuthText id, std::initializer_list<std::string_view> arguments = {});

}  // namespace postvane
