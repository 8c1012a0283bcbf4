/*
 * Ties each account to one keyring item and reads, writes or deletes its refresh token there. The
 * three operations build the item with the same helper from the same `keyringHost` result, so they
 * agree on which item is meant.
 */
#include "core/oauth/refresh_token_store.h"

#include <string>

#include "core/desktop/keyring.h"
#include "core/oauth/oauth_texts.h"

namespace postvane {
namespace {

constexpr std::string_view kLabelPrefix = "Postvane OAuth 2: ";

// The account's item; `host` holds the host attribute it refers to.
KeyringItem itemOf(const Account& account, const std::string& host) {
    return {kRefreshTokenService, host, account.userName, account.id};
}

}  // namespace

ObtainedSecret lookUpRefreshToken(const RunContext& context, const Account& account) {
    // A named local, because the item refers to this string until the keyring call returns.
    const std::string host = keyringHost(account.host);
    ObtainedSecret found = lookUpKeyringItem(context, itemOf(account, host));
    if (found.notFound) {
        found.failure = oauthText(OAuthText::NotSignedIn);
    } else if (!found.secret && !found.cancelled) {
        // Wraps the keyring's own reason in a sentence about the refresh token; a cancelled lookup
        // skips this and keeps its result as it came.
        found.failure = oauthText(OAuthText::KeyringRefreshToken, {found.failure});
    }
    return found;
}

Attempt storeRefreshToken(const RunContext& context, const Account& account,
                          std::string_view refreshToken) {
    const std::string host = keyringHost(account.host);
    std::string label(kLabelPrefix);
    label += account.userName;
    label += '@';
    label += host;
    return storeKeyringItem(context, itemOf(account, host), label, refreshToken);
}

Attempt removeRefreshToken(const RunContext& context, const Account& account) {
    const std::string host = keyringHost(account.host);
    return removeKeyringItem(context, itemOf(account, host));
}

}  // namespace postvane
