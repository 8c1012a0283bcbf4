#pragma once

#include <string>
#include <string_view>

#include "core/headers/message_summary.h"

namespace postvane {

// The reason as one line of text for a person (the Why column, the tool tip,
// --explain, the deletion log): "friendly domain example.org", "banned domain
// spam.biz", "rule Subject includes \"WIN\"" (with " (decoded text)" when
// the rule matched only the decoded text), "larger than 500 KB", "smaller
// than 2048 bytes, not judged by rule ...", "by hand", "by sender", "learned
// 97: subject \"free\", from domain spam.biz, ..."; empty when
// there is no reason. A domain that is empty reads "(no domain)". The rule's
// text and the domain keep their bytes, except that every control byte (C0,
// DEL) becomes '?', so that the text is always a single line.
std::string reasonText(const MarkReason& reason);

// reasonText of the summary's reason, followed by the own text HeaderTooLong
// ("header too long", after
// "; " when there is a reason) when its header was cut (headerCut): the mark
// was judged on the part of the header that fitted.
std::string reasonText(const MessageSummary& summary);

}  // namespace postvane
