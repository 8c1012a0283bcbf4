#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"
#include "core/headers/message_summary.h"
#include "core/mail/net_context.h"
#include "core/mail/net_failure.h"
#include "core/mail/pop3_client.h"
#include "core/mail/progress_sink.h"
#include "core/session/new_messages.h"
#include "core/session/operation_display.h"
#include "core/session/operation_host.h"
#include "core/settings/accounts_file.h"
#include "core/settings/secret_source.h"

namespace postvane {

// What a front end shows after a listing beside the messages, worked out
// once by MailSession for a listing and for a listing after an undo.
struct ListingEnd {
    // How many messages the listing would have held but for kMaxListItems:
    // the smaller of the server's count and settings.maxMessages, less the
    // list's limit (0 unless the list was full).
    long unlisted = 0;
    // The listing worked and found no message: the session has ended the
    // connection with QUIT already, and the front end says "no messages".
    bool emptyMailbox = false;
    // What was new in it, and whether it could tell.
    News news;
};

// How a listing ended.
enum class ListResult {
    Listed,         // logged in and listed; the connection is kept
    ConnectFailed,  // the server could not be reached or the connection secured
    LoginFailed,    // the greeting or the login was refused, or broke
    ServerFailed,   // STAT, LIST or TOP failed after the login
    Cancelled,      // the user confirmed a Cancel
    // The account's password could not be had, or it or the user name
    // cannot be sent; nothing was connected.
    SecretUnavailable,
};

// What listOperation did: the logged-in client when the listing ended with
// Listed, the outcome, and the connection's failure (None when the server
// itself refused, or for Listed).
struct ListOutcome {
    std::optional<Pop3Client> client;
    ListResult result = ListResult::ConnectFailed;
    NetFailure failure = NetFailure::None;
    long messageCount = 0;  // the server's count (0 when STAT was not answered)
    // For LoginFailed: why the server refused, as LoginOutcome has it.
    LoginRefusal refusal = LoginRefusal::Credentials;
    std::string serverReason;
    // The listing stopped at kMaxListItems because the list holds no more;
    // the messages after it were neither fetched nor judged.
    bool listFull = false;
    // The messages' unique ids, asked with UIDL when the server's CAPA
    // lists it.
    ServerIds serverIds;
    // What MailSession adds to a listing (ListingEnd).
    ListingEnd end;
    // For SecretUnavailable: why (it never holds the secret).
    std::string secretFailure;
    // For SecretUnavailable: the secret or the user name was had but cannot
    // be sent (ObtainedSecret::unsendable).
    bool secretUnsendable = false;
    // For SecretUnavailable: the provider refused the account's stored
    // sign-in (ObtainedSecret::signInAgain).
    bool signInAgain = false;
};

// Runs under `context` (its waits, its cancel flag, its clock for an
// unreadable date), as the client it leaves does.
// First obtains the account's password from where its `secret` says; a
// failure ends it as SecretUnavailable before any connection is made.
// Connects to the account's server (its host text may end in ":port"), logs
// in, and appends one summary per message, 1 up to the smaller of the
// server's count and settings.maxMessages, each judged by `filters` before
// it is appended. When the server's CAPA lists UIDL (and it has messages),
// one UIDL before the first LIST asks every message's id (serverIds); a
// refused, cut or malformed answer is told there and fails nothing. Ends as ConnectFailed when the
// connection cannot be made or secured (a Cancel while connecting included) and as LoginFailed when
// the login fails, with the reason the client gives; nothing is shown
// (signInFailureText words it for the window). A header block that outgrows the 20000-byte
// buffer is summarised and judged by the part that fits, its summary marked
// headerCut, and the listing goes on. A failing STAT, LIST or TOP ends it
// without a message (ServerFailed), the connection closed without QUIT
// (as the client drops it at any failure of the connection). Once the list holds
// kMaxListItems summaries the listing ends before the next LIST, with the
// connection kept (Listed, listFull); a summary the list refuses all the
// same is released and ends it too. A confirmed Cancel closes the connection
// (Cancelled, unless the connection or login had failed already). Summaries
// appended before a failure stay in `messages`.
ListOutcome listOperation(OperationHost& host, NetContext& context, const Account& account,
                          MessageList& messages, const Settings& settings,
                          const FilterSet& filters);

// What deleteOperation and retrieveOperation did: whether the user
// cancelled, and the connection's last failure (None when every command got
// an answer).
struct OperationOutcome {
    bool cancelled = false;
    NetFailure failure = NetFailure::None;
};

// What quitOperation did: `accepted` when the server answered "+OK" and the
// user did not cancel (only then has the server carried out the deletions),
// and QUIT's failure at the connection's level.
struct QuitOutcome {
    bool accepted = false;
    NetFailure failure = NetFailure::None;
};

// Told of each summary whose DELE the server accepted, while it is still
// listed (just before it is released).
using DeletionAccepted = std::function<void(const MessageSummary& summary)>;

// Sends DELE for every summary marked for deletion and takes each one the
// server accepted out of `messages` (released), after telling `accepted`
// (when given) of it; a refused DELE leaves its summary marked and listed.
// The server removes the messages only at QUIT. The first failure of the
// connection (`failure`) ends the deletion: no DELE follows it, and the
// client has dropped the connection, so that no late reply is taken for
// another message's and the server, without QUIT, deletes none of them.
// When the user cancelled the caller drops the connection without QUIT.
// Otherwise the connection stays open.
OperationOutcome deleteOperation(OperationHost& host, Pop3Client& client, MessageList& messages,
                                 const DeletionAccepted& accepted = {});

// How an undo of the removals ended.
enum class UndoResult {
    Restored,          // RSET accepted and the mailbox listed again
    Refused,           // the server answered RSET with -ERR
    ConnectionFailed,  // RSET got no answer: the connection broke or timed out
    ListFailed,        // RSET accepted, then STAT, LIST or TOP failed
    Cancelled,         // the user confirmed a Cancel
};

// What undoRemovalsOperation did; `failure` is the connection's (None when
// the server itself refused). messageCount and listFull as in ListOutcome.
struct UndoOutcome {
    UndoResult result = UndoResult::Refused;
    NetFailure failure = NetFailure::None;
    long messageCount = 0;
    bool listFull = false;
    ServerIds serverIds;
    ListingEnd end;
};

// Sends RSET on the logged-in `client`, which makes the server forget every
// DELE of this connection, and on "+OK" lists the mailbox again as
// listOperation does (the list is cleared first, the filters judge every
// summary afresh). Only Restored leaves the connection usable; after any
// other result the caller drops it without QUIT, which makes the server
// discard the removals as well. On Refused and ConnectionFailed `messages` is
// left as it was.
UndoOutcome undoRemovalsOperation(OperationHost& host, Pop3Client& client, const Account& account,
                                  MessageList& messages, const Settings& settings,
                                  const FilterSet& filters);

// Sends QUIT and closes the connection, exactly once whatever happens (a
// Cancel included): the client is gone afterwards. A refusal, a broken
// connection or a Cancel is not accepted.
QuitOutcome quitOperation(OperationHost& host, Pop3Client client);

// Fetches the message's header and first settings.displayLines body lines
// with TOP and keeps the text after the header/body separator (the data
// block's terminating dot line included; an empty text when there is no blank
// line) as the summary's bodyPreview. A summary that already has its preview
// is left alone: nothing is shown or sent, and the outcome is not cancelled.
// A refused TOP leaves bodyPreview unset; `failure` is TOP's, ReplyTooLong
// for a block that outgrew the buffer (its rest read and dropped, the
// connection still in step). The connection stays open unless it failed.
OperationOutcome retrieveOperation(OperationHost& host, Pop3Client& client, MessageSummary& summary,
                                   const Settings& settings);

}  // namespace postvane
