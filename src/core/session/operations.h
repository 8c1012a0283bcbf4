#pragma once

#include <string>
#include <string_view>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"
#include "core/headers/message_summary.h"
#include "core/mail/progress_sink.h"
#include "core/mail/socket_layer.h"
#include "core/mail/wait_control.h"
#include "core/session/operation_host.h"
#include "core/settings/accounts_file.h"
#include "core/text/text_entries.h"

namespace postvane {

// Entries of the text table the operations show.

// The parameter blocks of the four operations; the workers fill in the
// results.
struct ListParams {
    const Account& account;
    MessageList& messages;
    const Settings& settings;
    const FilterSet& filters;
    SocketHandle socket = kInvalidSocket;  // out: the logged-in socket
    long messageCount = 0;                 // out: the server's STAT count
    bool listFull = false;                 // out: stopped because the list was full
};
struct DeleteParams {
    SocketHandle socket;
    MessageList& messages;
};
struct QuitParams {
    SocketHandle socket;    // taken over by the worker, which closes it
    bool accepted = false;  // out: the server answered QUIT with "+OK"
};
struct RetrieveParams {
    SocketHandle socket;
    MessageSummary& summary;
    const Settings& settings;
};

// Replaces the conversions of `format` in order: %s by the next text, %d,
// %i, %ld and %u by the next number, %% by '%'. A conversion without an
// argument left becomes empty; any other '%' stays as it is. The result is
// cut to kMaxProgressLineLength bytes. Texts of the table are formatted here
// rather than by printf, so a damaged table cannot make us read arguments
// that were never passed.
std::string formatProgressLine(std::string_view format, std::string_view text = {},
                               long number = 0);

// The confirmCancel routine of every operation: asks the cancel question
// (entry 44, captioned with the title text) and on Yes sets cancelRequested
// and returns true; otherwise false, nothing changed.
bool askToCancel(OperationHost& host);

// The notify routine of the sink every worker passes down: Resolving,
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

// Connects to the account's server (its host text may end in ":port"), logs
// in, and appends one summary per message, 1 up to the smaller of the
// server's count and settings.maxMessages, each judged by `filters` before
// it is appended. Shows entry 125 when the connection cannot be made or
// secured (a Cancel while connecting included) and entry 126 when the login
// fails, each with the reason the client gives (connectionFailureMessage).
// A failing STAT, LIST or TOP (a header block that outgrows the 20000-byte
// buffer among them) ends it without a message, the socket closed without
// QUIT. Once the list holds kMaxListItems summaries the listing ends before
// the next LIST, with the connection kept (listMailbox tells the caller); a
// summary the list refuses all the same is released and ends it too.
// Returns the logged-in socket, or kInvalidSocket after a failure or a
// confirmed Cancel. Summaries appended before a failure stay in `messages`.
SocketHandle listOperation(OperationHost& host, const Account& account, MessageList& messages,
                           const Settings& settings, const FilterSet& filters);

// What listMailbox found besides the summaries.
struct ListOutcome {
    SocketHandle socket = kInvalidSocket;  // as listOperation returns it
    long messageCount = 0;                 // the server's count (0 when STAT was not answered)
    // The listing stopped at kMaxListItems because the list holds no more;
    // the messages after it were neither fetched nor judged.
    bool listFull = false;
};

// listOperation, with the server's count and whether the list's limit cut
// the listing short. The listing stops before it asks for a message the full
// list could not keep.
ListOutcome listMailbox(OperationHost& host, const Account& account, MessageList& messages,
                        const Settings& settings, const FilterSet& filters);

// Sends DELE for every summary marked for deletion and takes each one the
// server accepted out of `messages` (released); a refused DELE leaves its
// summary marked and listed. The server removes the messages only at QUIT.
// Returns true when the user cancelled (the caller then drops the
// connection without QUIT). The socket stays open.
bool deleteOperation(OperationHost& host, SocketHandle socket, MessageList& messages);

// Sends QUIT and closes the socket, exactly once whatever happens (a Cancel
// included); `socket` is kInvalidSocket afterwards. Returns true when the
// server answered "+OK": only then has it carried out the deletions. A
// refusal, a broken connection or a Cancel gives false.
bool quitOperation(OperationHost& host, SocketHandle& socket);

// Fetches the message's header and first settings.displayLines body lines
// with TOP and keeps the text after the header/body separator (the data
// block's terminating dot line included; an empty text when there is no blank
// line) as the summary's bodyPreview. A summary that already has its preview
// is left alone: nothing is shown or sent and the result is false. A refused
// TOP leaves bodyPreview unset. Returns true when the user cancelled. The
// socket stays open.
bool retrieveOperation(OperationHost& host, SocketHandle socket, MessageSummary& summary,
                       const Settings& settings);

}  // namespace postvane
