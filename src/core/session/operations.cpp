#include "core/session/operations.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/filters/filter_evaluation.h"
#include "core/headers/header_text.h"
#include "core/mail/pop3_client.h"
#include "core/mail/wait_control.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

// Lets the display take its events on every round of every network wait of
// an operation, as long as the operation runs: what keeps Cancel reachable
// while the client waits on the server. Waits outside an operation call no
// idle routine.
class BlockingHook {
public:
    explicit BlockingHook(OperationHost& host) {
        setIdleRoutine([&host] { host.processPendingEvents(); });
    }
    ~BlockingHook() { setIdleRoutine({}); }
    BlockingHook(const BlockingHook&) = delete;
    BlockingHook& operator=(const BlockingHook&) = delete;
};

// The frame every operation runs its worker in: the cancel flag cleared, the
// hook installed for the length of the run. Returns whether the user
// cancelled.
bool runFramed(OperationHost& host, OperationHost::Worker worker) {
    setCancelRequested(false);
    BlockingHook hook(host);
    return host.runOperation(std::move(worker), [&host] { return askToCancel(host); });
}

// A sink whose events go to the display's progress lines.
ProgressSink progressSinkFor(OperationHost& host) {
    ProgressSink sink;
    sink.notify = [&host](ProgressSink& event) { showProgress(host, event); };
    return sink;
}

std::int32_t clampToInt32(long value) {
    return static_cast<std::int32_t>(std::clamp<long>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void listWorker(OperationHost& host, ListParams& params) {
    host.setTitle(formatProgressLine(textEntry(Text::ListTitle)));
    ProgressSink sink = progressSinkFor(host);
    Pop3Client client;
    const Account& account = params.account;
    LoginResult login = client.connectAndLogin(account.host, account.userName, account.password,
                                               params.settings.useApop, sink);
    if (login != LoginResult::LoggedIn) {
        Text message =
            login == LoginResult::ConnectFailed ? Text::ConnectFailed : Text::LoginFailed;
        host.showInformation(connectionFailureMessage(message, client.lastFailure()),
                             textEntry(Text::Title));
        return;
    }
    std::vector<char> buffer(kTopBufferSize);
    std::optional<Pop3Client::MailboxStatus> status = client.stat(sink);
    if (!status) return;  // the client closes its socket without QUIT
    params.messageCount = status->messageCount;
    const long last = std::min<long>(status->messageCount, params.settings.maxMessages);
    for (long number = 1; number <= last && host.stillRunning(); ++number) {
        // Nothing is fetched that the list could not keep.
        if (params.messages.itemCount() >= kMaxListItems) {
            params.listFull = true;
            break;
        }
        host.processPendingEvents();
        std::optional<long> size = client.list(number, sink);
        if (!size) return;
        std::optional<std::string_view> header = client.top(number, 0, buffer, sink);
        if (!header) return;
        std::unique_ptr<MessageSummary> summary = createMessageSummary(*header);
        summary->accountId = static_cast<std::uint16_t>(account.id);
        summary->number = clampToInt32(number);
        summary->size = clampToInt32(*size);
        summary->mark = DeletionMark::Unmarked;
        evaluateFilters(*summary, params.filters);
        // A full list keeps the summary with us; it is released here and
        // the listing ends with what the list holds.
        if (params.messages.append(std::move(summary)) < 0) {
            params.listFull = true;
            break;
        }
    }
    params.socket = client.release();
}

void deleteWorker(OperationHost& host, DeleteParams& params) {
    host.setTitle(formatProgressLine(textEntry(Text::DeleteTitle)));
    ProgressSink sink = progressSinkFor(host);
    Pop3Client client(params.socket);
    MessageList& messages = params.messages;
    int index = 0;
    while (index < messages.itemCount() && host.stillRunning()) {
        host.processPendingEvents();
        MessageSummary* summary = messages.itemAt(index);
        if (summary != nullptr && summary->mark == DeletionMark::MarkedForDeletion &&
            client.dele(summary->number, sink)) {
            summary->mark = DeletionMark::DeletedOnServer;
            messages.removeAt(index);  // released here; the next one moves to `index`
        } else {
            ++index;
        }
    }
    client.release();  // the caller keeps the connection
}

void quitWorker(OperationHost& host, QuitParams& params) {
    host.setTitle(formatProgressLine(textEntry(Text::QuitTitle)));
    ProgressSink sink = progressSinkFor(host);
    Pop3Client client(std::exchange(params.socket, kInvalidSocket));
    params.accepted = client.quit(sink);
    client.close();
}

void retrieveWorker(OperationHost& host, RetrieveParams& params) {
    host.setTitle(formatProgressLine(textEntry(Text::RetrieveTitle)));
    ProgressSink sink = progressSinkFor(host);
    Pop3Client client(params.socket);
    std::vector<char> buffer(kTopBufferSize);
    std::optional<std::string_view> block =
        client.top(params.summary.number, params.settings.displayLines, buffer, sink);
    if (block) {
        std::optional<std::size_t> body = findHeaderBodySeparator(*block);
        params.summary.bodyPreview = body ? std::string(block->substr(*body)) : std::string();
    }
    client.release();
}

}  // namespace

std::string formatProgressLine(std::string_view format, std::string_view text, long number) {
    std::string line;
    bool textUsed = false;
    bool numberUsed = false;
    for (std::size_t i = 0; i < format.size() && line.size() < kMaxProgressLineLength; ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            line += format[i];
            continue;
        }
        std::string_view rest = format.substr(i + 1);
        if (rest[0] == '%') {
            line += '%';
            i += 1;
        } else if (rest[0] == 's') {
            if (!textUsed) line += text;
            textUsed = true;
            i += 1;
        } else if (rest[0] == 'd' || rest[0] == 'i' || rest[0] == 'u' || rest.starts_with("ld")) {
            if (!numberUsed) line += std::to_string(number);
            numberUsed = true;
            i += rest[0] == 'l' ? 2 : 1;
        } else {
            line += '%';
        }
    }
    if (line.size() > kMaxProgressLineLength) line.resize(kMaxProgressLineLength);
    return line;
}

