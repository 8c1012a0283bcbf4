#pragma once

#include <ctime>
#include <memory>
#include <span>
#include <string>

#include "core/headers/message_summary.h"
#include "core/learn/learned_model.h"
#include "core/learn/learned_store.h"

namespace postvane {

// The learned store and the model read from it, kept in step: what a front
// end holds to score messages and to teach them. The model is shared (the
// filters score with it) and changes in place after each teaching.
class Learner {
public:
    Learner();

    // Opens the store (LearnedStore::open) and reads its model. Whatever the
    // outcome, model() stays usable: untrained when nothing could be read.
    LearnedOpen open(const std::string& path, LearnedAccess access, std::string* reason = nullptr);
    bool isOpen() const { return store_.isOpen(); }
    bool writable() const { return isOpen() && access_ == LearnedAccess::ReadWrite; }

    std::shared_ptr<const LearnedModel> model() const { return model_; }

    // Teaches the messages in one transaction (LearnedStore::teach) and reads
    // the model again. A summary without a header text is skipped. Fails,
    // nothing taught, unless the store is open for writing.
    TeachOutcome teach(std::span<const MessageSummary* const> summaries, Teaching teaching,
                       std::time_t now);
    TeachOutcome teach(std::span<const Lesson> lessons, Teaching teaching, std::time_t now);

private:
    LearnedStore store_;
    LearnedAccess access_ = LearnedAccess::ReadOnly;
    std::shared_ptr<LearnedModel> model_;
};

}  // namespace postvane
