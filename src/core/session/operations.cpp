#include "core/session/operations.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/filters/filter_evaluation.h"
#include "core/headers/header_text.h"
#include "core/mail/pop3_client.h"
#include "core/session/operation_frame.h"
#include "core/session/removal_texts.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

constexpr std::string_view kUidlCapability = "UIDL";

// Room for the answer to UIDL: its status line (as much as a TOP's) and the
// ids of `count` messages at the longest line each, no more than the list
// can hold; a mailbox with more gets the ids that fit (UidlProblem::Cut).
std::size_t uidlBufferSize(long count) {
    const auto lines = static_cast<std::size_t>(std::clamp<long>(count, 0, kMaxListItems));
    return kTopBufferSize + lines * kMaxUidlLineLength;
}

// Whether the listing asks UIDL: only a server that says it knows it is
// asked, so that one that does not is spoken to as it always was.
bool asksUniqueIds(const Pop3Client& client, long last) {
    return last > 0 && client.capabilities().has(kUidlCapability);
}

// Queues UIDL when the listing asks it, then LIST n and TOP n 0 for every
// message the listing will fetch (no more than the list can keep), and says
// so.
void queueListing(Pop3Client& client, ProgressSink& sink, long last, int listed) {
    const long fetched = std::min<long>(last, kMaxListItems - listed);
    if (fetched <= 0) return;
    if (asksUniqueIds(client, last)) client.queueUidl();
    for (long number = 1; number <= fetched; ++number) {
        client.queueList(number);
        client.queueTop(number, 0);
    }
    notifyProgress(sink, ProgressState::Pipelining,
                   ownText(OwnText::PipelinedListing,
                           {std::to_string(fetched), std::to_string(kMaxCommandsInFlight)}));
}

// Queues DELE for every message marked for deletion, in the list's order.
void queueDeletions(Pop3Client& client, ProgressSink& sink, MessageList& messages) {
    long queued = 0;
    for (int index = 0; index < messages.itemCount(); ++index) {
        const MessageSummary* summary = messages.itemAt(index);
        if (summary == nullptr || summary->mark != DeletionMark::MarkedForDeletion) continue;
        client.queueDele(summary->number);
        ++queued;
    }
    if (queued == 0) return;
    notifyProgress(sink, ProgressState::Pipelining,
                   ownText(OwnText::PipelinedDeletions,
                           {std::to_string(queued), std::to_string(kMaxCommandsInFlight)}));
}

// Lists 1 up to the smaller of the server's count and settings.maxMessages
// on the logged-in `client`, as listOperation says. On a failing command the
// outcome is ServerFailed, with its failure; otherwise Listed.
// Reads the answer to UIDL into `ids`. False, with the connection's
// failure in `failure`, when the connection failed: a refusal or a bad list
// fails nothing.
bool readUniqueIds(Pop3Client& client, ProgressSink& sink, long count, ServerIds& ids,
                   NetFailure& failure) {
    std::vector<char> buffer(uidlBufferSize(count));
    const CommandValue<TopBlock> block = client.uidl(buffer, sink);
    if (!block.value) {
        failure = block.failure;
        ids.answer = UidlAnswer::Refused;
        return block.failure == NetFailure::None;
    }
    ids.answer = UidlAnswer::Listed;
    ids.ids = parseUniqueIds(block.value->text, block.value->cut);
    return true;
}

