/*
 * Turns an operation's events into display text. showProgress picks a table entry by state and
 * passes it through formatProgressLine, which fills in the conversions itself and bounds the
 * length; askToCancel links the display's answer to the run's cancel flag. Nothing is kept between
 * calls.
 */
#include "core/session/operation_display.h"

#include "core/text/text_table.h"

namespace postvane {

std::string formatProgressLine(std::string_view format, std::string_view text, long number) {
    std::string line;
    bool textUsed = false;
    bool numberUsed = false;
    for (std::size_t i = 0; i < format.size() && line.size() < kMaxProgressLineLength; ++i) {
        // A '%' that ends the format has nothing after it to convert and is copied as it stands.
        if (format[i] != '%' || i + 1 == format.size()) {
            line += format[i];
            continue;
        }
        std::string_view rest = format.substr(i + 1);
        if (rest[0] == '%') {
            line += '%';
            i += 1;
        } else if (rest[0] == 's') {
            // A second %s is dropped: "%s/%s" with "a" gives "a/".
            if (!textUsed) line += text;
            textUsed = true;
            i += 1;
        } else if (rest[0] == 'd' || rest[0] == 'i' || rest[0] == 'u' || rest.starts_with("ld")) {
            if (!numberUsed) line += std::to_string(number);
            numberUsed = true;
            // The loop's own increment steps past the '%', so this counts only the letters after
            // it: 2 for "ld", 1 for "d".
            i += rest[0] == 'l' ? 2 : 1;
        } else {
            line += '%';
        }
    }
    // The loop tests the length only before each round, so one long text can overshoot the limit.
    if (line.size() > kMaxProgressLineLength) line.resize(kMaxProgressLineLength);
    return line;
}

bool askToCancel(OperationHost& host, RunContext& context) {
    if (!host.askYesNo(textEntry(Text::CancelQuestion), textEntry(Text::Title))) return false;
    context.setCancelRequested(true);
    return true;
}

void showProgress(OperationHost& host, const ProgressSink& sink) {
    host.progressEvent(sink.state, sink.text, sink.port);
    switch (sink.state) {
        case ProgressState::Resolving:
            host.setLine1(formatProgressLine(textEntry(Text::ResolvingFormat), sink.text));
            break;
        case ProgressState::Connecting:
            host.setLine1(formatProgressLine(textEntry(Text::Connecting)));
            break;
        case ProgressState::Connected:
            host.setLine1(
                formatProgressLine(textEntry(Text::ConnectedFormat), sink.text, sink.port));
            break;
        case ProgressState::Secured:
            host.setLine1(formatProgressLine(textEntry(Text::SecuredFormat), sink.text));
            break;
        case ProgressState::Sending:
            host.setLine1(formatProgressLine(textEntry(Text::Sending)));
            // Cut by hand because the command does not pass through formatProgressLine.
            host.setLine2(sink.text.substr(0, kMaxProgressLineLength));
            break;
        default:
            break;
    }
}

std::string connectionFailureMessage(Text entry, NetFailure failure) {
    std::string message = textEntry(entry);
    if (failure != NetFailure::None && failure != NetFailure::Cancelled) {
        message += "\n\n";
        message += netFailureText(failure);
    }
    return message;
}

}  // namespace postvane
