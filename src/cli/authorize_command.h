#pragma once

#include <ostream>

#include "cli/command_line.h"
#include "core/mail/net_context.h"
#include "core/settings/accounts_file.h"

namespace postvane {

// --authorize: signs `account` in at its OAuth provider. With a device
// endpoint it asks for a code, prints where to enter it on `out`, and polls
// (the device authorization grant); without one, and with $BROWSER set, it
// opens the browser on the authorization address and waits for the
// loopback redirect. What it gets is kept (keepAuthorization): the refresh
// token in the keyring. The token requests are told on `progress` when it
// is set (--verbose). Every failure is one line on `err`:
// SettingsProblem for an account that is not signed in by Postvane or has
// unusable OAuth settings, ServerUnreachable when the provider could not be
// reached, LoginRefused when it refused (access_denied, an expired code),
// SecretUnavailable when the keyring could not keep the refresh token,
// Interrupted on Ctrl-C.
ExitStatus runAuthorize(NetContext& context, const Account& account, std::ostream& out,
                        std::ostream& err, std::ostream* progress);

}  // namespace postvane