void listMessages(OperationHost& host, Pop3Client& client, const Account& account,
                  MessageList& messages, const Settings& settings, const FilterSet& filters,
                  ProgressSink& sink, ListOutcome& outcome) {
    outcome.serverIds = ServerIds();
    outcome.result = ListResult::ServerFailed;
    std::vector<char> buffer(kTopBufferSize);
    const CommandValue<Pop3Client::MailboxStatus> status = client.stat(sink);
    if (!status.value) {
        outcome.failure = status.failure;
        return;
    }
    outcome.messageCount = status.value->messageCount;
    const long last = std::min<long>(status.value->messageCount, settings.maxMessages);
    if (pipelinesCommands(client)) queueListing(client, sink, last, messages.itemCount());
    if (asksUniqueIds(client, last) && !readUniqueIds(client, sink, status.value->messageCount,
                                                      outcome.serverIds, outcome.failure)) {
        return;
    }
    for (long number = 1; number <= last && host.stillRunning(); ++number) {
        // Nothing is fetched that the list could not keep.
        if (messages.itemCount() >= kMaxListItems) {
            outcome.listFull = true;
            break;
        }
        host.processPendingEvents();
        const CommandValue<long> size = client.list(number, sink);
        if (!size.value) {
            outcome.failure = size.failure;
            return;
        }
        const CommandValue<TopBlock> header = client.top(number, 0, buffer, sink);
        if (!header.value) {
            outcome.failure = header.failure;
            return;
        }
        // A header that outgrew the buffer is shown and judged by what
        // fitted, and says so.
        std::unique_ptr<MessageSummary> summary =
            createMessageSummary(header.value->text, client.context().clock());
        summary->headerCut = header.value->cut;
        summary->accountId = static_cast<std::uint16_t>(account.id);
        summary->number = clampToInt32(number);
        summary->size = clampToInt32(*size.value);
        summary->mark = DeletionMark::Unmarked;
        evaluateFilters(*summary, filters);
        // A full list keeps the summary with us; it is released here and
        // the listing ends with what the list holds.
        if (messages.append(std::move(summary)) < 0) {
            outcome.listFull = true;
            break;
        }
    }
    // A listing that stopped early leaves replies on the way; they are read
    // so that the connection is in step for what comes next.
    if (client.queuedCommands() > 0 && host.stillRunning()) {
        const NetFailure discarded = client.discardQueued();
        if (discarded != NetFailure::None) {
            outcome.failure = discarded;
            return;
        }
    }
    outcome.result = ListResult::Listed;
}

void listWorker(OperationHost& host, NetContext& context, const Account& account,
                MessageList& messages, const Settings& settings, const FilterSet& filters,
                ListOutcome& outcome) {
    host.setTitle(formatProgressLine(textEntry(Text::ListTitle)));
    ProgressSink sink = progressSinkFor(host);
    Pop3Client client(context);
    if (!logInOrRecordFailure(client, account, settings, sink, outcome)) {
        return;
    }
    // A failing command ends the listing; the client then closes its
    // connection without QUIT.
    listMessages(host, client, account, messages, settings, filters, sink, outcome);
    if (outcome.result == ListResult::Listed) outcome.client = std::move(client);
}

void deleteWorker(OperationHost& host, Pop3Client& client, MessageList& messages,
                  const DeletionAccepted& accepted, OperationOutcome& outcome) {
    host.setTitle(formatProgressLine(textEntry(Text::DeleteTitle)));
    ProgressSink sink = progressSinkFor(host);
    if (pipelinesCommands(client)) queueDeletions(client, sink, messages);
    int index = 0;
    while (index < messages.itemCount() && host.stillRunning()) {
        host.processPendingEvents();
        MessageSummary* summary = messages.itemAt(index);
        if (summary == nullptr || summary->mark != DeletionMark::MarkedForDeletion) {
            ++index;
            continue;
        }
        const CommandOutcome dele = client.dele(summary->number, sink);
        if (dele.failure != NetFailure::None) {
            // The client has dropped the connection: a late reply must not
            // be booked to the next message, and without QUIT the server
            // deletes none of them.
            outcome.failure = dele.failure;
            return;
        }
        if (dele.accepted) {
            if (accepted) accepted(*summary);
            summary->mark = DeletionMark::DeletedOnServer;
            messages.removeAt(index);  // released here; the next one moves to `index`
        } else {
            ++index;
        }
    }
}

void undoWorker(OperationHost& host, Pop3Client& client, const Account& account,
                MessageList& messages, const Settings& settings, const FilterSet& filters,
                UndoOutcome& outcome) {
    host.setTitle(ownText(OwnText::UndoTitle));
    ProgressSink sink = progressSinkFor(host);
    const CommandOutcome reset = client.rset(sink);
    outcome.failure = reset.failure;
    if (!reset.accepted) {
        outcome.result =
            reset.failure == NetFailure::None ? UndoResult::Refused : UndoResult::ConnectionFailed;
        return;
    }
    // The server's numbers are those of the first listing again, and the
    // restored messages are among them: the list starts over.
    outcome.result = UndoResult::ListFailed;
    host.setTitle(formatProgressLine(textEntry(Text::ListTitle)));
    messages.clearList();
    ListOutcome listing;
    listMessages(host, client, account, messages, settings, filters, sink, listing);
    outcome.failure = listing.failure;
    outcome.messageCount = listing.messageCount;
    outcome.listFull = listing.listFull;
    outcome.serverIds = std::move(listing.serverIds);
    if (listing.result == ListResult::Listed) outcome.result = UndoResult::Restored;
}

