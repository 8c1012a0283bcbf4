/*
 * Carries copies of marked message summaries from marking through deletion to the learner. The
 * order matters: noteMarked, then noteDeletion, then teachAfterQuit, with removed_ gathering
 * accepted messages over several rounds.
 */
#include "core/session/removal_lessons.h"

#include <algorithm>

namespace postvane {

void RemovalLessons::noteMarked(const MessageList& messages) {
    marked_.clear();
    for (const MessageSummary& summary : messages) {
        if (summary.mark != DeletionMark::Unmarked) marked_.push_back(summary);
    }
}

void RemovalLessons::noteDeletion(const DeletionOutcome& outcome) {
    if (outcome.dropped || outcome.cancelled) {
        removed_.clear();
    } else {
        for (MessageSummary& summary : marked_) {
            // With 2, 5 and 9 marked and accepted holding 2 and 9, the copy of 5 is dropped.
            if (std::find(outcome.accepted.begin(), outcome.accepted.end(), summary.number) !=
                outcome.accepted.end()) {
                removed_.push_back(std::move(summary));
            }
        }
    }
    marked_.clear();
}

TeachOutcome RemovalLessons::teachAfterQuit(const QuitOutcome& quit, Learner& learner,
                                            std::time_t now) {
    // Emptied before the checks, so a refused QUIT forgets too; the local vector keeps the
    // pointers valid during teach.
    std::vector<MessageSummary> removed = std::exchange(removed_, {});
    if (!quit.accepted || removed.empty()) return {};
    std::vector<const MessageSummary*> summaries;
    summaries.reserve(removed.size());
    for (const MessageSummary& summary : removed) summaries.push_back(&summary);
    return learner.teach(summaries, Teaching::Junk, now);
}

}  // namespace postvane
