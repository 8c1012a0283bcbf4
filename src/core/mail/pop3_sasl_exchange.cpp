// The SASL side of the POP3 client: AUTH and its challenges (RFC 5034).
#include <string>

#include "core/mail/pop3_client.h"
#include "core/mail/pop3_replies.h"
#include "core/mail/sasl_mechanisms.h"
#include "core/text/own_texts.h"

namespace postvane {
namespace {

// A line of the exchange ends at its LF, whether it is a status or a "+"
// continuation (which statusLineTest does not wait for).
std::size_t lineTest(const char* data, std::size_t length, void*) {
    const std::string_view text(data, length);
    const std::size_t end = text.find('\n');
    return end == std::string_view::npos ? 0 : end + 1;
}

bool isContinuation(std::string_view line) {
    return line.starts_with('+') && !statusIsOk(line);
}

// The text after "+" and its blank, without the line end.
std::string_view challengeOf(std::string_view line) {
    line.remove_prefix(1);
    if (line.starts_with(' ')) line.remove_prefix(1);
    while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::string_view mechanismOf(LoginCommand command) {
    switch (command) {
        case LoginCommand::AuthXoauth2:
            return kSaslXoauth2;
        case LoginCommand::AuthOauthbearer:
            return kSaslOauthbearer;
        default:
            return kSaslPlain;
    }
}

std::string credentialsOf(LoginCommand command, std::string_view hostName, int port,
                          const SignInRequest& request) {
    switch (command) {
        case LoginCommand::AuthXoauth2:
            return xoauth2Response(request.userName, request.secret);
        case LoginCommand::AuthOauthbearer:
            return oauthbearerResponse(request.userName, request.secret, hostName, port);
        default:
            return plainResponse(request.userName, request.secret);
    }
}

// What the client answers a challenge after the one its credentials went
// to: an OAuth error challenge gets the mechanism's dummy, which lets the
// server send its -ERR; PLAIN has no second round and is given up.
std::string_view answerToError(LoginCommand command) {
    switch (command) {
        case LoginCommand::AuthXoauth2:
            return kXoauth2DummyResponse;
        case LoginCommand::AuthOauthbearer:
            return kOauthbearerDummyResponse;
        default:
            return kSaslCancelResponse;
    }
}

}  // namespace

Pop3Client::SignInResult Pop3Client::authenticate(LoginCommand command, const SignInTarget& target,
                                                  const SignInRequest& request,
                                                  std::span<char> buffer, ProgressSink& sink) {
    std::string line = "AUTH " + std::string(mechanismOf(command)) + "\r\n";
    std::string shown = commandProgressText(line);
    std::string tokenStatus;
    for (int round = 0;; ++round) {
        ReplyWindow window(connection_);
        const NetFailure sent = sendLine(line, shown, sink);
        if (sent != NetFailure::None) return {false, sent};
        const ReadResult read = connection_.readUntil(buffer, lineTest, nullptr);
        if (!read.ok()) return {false, dropOnFailure(read.failure)};
        if (statusIsOk(read.reply)) return {true, NetFailure::None};
        if (!isContinuation(read.reply)) {
            std::string reason = serverReason(read.reply);
            if (!tokenStatus.empty()) {
                reason = ownText(OwnText::TokenStatus, {reason, tokenStatus});
            }
            return {false, NetFailure::None, refusalFor(responseCode(read.reply)),
                    std::move(reason)};
        }
        if (round == 0) {
            line = credentialsOf(command, target.hostName, target.port, request) + "\r\n";
            shown = kMaskedSaslResponseText;
            continue;
        }
        if (round < kMaxSaslChallenges) {
            if (tokenStatus.empty()) {
                tokenStatus = oauthChallengeStatus(challengeOf(read.reply)).value_or("");
            }
            line = std::string(answerToError(command)) + "\r\n";
        } else if (round == kMaxSaslChallenges) {
            // A server that keeps challenging would hold the sign-in forever.
            line = std::string(kSaslCancelResponse) + "\r\n";
        } else {
            // Each challenge was read whole: the connection is in step, and
            // the sign-in ends with QUIT.
            return {false, NetFailure::BadReply};
        }
        shown = commandProgressText(line);
    }
}

SaslOffer Pop3Client::saslOffer() const {
    return saslOfferFrom(capabilities_.saslMechanisms);
}

}  // namespace postvane
