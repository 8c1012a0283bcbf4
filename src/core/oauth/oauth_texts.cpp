/*
 * Keeps the wording of the OAuth sign-in in one constant table and hands it out with its
 * placeholders filled. A text is found by using the value of its OAuthText as the index, without a
 * search, so the rows have to stand in the order of the enumeration. A check at compile time holds
 * the table to that order, and oauthText relies on it.
 */
#include "core/oauth/oauth_texts.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/text/own_texts.h"

namespace postvane {
namespace {

// One row: the text, and the role it is for. The lookup never reads the id; it is there so that
// the order can be checked.
struct Entry {
    OAuthText id;
    const char* text;
};

// Count, the last enumerator, gives the table its size: 41 rows for the values 0 to 40. A row too
// many does not compile. A row too few leaves the last one zeroed, with id 0 and a null text,
// which inOrder then finds. A new text therefore needs its enumerator before Count and its row at
// the same place here. The numbers of the placeholders are tied to the argument order at the
// callers, so rewording a text must keep the meaning of each %1, %2 and %3.
constexpr std::array<Entry, static_cast<std::size_t>(OAuthText::Count)> kTexts = {{
    // Settings that cannot authorize an account
    {OAuthText::NoClientId,
     "the account has no OAuth client id (register one with the provider and type it into "
     "the account dialog)"},
    {OAuthText::NoEndpoint, "the account's OAuth settings have no %1 endpoint"},
    {OAuthText::NotHttps,
     "the %1 endpoint %2 is not an https address (plain http only to this machine)"},
    // Obtaining and keeping tokens
    {OAuthText::NotSignedIn,
     "the account is not signed in at its provider yet (Sign in, in its account dialog, or "
     "postvane --authorize)"},
    {OAuthText::SignInAgain,
     "the provider no longer takes the account's sign-in (%1); sign in again (Sign in, in its "
     "account dialog, or postvane --authorize)"},
    {OAuthText::RenewalFailed, "the access token could not be renewed: %1"},
    {OAuthText::KeyringRefreshToken, "the keyring's refresh token could not be read: %1"},
    {OAuthText::NoRefreshToken,
     "the provider sent no refresh token (for Microsoft, the scope needs offline_access)"},
    {OAuthText::NotKept, "the keyring could not keep the refresh token (%1); nothing was kept"},
    {OAuthText::UnsendableToken, "%1; sign in again"},
    // What an endpoint answered
    {OAuthText::EndpointError, "the provider answered %1"},
    {OAuthText::EndpointErrorDescribed, "the provider answered %1: %2"},
    {OAuthText::NotJson, "the provider's answer (HTTP status %1) is not a JSON object"},
    {OAuthText::NoAccessToken, "the provider's answer has no access_token"},
    {OAuthText::NoExpiry, "the provider's answer says nothing of when the token expires"},
    {OAuthText::AbsurdExpiry, "the provider's answer gives the token an impossible lifetime"},
    {OAuthText::NoDeviceCode,
     "the provider's device authorization answer lacks device_code, user_code, "
     "verification_uri or expires_in"},
    {OAuthText::AbsurdInterval,
     "the provider's device authorization answer gives an impossible interval or lifetime"},
    {OAuthText::NoDeviceEndpoint,
     "the provider has no device authorization endpoint for this account"},
    {OAuthText::HttpStatus, "the provider answered with HTTP status %1 and no OAuth error"},
    {OAuthText::NotReached, "the provider's %1 could not be reached: %2"},
    {OAuthText::DeviceCodeExpired, "the code expired before the sign-in was completed"},
    {OAuthText::AccessDenied, "the sign-in was refused at the provider (access_denied)"},
    {OAuthText::Cancelled, "the sign-in was cancelled"},
    // The browser and the loopback redirect
    {OAuthText::BrowserFailed, "the browser could not be started: %1"},
    {OAuthText::ListenerFailed, "the sign-in could not listen on 127.0.0.1: %1"},
    {OAuthText::RedirectTimedOut, "the browser did not come back within %1"},
    {OAuthText::RedirectError, "the provider refused the sign-in: %1"},
    {OAuthText::PageSignedIn,
     "Postvane: signed in. You may close this window and go back to Postvane."},
    {OAuthText::PageRefused, "Postvane: the sign-in was refused. You may close this window."},
    {OAuthText::PageIgnored, "Postvane: this is not the sign-in Postvane is waiting for."},
    {OAuthText::PageTooLarge, "Postvane: the request is too large."},
    // The command line's --authorize
    {OAuthText::DevicePrompt, "To sign in, open %1 and enter the code %2"},
    {OAuthText::DevicePromptComplete, "To sign in, open %1 (or open %2 and enter the code %3)"},
    {OAuthText::BrowserPrompt, "Waiting for the sign-in in the browser (at most %1)"},
    {OAuthText::Authorized, "Signed in; the refresh token is in the keyring."},
    {OAuthText::NotOAuthAccount,
     "the account's password does not come from a sign-in at its provider (Password from: "
     "OAuth sign-in, in its account dialog)"},
    {OAuthText::NoWayToAuthorize,
     "the provider has no device authorization for this account, and no browser is set "
     "($BROWSER) for a sign-in in one"},
    {OAuthText::TokenRequestLine, "token request: %1"},
    {OAuthText::TokenName, "the access token from the provider"},
    {OAuthText::SignInAgainBox,
     "The provider no longer accepts this account's sign-in: sign in again (the account "
     "dialog's Sign in button).\n\n%1"},
}};

// Compares each row's id with its index. With the row of NotHttps (2) missing, NotSignedIn (3)
// would stand at index 2 and the check fails there; with the last row missing, the zeroed row at
// index 40 has id 0 and fails too.
constexpr bool inOrder() {
    for (std::size_t index = 0; index < kTexts.size(); ++index) {
        if (static_cast<std::size_t>(kTexts[index].id) != index) return false;
    }
    return true;
}
// Without this, a misplaced row would build and show the user the wrong sentence.
static_assert(inOrder(), "the OAuth texts are in the order of OAuthText");

}  // namespace

// `id` must name a text: Count is one past the last row. For example, NotHttps with the arguments
// "token" and an address takes row 2 and gives "the token endpoint", the address, and then the
// rest of the sentence.
std::string oauthText(OAuthText id, std::initializer_list<std::string_view> arguments) {
    return fillPlaceholders(kTexts[static_cast<std::size_t>(id)].text, arguments);
}

}  // namespace postvane
