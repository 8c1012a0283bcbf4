#pragma once

#include <chrono>
#include <ostream>

#include "cli/command_line.h"
#include "core/session/mail_session.h"

namespace postvane {

// The environment variable that makes a minute of --watch this many
// milliseconds: a hook for the tests, which watch several turns in seconds.
// Unset (or not a number from 1) means real minutes.
inline constexpr const char* kWatchMinuteVariable = "POSTVANE_WATCH_MINUTE_MS";

// --watch: background checks of the account chosen in `session` (or, with
// --all-accounts, of every account in its accounts file) every
// options.watchMinutes minutes, paced by CheckScheduler (the server's
// LOGIN-DELAY, longer pauses after failures, one connection at a time),
// until Ctrl-C. Each new message the filters kept is printed once, as soon
// as a check finds it: its line of the --list table (without the heading),
// or its --tsv line; with --all-accounts the account's index leads each
// table line and is the last field of each --tsv line. A failed check is one
// line on standard error, and the watch goes on. `session` has its settings
// loaded and its inactivity limit set; the checks read the files again each
// time. Ends with Interrupted on Ctrl-C (quietly: it is how a watch ends),
// SettingsProblem once no watched account is left in the accounts file, and
// ServerFailed when standard output stops taking the lines.
ExitStatus runWatch(MailSession& session, const CommandLineOptions& options, std::ostream& out,
                    std::ostream& err);

}  // namespace postvane
