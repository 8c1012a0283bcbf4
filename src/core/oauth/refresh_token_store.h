#pragma once

#include <string_view>

#include "core/desktop/obtained_secret.h"
#include "core/run/run_context.h"
#include "core/settings/accounts_file.h"
#include "core/text/attempt.h"

namespace postvane {

// An account's refresh token lives in the desktop keyring and nowhere else
// (never the accounts file or postvane.ini), as an item of its own: the
// attributes `service` = kRefreshTokenService, `host` = the server's name
// (keyringHost of the account's host), `user` = the user name and `account`
// = the account's id. Without a keyring nothing is kept.
inline constexpr std::string_view kRefreshTokenService = "postvane-oauth2";

// The account's refresh token. Fails as the keyring lookup does; no item is
// `notFound` (the account has not been signed in).
ObtainedSecret lookUpRefreshToken(const RunContext& context, const Account& account);

// Stores `refreshToken` as the account's item, replacing the one before.
Attempt storeRefreshToken(const RunContext& context, const Account& account,
                          std::string_view refreshToken);

// Removes the account's item; none to remove is no failure.
Attempt removeRefreshToken(const RunContext& context, const Account& account);

}  // namespace postvane
