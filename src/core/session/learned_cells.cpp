#include "core/session/learned_cells.h"

#include "core/filters/filter_evaluation.h"
#include "core/filters/reason_text.h"

namespace postvane {

std::string learnedScoreCellText(const MessageSummary& summary) {
    return summary.learned ? std::to_string(summary.learned->score) : std::string();
}

std::string learnedScoreText(const MessageSummary& summary) {
    if (!summary.learned) return {};
    // Worded by the reason's own text, so that the two never read apart.
    return reasonText(learnedReason(*summary.learned));
}

}  // namespace postvane
