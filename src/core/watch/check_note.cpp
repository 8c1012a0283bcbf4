/*
 * Turns the outcome of a failed listing or a broken connection into one line of text.
 * listingFailureNote chooses by the listing's result, and whatever has no case of its own goes on
 * to connectionFailureNote, which chooses by the kind of failure. withReason adds the failure in
 * parentheses where it says something more.
 */
#include "core/watch/check_note.h"

#include "core/mail/net_failure.h"
#include "core/run/wait.h"
#include "core/session/session_warnings.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

// " (<reason>)" for a failure worth naming, else nothing.
std::string withReason(std::string line, NetFailure failure) {
    if (failure == NetFailure::None || failure == NetFailure::Cancelled) return line;
    return ownText(OwnText::Parenthesized, {line, netFailureText(failure)});
}

// Wraps the line up to twice: first with the server's reason, if it gave one, then with the
// connection's failure.
std::string loginNote(const ListOutcome& listing) {
    std::string line = loginRefusalText(listing.refusal);
    if (!listing.serverReason.empty()) {
        line = ownText(OwnText::Parenthesized, {line, listing.serverReason});
    }
    return withReason(std::move(line), listing.failure);
}

}  // namespace

std::string connectionFailureNote(NetFailure failure, const std::string& what, int timeoutSeconds) {
    if (failure == NetFailure::TimedOut) {
        return ownText(OwnText::ServerSilent, {std::to_string(timeoutSeconds), what});
    }
    // A reply that took too long ran into a multiple of the inactivity limit, so the line names
    // that product and not `timeoutSeconds` itself.
    if (failure == NetFailure::ReplyTimedOut) {
        return ownText(OwnText::ReplyTooSlow,
                       {std::to_string(timeoutSeconds * kReplyTimeFactor), what});
    }
    // The two timeouts must be handled before this, as their lines name the limit that was passed.
    // A cancelled connection also lands here, but withReason adds nothing to it.
    if (failure != NetFailure::None) {
        return withReason(ownText(OwnText::ConnectionBrokeWhile, {what}), failure);
    }
    return ownText(OwnText::CommandRefusedWhile, {what});
}

std::string listingFailureNote(const ListOutcome& listing, int timeoutSeconds) {
    switch (listing.result) {
        case ListResult::SecretUnavailable:
            // Both lines are filled with the same `secretFailure`; the flag only chooses the
            // wording around it.
            return listing.secretUnsendable
                       ? ownText(OwnText::NothingSent, {listing.secretFailure})
                       : ownText(OwnText::PasswordNotObtained, {listing.secretFailure});
        case ListResult::ConnectFailed:
            return withReason(textEntry(Text::ConnectFailed), listing.failure);
        case ListResult::LoginFailed:
            return loginNote(listing);
        default:
            return connectionFailureNote(listing.failure, ownText(OwnText::WhileListing),
                                         timeoutSeconds);
    }
}

}  // namespace postvane
