#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/desktop/obtained_secret.h"
#include "core/run/run_context.h"
#include "core/text/attempt.h"

namespace postvane {

// The desktop keyring, reached over D-Bus as the freedesktop Secret Service
// (GNOME Keyring, KWallet, KeePassXC). An account's secret is the item with
// these attributes, so that
//   secret-tool store --label=... service pop3 host <host> user <user>
// stores one by hand. What this program stores for an account also carries
// the account's id (kKeyringAccountAttribute), so that two accounts of the
// same user at the same host each have their own item; an item without it
// (stored by hand, or by an earlier version) is still found by each account
// of its user and host that has none of its own.
inline constexpr std::string_view kKeyringServiceAttribute = "service";
inline constexpr std::string_view kKeyringServiceValue = "pop3";
inline constexpr std::string_view kKeyringHostAttribute = "host";
inline constexpr std::string_view kKeyringUserAttribute = "user";
inline constexpr std::string_view kKeyringAccountAttribute = "account";
// An account id that names no account: the item without the attribute.
inline constexpr std::int16_t kNoKeyringAccount = 0;

// How long one call may wait for the keyring. The keyring may first ask the
// user to unlock it, which takes a human a moment.
inline constexpr std::chrono::milliseconds kKeyringTimeLimit{60000};

// The host attribute of an account whose host text is `hostText`: the
// server's name alone, without a scheme or a port ("pop3s://mail.example:995"
// gives "mail.example"); a text that does not read as a host is taken as it
// stands.
std::string keyringHost(std::string_view hostText);

// Looks up the secret of `userName` at `host` (the host attribute as
// keyringHost gives it), less one final line end ("\n" or "\r\n"), which is
// not part of the password; a line break or NUL left inside stays there for
// the caller to refuse. A locked keyring is asked to unlock (the desktop may
// prompt the user). Fails, with `failure` saying which, when libsecret
// cannot be loaded (it is, on the first use of the keyring), when no session
// bus or no Secret Service can be reached, when no item matches, when the item
// stays locked, when it holds nothing but a line end, or when the keyring
// has not answered within `timeLimit` (the call is then abandoned). A
// confirmed Cancel (the cancel flag of `context` set) abandons it too, with
// `cancelled` set. The idle routine of `context` runs on every round of the
// wait; nothing else of the program's event loop is involved.
ObtainedSecret lookUpKeyringSecret(const RunContext& context, std::string_view host,
                                   std::string_view userName,
                                   std::chrono::milliseconds timeLimit = kKeyringTimeLimit);
// The same for the account with id `account`: its own item first; when it
// has none, an item of `userName` at `host` that names no account. Each of
// the two searches is bounded by `timeLimit`.
ObtainedSecret lookUpKeyringSecret(const RunContext& context, std::string_view host,
                                   std::string_view userName, std::int16_t account,
                                   std::chrono::milliseconds timeLimit = kKeyringTimeLimit);

// Stores `secret` for `userName` at `host` in the default collection,
// replacing an item with the same attributes. Fails, bounded the same way, as
// the lookup does.
Attempt storeKeyringSecret(const RunContext& context, std::string_view host,
                           std::string_view userName, std::string_view secret,
                           std::chrono::milliseconds timeLimit = kKeyringTimeLimit);
// The same as the own item of the account with id `account` (with the
// account attribute); an item without it stays as it is.
Attempt storeKeyringSecret(const RunContext& context, std::string_view host,
                           std::string_view userName, std::int16_t account, std::string_view secret,
                           std::chrono::milliseconds timeLimit = kKeyringTimeLimit);

// Removes the own item of the account with id `account` of `userName` at
// `host`. An item without the account attribute stays: other accounts of
// that user and host may read it. None to remove is no failure. Fails, bounded the same way, as the
// lookup does.
Attempt removeKeyringSecret(const RunContext& context, std::string_view host,
                            std::string_view userName, std::int16_t account,
                            std::chrono::milliseconds timeLimit = kKeyringTimeLimit);

// An item of another kind than a password: `service` names the kind, and
// the item is matched by all four attributes (an account of
// kNoKeyringAccount: none).
struct KeyringItem {
    std::string_view service;
    std::string_view host;
    std::string_view userName;
    std::int16_t account = kNoKeyringAccount;
};

// The secret of the item with exactly these attributes (one final line end
// taken off), failing as lookUpKeyringSecret does; no item is `notFound`.
ObtainedSecret lookUpKeyringItem(const RunContext& context, const KeyringItem& item,
                                 std::chrono::milliseconds timeLimit = kKeyringTimeLimit);
// Stores `secret` as that item under `label`, replacing one with the same
// attributes; fails as storeKeyringSecret does.
Attempt storeKeyringItem(const RunContext& context, const KeyringItem& item, std::string_view label,
                         std::string_view secret,
                         std::chrono::milliseconds timeLimit = kKeyringTimeLimit);
// Removes that item; none to remove is no failure.
Attempt removeKeyringItem(const RunContext& context, const KeyringItem& item,
                          std::chrono::milliseconds timeLimit = kKeyringTimeLimit);

}  // namespace postvane
