/*
 * Pairs the store with the model that scoring reads. Opening and each successful teaching read the
 * whole model again and assign it through the shared pointer, so holders of model() see the new
 * counts without asking again. Teaching from summaries only builds lessons and passes them to the
 * other overload, which checks for write access.
 */
#include "core/learn/learner.h"

#include <vector>

namespace postvane {

Learner::Learner() : model_(std::make_shared<LearnedModel>()) {}

LearnedOpen Learner::open(const std::string& path, LearnedAccess access, std::string* reason) {
    LearnedOpen outcome = LearnedOpen::Failed;
    store_ = LearnedStore::open(path, access, outcome, reason);
    access_ = access;
    *model_ = store_.readModel();
    return outcome;
}

TeachOutcome Learner::teach(std::span<const MessageSummary* const> summaries, Teaching teaching,
                            std::time_t now) {
    std::vector<Lesson> lessons;
    int withoutHeader = 0;
    for (const MessageSummary* summary : summaries) {
        if (summary == nullptr || !summary->headerText) {
            // The store never sees these, so they are added to its count of skipped messages
            // afterwards.
            ++withoutHeader;
            continue;
        }
        lessons.push_back(lessonOf(*summary->headerText, summary->size));
    }
    TeachOutcome outcome = teach(lessons, teaching, now);
    outcome.skipped += withoutHeader;
    return outcome;
}

TeachOutcome Learner::teach(std::span<const Lesson> lessons, Teaching teaching, std::time_t now) {
    if (!writable()) {
        TeachOutcome refused;
        refused.attempt = Attempt::failedBecause("the learned store is not open for writing");
        return refused;
    }
    TeachOutcome outcome = store_.teach(lessons, teaching, now);
    // After a failure the store was rolled back, so the present model still matches it.
    if (outcome.attempt.succeeded()) *model_ = store_.readModel();
    return outcome;
}

}  // namespace postvane