bool askToCancel(OperationHost& host) {
    if (!host.askYesNo(textEntry(Text::CancelQuestion), textEntry(Text::Title))) return false;
    setCancelRequested(true);
    return true;
}

void showProgress(OperationHost& host, const ProgressSink& sink) {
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

SocketHandle listOperation(OperationHost& host, const Account& account, MessageList& messages,
                           const Settings& settings, const FilterSet& filters) {
    return listMailbox(host, account, messages, settings, filters).socket;
}

ListOutcome listMailbox(OperationHost& host, const Account& account, MessageList& messages,
                        const Settings& settings, const FilterSet& filters) {
    ListParams params{account, messages, settings, filters};
    bool cancelled = runFramed(host, [&] { listWorker(host, params); });
    if (cancelled) closeSocket(params.socket);
    return {params.socket, params.messageCount, params.listFull && !cancelled};
}

bool deleteOperation(OperationHost& host, SocketHandle socket, MessageList& messages) {
    DeleteParams params{socket, messages};
    return runFramed(host, [&] { deleteWorker(host, params); });
}

bool quitOperation(OperationHost& host, SocketHandle& socket) {
    QuitParams params{std::exchange(socket, kInvalidSocket)};
    bool cancelled = runFramed(host, [&] { quitWorker(host, params); });
    closeSocket(params.socket);  // still open only when the worker never ran
    return params.accepted && !cancelled;
}

bool retrieveOperation(OperationHost& host, SocketHandle socket, MessageSummary& summary,
                       const Settings& settings) {
    if (summary.bodyPreview) return false;
    RetrieveParams params{socket, summary, settings};
    return runFramed(host, [&] { retrieveWorker(host, params); });
}

}  // namespace postvane