void quitWorker(OperationHost& host, Pop3Client& client, QuitOutcome& outcome) {
    host.setTitle(formatProgressLine(textEntry(Text::QuitTitle)));
    ProgressSink sink = progressSinkFor(host);
    const CommandOutcome quit = client.quit(sink);
    outcome.accepted = quit.accepted;
    outcome.failure = quit.failure;
    client.close();
}

void retrieveWorker(OperationHost& host, Pop3Client& client, MessageSummary& summary,
                    const Settings& settings, OperationOutcome& outcome) {
    host.setTitle(formatProgressLine(textEntry(Text::RetrieveTitle)));
    ProgressSink sink = progressSinkFor(host);
    std::vector<char> buffer(kTopBufferSize);
    const CommandValue<TopBlock> block =
        client.top(summary.number, settings.displayLines, buffer, sink);
    outcome.failure = block.failure;
    // The preview is the lines after the header: a block cut short has none
    // to trust. The connection stays in step all the same.
    if (block.value && block.value->cut) outcome.failure = NetFailure::ReplyTooLong;
    if (block.value && !block.value->cut) {
        const std::string_view text = block.value->text;
        std::optional<std::size_t> body = findHeaderBodySeparator(text);
        summary.bodyPreview = body ? std::string(text.substr(*body)) : std::string();
    }
}

}  // namespace

ListOutcome listOperation(OperationHost& host, NetContext& context, const Account& account,
                          MessageList& messages, const Settings& settings,
                          const FilterSet& filters) {
    ListOutcome outcome;
    const bool cancelled = runFramed(host, context, [&] {
        listWorker(host, context, account, messages, settings, filters, outcome);
    });
    if (cancelled) {
        outcome.client.reset();
        outcome.listFull = false;
        // A failed connection or login was shown as such; anything later ends
        // as the Cancel.
        const bool reached =
            outcome.result == ListResult::Listed || outcome.result == ListResult::ServerFailed;
        if (reached) outcome.result = ListResult::Cancelled;
    }
    return outcome;
}

OperationOutcome deleteOperation(OperationHost& host, Pop3Client& client, MessageList& messages,
                                 const DeletionAccepted& accepted) {
    OperationOutcome outcome;
    outcome.cancelled = runFramed(host, client.context(),
                                  [&] { deleteWorker(host, client, messages, accepted, outcome); });
    return outcome;
}

UndoOutcome undoRemovalsOperation(OperationHost& host, Pop3Client& client, const Account& account,
                                  MessageList& messages, const Settings& settings,
                                  const FilterSet& filters) {
    UndoOutcome outcome;
    const bool cancelled = runFramed(host, client.context(), [&] {
        undoWorker(host, client, account, messages, settings, filters, outcome);
    });
    if (cancelled) {
        outcome.result = UndoResult::Cancelled;
        outcome.listFull = false;
    }
    return outcome;
}

QuitOutcome quitOperation(OperationHost& host, Pop3Client client) {
    QuitOutcome outcome;
    const bool cancelled =
        runFramed(host, client.context(), [&] { quitWorker(host, client, outcome); });
    if (cancelled) outcome.accepted = false;
    return outcome;  // a client the worker never saw closes here
}

OperationOutcome retrieveOperation(OperationHost& host, Pop3Client& client, MessageSummary& summary,
                                   const Settings& settings) {
    if (summary.bodyPreview) return {};
    OperationOutcome outcome;
    outcome.cancelled = runFramed(
        host, client.context(), [&] { retrieveWorker(host, client, summary, settings, outcome); });
    return outcome;
}

}  // namespace postvane
