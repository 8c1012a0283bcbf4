#pragma once

#include <string>

#include "core/desktop/obtained_secret.h"
#include "core/run/run_context.h"
#include "core/settings/accounts_file.h"
#include "core/settings/secret_source.h"

namespace postvane {

// The secret `account` signs in with, from where `settings` says: the
// account's own password (Stored, which never fails), the keyring item of
// its user and host (keyringHost), or the first line of its command. A
// failure says why in words that never hold the secret. The keyring's and
// the command's waits are those of `context`.
ObtainedSecret obtainAccountSecret(const RunContext& context, const Account& account,
                                   const SecretSettings& settings);

// The text of the box that reports a secret that could not be had: a line
// that says so and, after a blank line, `failure`.
std::string secretFailureMessage(const std::string& failure);

}  // namespace postvane
