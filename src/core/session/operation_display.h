#pragma once

#include <string>
#include <string_view>

#include "core/mail/net_failure.h"
#include "core/mail/progress_sink.h"
#include "core/run/run_context.h"
#include "core/session/operation_host.h"
#include "core/text/text_entries.h"

namespace postvane {

// What a server operation shows on its display: the progress lines, the
// cancel question and the text of a failed connection's box.

// Replaces the conversions of `format` in order: %s by the next text, %d,
// %i, %ld and %u by the next number, %% by '%'. A conversion without an
// argument left becomes empty; any other '%' stays as it is. The result is
// cut to kMaxProgressLineLength bytes. Texts of the table are formatted here
// rather than by printf, so a damaged table cannot make us read arguments
// that were never passed.
std::string formatProgressLine(std::string_view format, std::string_view text = {},
                               long number = 0);

// The confirmCancel routine of every operation: asks the cancel question
// (entry 44, captioned with the title text) and on Yes sets the cancel flag
// of `context` (the run the operation waits in) and returns true; otherwise
// false, nothing changed.
bool askToCancel(OperationHost& host, RunContext& context);

// The notify routine of the sink every worker passes down: it hands the
// event to host.progressEvent, then sets the lines: Resolving,
// Connecting, Connected and Secured set the first line (entries 128, 129,
// 130, 132); Sending sets the first line to entry 131 and the second to the
// command (masked as "PASS xxxx" by the client). Other events show nothing,
// and the second line keeps the last command sent.
void showProgress(OperationHost& host, const ProgressSink& sink);

// The text of the box that reports a failed connection or login: the text of
// table entry `entry` and, when `failure` tells the user something (anything
// but None and Cancelled), a blank line and netFailureText(failure). Without
// a reason it is the entry's text exactly.
std::string connectionFailureMessage(Text entry, NetFailure failure);

}  // namespace postvane
