#pragma once

#include <string>

#include "core/headers/message_summary.h"

namespace postvane {

// The Score column's cell: the learned score, 0 to 100, as a number; empty
// while the message has none (no trained model, no header text).
std::string learnedScoreCellText(const MessageSummary& summary);

// The learned score in words, as the Why column says it when the score
// decided the mark ("learned 97: subject \"free\", from domain spam.biz"),
// whether it decided or not; empty while the message has none.
std::string learnedScoreText(const MessageSummary& summary);

}  // namespace postvane
