#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "core/learn/learned_store.h"
#include "core/session/mail_session.h"

namespace postvane {

// The line to tell about opening the learned store at `path`: none when it
// opened (or was simply not there yet), else what happened, with `reason`.
std::optional<std::string> learnedOpenNote(LearnedOpen outcome, const std::string& path,
                                           const std::string& reason);

// --learn-junk PATH and --learn-good PATH: reads the headers of the mbox
// file or Maildir directory (readArchiveHeaders), teaches them to the
// learned store beside the accounts file (opened for writing, made when
// missing), at most kLessonsPerTeaching messages per transaction, and prints
// one line of how many were learned and skipped. Needs no accounts file and
// no display. Fails with SettingsProblem when no settings directory is
// known, the store cannot be opened or written, or the archive cannot be
// read; every failure is one line on `err`.
ExitStatus runLearnCommand(const CommandLineOptions& options, MailSession& mail, std::ostream& out,
                           std::ostream& err);

// A bound on the memory one teaching holds: an archive of more messages is
// taught in several transactions.
inline constexpr std::size_t kLessonsPerTeaching = 5000;

}  // namespace postvane
