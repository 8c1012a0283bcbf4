#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/filters/filter_set.h"
#include "core/headers/message_summary.h"
#include "core/mail/pop3_client.h"
#include "core/session/operation_host.h"
#include "core/settings/accounts_file.h"
#include "core/settings/secret_source.h"

namespace postvane {

// What fetchOperation brings of one message.
enum class MessagePart {
    Headers,  // its summary and header text, as a listing makes them
    Preview,  // its first body lines (settings.displayLines), as the viewer shows them
};

// How fetching one message ended.
enum class FetchResult {
    Fetched,        // logged in and fetched; the connection is kept
    ConnectFailed,  // the server could not be reached or the connection secured
    LoginFailed,    // the greeting or the login was refused, or broke
    NoSuchMessage,  // the server holds fewer messages than the number
    ServerFailed,   // STAT, LIST or the header's TOP failed
    PreviewFailed,  // the TOP of the preview failed
    Cancelled,      // the user confirmed a Cancel
    // The account's password could not be had, or it or the user name
    // cannot be sent; nothing was connected.
    SecretUnavailable,
};

// What fetchOperation did: the logged-in client and the summary when it
// ended with Fetched, the outcome, and the connection's failure (None when
// the server itself refused, or for Fetched and NoSuchMessage).
struct FetchOutcome {
    std::optional<Pop3Client> client;
    FetchResult result = FetchResult::ConnectFailed;
    NetFailure failure = NetFailure::None;
    long messageCount = 0;  // the server's count (0 when STAT was not answered)
    // For LoginFailed: why the server refused, as LoginOutcome has it.
    LoginRefusal refusal = LoginRefusal::Credentials;
    std::string serverReason;
    // For Headers: the summary judged by the filters, as a listing appends
    // it. For Preview: the account, number, size and bodyPreview (the text
    // after the header/body separator, the terminating dot line included;
    // empty when there is no blank line), no header fields.
    std::unique_ptr<MessageSummary> summary;
    // For Preview: the header block that came with the lines, through the
    // empty line that ends it (all of the reply when it has none), for
    // reading how the body is encoded. Empty for Headers.
    std::string previewHeaders;
    // For SecretUnavailable: why (it never holds the secret).
    std::string secretFailure;
    // For SecretUnavailable: the secret or the user name was had but cannot
    // be sent (ObtainedSecret::unsendable).
    bool secretUnsendable = false;
    // For SecretUnavailable: the provider refused the account's stored
    // sign-in (ObtainedSecret::signInAgain).
    bool signInAgain = false;
};

// Runs under `context`, as listOperation does.
// Obtains the account's password first, as listOperation does.
// Connects to the account's server and logs in as listOperation does (with
// its boxes for a failed connection or login), sends STAT and, only when
// the server counts at least `number` messages, LIST number and then
// TOP number 0 (Headers) or TOP number settings.displayLines (Preview).
// Nothing before or after the message is listed. Every failure and
// NoSuchMessage closes the connection without QUIT; so does a confirmed
// Cancel (Cancelled, unless the connection or login had failed already).
FetchOutcome fetchOperation(OperationHost& host, NetContext& context, const Account& account,
                            long number, MessagePart part, const Settings& settings,
                            const FilterSet& filters);

}  // namespace postvane
