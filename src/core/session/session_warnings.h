#pragma once

#include <string>
#include <string_view>

#include "core/mail/pop3_client.h"

namespace postvane {

// What the window and the command line say when a session ends or lists
// less than the user may assume, filled in from the own texts. A QUIT the
// server refused or never answered is OwnText::DeletionsNotMade: the server
// carries out deletions only on a successful QUIT.

// The box of a deletion the connection's failure stopped (`failure`,
// netFailureText): "The connection to the server failed while the marked
// messages were being deleted (timed out). It was closed without QUIT, so the
// server deleted none of them; connect again to see them."
std::string deletionDroppedText(NetFailure failure);

// The note for a listing the message list's limit cut short: "listed 16380 of
// 20000 messages (the list holds at most 16380)". `listed` is the limit,
// `wanted` how many the listing would have held without it.
std::string listLimitNote(long listed, long wanted);

// The command line's warning about an extension store at `path` that it
// could not read (StoreLoad::Damaged) and so reads as every default:
// "<path> cannot be read (...); none of its settings are used".
std::string damagedStoreText(std::string_view path);

// The text that tells the user why the server refused a login: the
// original's LoginFailed for its credentials, else the own LoginTryLater,
// LoginServerFault, SignInNotOffered, or BrokeBeforeSignIn when nothing was
// refused.
const char* loginRefusalText(LoginRefusal refusal);

// The box of a failed login: loginRefusalText and, each after a
// blank line, the server's reason and the connection's failure when there
// are any (netFailureText; not for None or Cancelled). A login refused for
// its credentials without either is the entry's text exactly.
std::string loginFailureMessage(const LoginOutcome& login);

}  // namespace postvane
