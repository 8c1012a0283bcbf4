#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/headers/message_summary.h"
#include "core/session/mail_session.h"
#include "core/session/operation_host.h"
#include "core/watch/check_scheduler.h"

namespace postvane {

// A message a background check found new and the filters kept, with its
// sender and subject decoded as the window shows them.
struct CheckedMessage {
    MessageSummary summary;
    std::string sender;
    std::string subject;
};

// What one background check did, for the front ends to tell.
struct CheckReport {
    CheckScheduler::AccountId account = 0;
    std::string accountName;  // the account's description
    // How the check ended, for the scheduler's pacing.
    CheckEnd end = CheckEnd::Failed;
    // The account is no longer in the accounts file: stop watching it.
    bool accountGone = false;
    // The new messages the filters kept, in the server's order.
    std::vector<CheckedMessage> newKept;
    // How many new messages the filters marked (with the sweep on, these
    // are among the swept).
    int newMarked = 0;
    // How many marked messages the sweep deleted (the server took their DELE
    // and the QUIT that commits them), and how many DELEs it refused.
    int swept = 0;
    int sweepRefused = 0;
    // What the listing could tell about what is new (news notes among it).
    News news;
    // The server's LOGIN-DELAY, in seconds (0: none), when the check signed
    // in; for CheckScheduler::setLoginDelay.
    std::optional<std::chrono::seconds> loginDelay;
    // One line that says why the check failed (CheckEnd::Failed) or what it
    // could not do; none when it went well. Never a box: it goes in a
    // status line or on standard error.
    std::optional<std::string> failureNote;
    // The deletion log could not be written (errno), with the sweep on.
    int logError = 0;
};

// One background check of the account whose stable id is `account`, on
// `session` (whose settings paths the caller has chosen; it holds no
// connection of the user's: each front end gives the checks a session of
// their own), under `host` (a QuietHost: nothing is shown or asked).
//
// Reads the accounts, filters and extension store again first, so a change
// saved in the window counts from the next check. Lists the mailbox, judges
// it, and ends with QUIT. What it listed becomes seen, as after the user's
// own listing (what a check told of is not new again), except when none of
// the ids seen before is on the server (NewsNote::AllSeenGone: a server
// whose ids changed): then nothing is new and the file of seen ids stays. Nothing is deleted unless
// the account's sweep is on (watch_settings.h); then the messages the filters marked are deleted,
// each logged in the deletion log, before QUIT. A failure on the way ends the connection without
// QUIT, so nothing is deleted, and the file of seen ids keeps what it knew.
CheckReport runBackgroundCheck(MailSession& session, CheckScheduler::AccountId account,
                               OperationHost& host);

}  // namespace postvane
