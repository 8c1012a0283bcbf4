/*
 * Logs in to one account's server and brings back a single message, as a filtered header summary
 * or as a body preview. fetchOperation runs fetchWorker inside runFramed and then settles what a
 * Cancel does to the result. Both work on one FetchOutcome: the worker sets the result a failure
 * would have before it sends the commands, and returns early when one fails. The client and the
 * summary move into the outcome only at the very end, so an early return destroys them.
 */
#include "core/session/fetch_operation.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/filters/filter_evaluation.h"
#include "core/headers/header_text.h"
#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

// The summary of a preview: the text after the header/body separator.
std::unique_ptr<MessageSummary> previewSummary(std::string_view block) {
    auto summary = std::make_unique<MessageSummary>();
    const std::optional<std::size_t> body = findHeaderBodySeparator(block);
    summary->bodyPreview = body ? std::string(block.substr(*body)) : std::string();
    return summary;
}

void fetchWorker(OperationHost& host, NetContext& context, const Account& account, long number,
                 MessagePart part, const Settings& settings, const FilterSet& filters,
                 FetchOutcome& outcome) {
    host.setTitle(formatProgressLine(textEntry(Text::RetrieveTitle)));
    ProgressSink sink = progressSinkFor(host);
    // Owned by this function until the last step; each early return closes the connection by
    // destroying it.
    Pop3Client client(context);
    if (!logInOrRecordFailure(client, account, settings, sink, outcome)) {
        return;
    }
    // A failing command below ends the fetch; the client then closes its
    // connection without QUIT.
    outcome.result = FetchResult::ServerFailed;
    const CommandValue<Pop3Client::MailboxStatus> status = client.stat(sink);
    if (!status.value) {
        outcome.failure = status.failure;
        return;
    }
    outcome.messageCount = status.value->messageCount;
    // Message numbers start at 1, so with a count of 5 the numbers 1 to 5 pass, while 0 and 6 end
    // here before LIST or TOP is sent.
    if (number < 1 || number > outcome.messageCount) {
        outcome.result = FetchResult::NoSuchMessage;
        return;
    }
    // Checked between commands so that a stopped operation sends nothing further. The result is
    // still ServerFailed here; fetchOperation turns it into Cancelled when runFramed reports a
    // Cancel.
    if (!host.stillRunning()) return;
    const CommandValue<long> size = client.list(number, sink);
    if (!size.value) {
        outcome.failure = size.failure;
        return;
    }
    if (!host.stillRunning()) return;
    const bool headers = part == MessagePart::Headers;
    // From here on a failure concerns the preview's TOP, so the result assumed on an early return
    // changes with it.
    if (!headers) outcome.result = FetchResult::PreviewFailed;
    std::vector<char> buffer(kTopBufferSize);
    const CommandValue<TopBlock> block =
        client.top(number, headers ? 0 : settings.displayLines, buffer, sink);
    // The server's bytes are printed as they came: a block cut short is not
    // them.
    if (!block.value || block.value->cut) {
        // A cut block arrives without a failure of its own, so it is given ReplyTooLong.
        outcome.failure = block.value ? NetFailure::ReplyTooLong : block.failure;
        return;
    }
    const std::string_view text = block.value->text;
    std::unique_ptr<MessageSummary> summary =
        headers ? createMessageSummary(text, context.clock()) : previewSummary(text);
    // Splits at the same offset as previewSummary, so the header block and bodyPreview together
    // make up the whole reply.
    if (!headers) {
        const std::optional<std::size_t> body = findHeaderBodySeparator(text);
        outcome.previewHeaders = text.substr(0, body.value_or(text.size()));
    }
    summary->accountId = static_cast<std::uint16_t>(account.id);
    summary->number = clampToInt32(number);
    summary->size = clampToInt32(*size.value);
    summary->mark = DeletionMark::Unmarked;
    // Runs after the account, number, size and mark are filled in, so the filters get a complete
    // summary and their verdict is not overwritten by the Unmarked above.
    if (headers) evaluateFilters(*summary, filters);
    outcome.summary = std::move(summary);
    outcome.result = FetchResult::Fetched;
    outcome.client = std::move(client);
}

}  // namespace

FetchOutcome fetchOperation(OperationHost& host, NetContext& context, const Account& account,
                            long number, MessagePart part, const Settings& settings,
                            const FilterSet& filters) {
    FetchOutcome outcome;
    const bool cancelled = runFramed(host, context, [&] {
        fetchWorker(host, context, account, number, part, settings, filters, outcome);
    });
    // A Cancel can be reported even though the worker got as far as Fetched, so the client and
    // summary are discarded here whatever the result was.
    if (cancelled) {
        outcome.client.reset();
        outcome.summary.reset();
        // A failed connection or login was shown as such; anything later ends
        // as the Cancel.
        if (outcome.result != FetchResult::ConnectFailed &&
            outcome.result != FetchResult::LoginFailed &&
            outcome.result != FetchResult::SecretUnavailable) {
            outcome.result = FetchResult::Cancelled;
        }
    }
    return outcome;
}

}  // namespace postvane
