#include "core/session/session_warnings.h"

#include "core/text/text_table.h"

namespace postvane {

std::string listLimitNote(long listed, long wanted) {
    const std::string limit = std::to_string(listed);
    return "listed " + limit + " of " + std::to_string(wanted) +
           " messages (the list holds at most " + limit + ")";
}

std::string damagedStoreText(std::string_view path) {
    return std::string(path) +
           " cannot be read (it is not a key file, is too large or may not be read); none of "
           "its settings are used";
}

std::string deletionDroppedText(NetFailure failure) {
    return std::string(
               "The connection to the server failed while the marked messages were "
               "being deleted (") +
           netFailureText(failure) +
           "). It was closed without QUIT, so the server deleted none of them; connect again "
           "to see them.";
}

Text loginRefusalEntry(LoginRefusal refusal) {
    switch (refusal) {
        case LoginRefusal::TryLater:
            return Text::LoginTryLater;
        case LoginRefusal::ServerFault:
            return Text::LoginServerFault;
        case LoginRefusal::NotOffered:
            return Text::SignInNotOffered;
        case LoginRefusal::BrokeBeforeSignIn:
            return Text::BrokeBeforeSignIn;
        default:
            return Text::LoginFailed;
    }
}

std::string loginFailureMessage(const LoginOutcome& login) {
    std::string message = textEntry(loginRefusalEntry(login.refusal));
    if (!login.serverReason.empty()) message += "\n\n" + login.serverReason;
    if (login.failure != NetFailure::None && login.failure != NetFailure::Cancelled) {
        message += "\n\n";
        message += netFailureText(login.failure);
    }
    return message;
}

}  // namespace postvane
