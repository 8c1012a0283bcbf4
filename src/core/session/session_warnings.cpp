/*
 * Words the notes and failure boxes of a session from the text tables. Numbers, paths and failures
 * are filled into own texts, while a login failure is built up in paragraphs.
 */
#include "core/session/session_warnings.h"

#include "core/text/own_texts.h"
#include "core/text/text_table.h"

namespace postvane {

std::string listLimitNote(long listed, long wanted) {
    return ownText(OwnText::ListLimitNote, {std::to_string(listed), std::to_string(wanted)});
}

std::string damagedStoreText(std::string_view path) {
    return ownText(OwnText::DamagedStore, {path});
}

std::string deletionDroppedText(NetFailure failure) {
    return ownText(OwnText::DeletionDropped, {netFailureText(failure)});
}

const char* loginRefusalText(LoginRefusal refusal) {
    switch (refusal) {
        case LoginRefusal::TryLater:
            return ownText(OwnText::LoginTryLater);
        case LoginRefusal::ServerFault:
            return ownText(OwnText::LoginServerFault);
        case LoginRefusal::NotOffered:
            return ownText(OwnText::SignInNotOffered);
        case LoginRefusal::BrokeBeforeSignIn:
            return ownText(OwnText::BrokeBeforeSignIn);
        // Credentials refusals land here, and so does any value without a case above.
        default:
            return textEntry(Text::LoginFailed);
    }
}

std::string loginFailureMessage(const LoginOutcome& login) {
    std::string message = loginRefusalText(login.refusal);
    if (!login.serverReason.empty()) message += "\n\n" + login.serverReason;
    // A refusal of TryLater with the reason "busy" and no network failure gives two paragraphs; a
    // timeout would add a third. A cancelled login gets no failure paragraph.
    if (login.failure != NetFailure::None && login.failure != NetFailure::Cancelled) {
        message += "\n\n";
        message += netFailureText(login.failure);
    }
    return message;
}

}  // namespace postvane
