#pragma once

#include <string>
#include <string_view>

#include "core/desktop/keyring.h"
#include "core/desktop/obtained_secret.h"
#include "core/run/run_context.h"
#include "core/settings/accounts_file.h"
#include "core/settings/secret_source.h"

namespace postvane {

// The secret `account` signs in with, from where its `secret` says: the
// account's own password (Stored), the keyring item of its user, host and id
// (lookUpKeyringSecret), or what its command prints; from each, one final
// line end ("\n" or "\r\n") is taken off. A failure says why in words that never hold
// the secret. It fails
// - before anything is looked up, with `unsendable` set, when the account's
//   user name or host holds a CR, LF or NUL (fitsInCommandLine);
// - with `unsendable` set when the secret still holds one, naming where it
//   came from;
// - when Stored finds no password ("no password stored"), so that an account
//   whose password comes from nowhere never signs in with an empty one;
// - as the keyring or the command fails.
// The keyring's and the command's waits are those of `context`.
ObtainedSecret obtainAccountSecret(const RunContext& context, const Account& account);

// Stores `secret` as `account`'s own keyring item: under the host attribute
// keyringHost gives for its host, its user name and its id.
Attempt storeAccountSecret(const RunContext& context, const Account& account,
                           std::string_view secret);

// Removes `account`'s own keyring item (removeKeyringSecret); an item stored
// by hand or by an earlier version, without the id, stays.
Attempt removeAccountSecret(const RunContext& context, const Account& account);

// What `field` ("the user name") is told as when it holds a CR, LF or NUL:
// "<field> holds a line break (CR or LF) or a NUL byte, which would end the
// POP3 command it is sent in".
std::string unsendableText(std::string_view field);

// The text of the box that reports a secret that could not be had: a line
// that says so and, after a blank line, `failure`.
std::string secretFailureMessage(const std::string& failure);

// The text of the box that reports a user name, host or secret that cannot
// be sent (ObtainedSecret::unsendable): a line that says so and, after a
// blank line, `failure`.
std::string unsendableSignInMessage(const std::string& failure);

}  // namespace postvane
