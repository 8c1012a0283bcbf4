#include "cli/terminal_host.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/mail/progress_sink.h"
#include "core/session/operations.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

std::string sendingText() {
    return formatProgressLine(textEntry(Text::Sending));
}

// The lines the terminal prints for the events an operation reports, as the
// operations hand them over (showProgress).
TEST(TerminalHost, EachEventIsOneLineAndACommandSentFollowsTheSendingText) {
    std::ostringstream progress;
    TerminalHost host(&progress);
    ProgressSink sink;
    sink.notify = [&host](ProgressSink& event) { showProgress(host, event); };
    notifyProgress(sink, ProgressState::Resolving, "pop.example.org");
    notifyProgress(sink, ProgressState::Connecting);
    notifyProgress(sink, ProgressState::Connected, "127.0.0.1", 110);
    notifyProgress(sink, ProgressState::Sending, "USER bob\r\n");
    notifyProgress(sink, ProgressState::Sending, "PASS xxxx");
    notifyProgress(sink, ProgressState::Secured, "TLSv1.3, TLS_AES_256_GCM_SHA384");
    EXPECT_EQ(
        progress.str(),
        formatProgressLine(textEntry(Text::ResolvingFormat), "pop.example.org") + "\n" +
            formatProgressLine(textEntry(Text::Connecting)) + "\n" +
            formatProgressLine(textEntry(Text::ConnectedFormat), "127.0.0.1", 110) + "\n" +
            sendingText() + " USER bob\n" + sendingText() + " PASS xxxx\n" +
            formatProgressLine(textEntry(Text::SecuredFormat), "TLSv1.3, TLS_AES_256_GCM_SHA384") +
            "\n");
}

// A line that happens to read like the sending text, without a Sending
// event, is a line like any other: what was sent is known from the event.
TEST(TerminalHost, ALineThatReadsLikeTheSendingTextIsShownWithoutASendingEvent) {
    std::ostringstream progress;
    TerminalHost host(&progress);
    host.setLine1(sendingText());
    host.setLine2("second line\r\n");
    EXPECT_EQ(progress.str(), sendingText() + "\nsecond line\n");
}

}  // namespace
}  // namespace postvane
