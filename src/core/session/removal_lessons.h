#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "core/filters/message_list.h"
#include "core/learn/learner.h"
#include "core/session/mail_session.h"

namespace postvane {

// Teaches the removals the user made real: a message marked and removed
// (Remove Marked Messages) counts as junk once the server's "+OK" to QUIT
// has deleted it, and not before, since a refused DELE, a dropped
// connection, an undo or a failed QUIT leaves it on the server.
class RemovalLessons {
public:
    // Before MailSession::deleteMarked: keeps a copy of every marked summary.
    void noteMarked(const MessageList& messages);
    // After it: keeps only those whose DELE the server accepted; a dropped
    // connection keeps none.
    void noteDeletion(const DeletionOutcome& outcome);
    // After MailSession::undoRemovals, or a drop: none of them is removed.
    void forget() { removed_.clear(); }
    // After MailSession::quit: when QUIT was accepted, teaches the kept
    // summaries as junk (one teaching); in any case forgets them. Nothing,
    // and a success, when none was kept.
    TeachOutcome teachAfterQuit(const QuitOutcome& quit, Learner& learner, std::time_t now);

    std::size_t pending() const { return removed_.size(); }

private:
    // Accepted on the open connection, by every round of removal before its
    // QUIT, so that two rounds both count.
    std::vector<MessageSummary> removed_;
    // The copies noteMarked made, until noteDeletion sorts them.
    std::vector<MessageSummary> marked_;
};

}  // namespace postvane
