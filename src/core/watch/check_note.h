#pragma once

#include <string>

#include "core/session/operations.h"

namespace postvane {

// The one line a background check leaves when its listing did not work: why
// the password could not be had, the server not be reached or the login was
// refused (with the server's reason and the connection's failure in
// parentheses), or what broke after the login. `timeoutSeconds` is the
// inactivity limit the check ran under, for a server that fell silent.
std::string listingFailureNote(const ListOutcome& listing, int timeoutSeconds);

// The line for a connection that failed with `failure` (None: the server
// refused a command) while the check was doing `what` (OwnText::WhileListing
// and the like, filled in).
std::string connectionFailureNote(NetFailure failure, const std::string& what, int timeoutSeconds);

}  // namespace postvane
