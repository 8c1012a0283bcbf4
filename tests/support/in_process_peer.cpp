#include "support/in_process_peer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/run/wait.h"

namespace postvane::test {

// The longest silence played for a client that has no wait limit, before the
// transcript fails as one that would hang: the real peer's stall limit.
constexpr int kForeverMs = 30000;

struct InProcessPeer::Conversation {
    std::vector<PeerStep> script;
    std::size_t step = 0;
    std::deque<std::string> toClient;  // the pieces sent and not yet read
    std::string received;
    std::size_t expectedUpTo = 0;
    std::string failure;
    bool accepted = false;
    bool closed = false;
    bool broken = false;  // a step failed: the peer has closed its end
    bool ended = false;   // a Stall, Hangup, Reset or given-up Late ended it
    bool stalled = false;
    bool waiting = false;
    bool released = false;

    void advance();
    bool expect(const PeerStep& step);
    bool expectLine();
    void fail(std::string why);
};

void InProcessPeer::Conversation::fail(std::string why) {
    if (failure.empty()) failure = std::move(why);
    broken = true;
}

bool InProcessPeer::Conversation::expect(const PeerStep& wanted) {
    if (received.size() - expectedUpTo < wanted.bytes.size()) return false;
    if (received.compare(expectedUpTo, wanted.bytes.size(), wanted.bytes) != 0) {
        fail("expected \"" + wanted.bytes + "\", got \"" + received.substr(expectedUpTo) + "\"");
        return false;
    }
    expectedUpTo += wanted.bytes.size();
    return true;
}

bool InProcessPeer::Conversation::expectLine() {
    const std::size_t end = received.find('\n', expectedUpTo);
    if (end == std::string::npos) return false;
    expectedUpTo = end + 1;
    return true;
}

// Plays every step that needs no wait: the server's sends, and the client's
// commands as far as they have come.
void InProcessPeer::Conversation::advance() {
    while (!broken && !ended && step < script.size()) {
        const PeerStep& next = script[step];
        switch (next.kind) {
            case PeerStep::Kind::Send: {
                std::size_t from = 0;
                for (const std::size_t cut : next.cuts) {
                    toClient.push_back(next.bytes.substr(from, cut - from));
                    from = cut;
                }
                toClient.push_back(next.bytes.substr(from));
                break;
            }
            case PeerStep::Kind::Trickle:
                for (const char byte : next.bytes) toClient.emplace_back(1, byte);
                break;
            case PeerStep::Kind::Expect:
                if (!expect(next)) return;
                break;
            case PeerStep::Kind::ExpectLine:
                if (!expectLine()) return;
                break;
            case PeerStep::Kind::Stall:
                // Reached once everything before it went out, read or not,
                // as on a socket.
                ended = true;
                stalled = true;
                waiting = true;
                return;
            case PeerStep::Kind::Hangup:
            case PeerStep::Kind::Reset:
                ended = true;
                return;
            default:
                return;  // a Late or a Hold, played by the stream's receive
        }
        ++step;
    }
}

namespace {

// One connection's bytes, played from the conversation.
class PlayedStream : public ByteStream {
public:
    PlayedStream(const NetContext& context, std::shared_ptr<InProcessPeer::Conversation> talk)
        : context_(context), talk_(std::move(talk)) {}
    ~PlayedStream() override {
        talk_->advance();
        // A client that goes away before a late reply ends the conversation
        // there.
        if (talk_->step < talk_->script.size() &&
            talk_->script[talk_->step].kind == PeerStep::Kind::Late) {
            talk_->ended = true;
        }
        talk_->closed = true;
        talk_->waiting = false;
    }
    PlayedStream(const PlayedStream&) = delete;
    PlayedStream& operator=(const PlayedStream&) = delete;

    Transfer receive(char* buffer, std::size_t size, ReplyEnd /*replyEnd*/) override {
        for (;;) {
            talk_->advance();
            if (!talk_->toClient.empty()) return take(buffer, size);
            if (talk_->stalled) return silence(std::nullopt);
            if (talk_->broken || talk_->ended) return {0, endFailure()};
            if (talk_->step == talk_->script.size()) return silence(std::nullopt);
            const PeerStep& next = talk_->script[talk_->step];
            switch (next.kind) {
                case PeerStep::Kind::Late: {
                    const Transfer waited = silence(static_cast<int>(next.gap.count()));
                    if (waited.failure != NetFailure::None) {
                        talk_->ended = true;  // the client gave up first
                        return waited;
                    }
                    talk_->toClient.push_back(next.bytes);
                    ++talk_->step;
                    break;
                }
                case PeerStep::Kind::Hold: {
                    talk_->waiting = true;
                    const Transfer waited = silence(std::nullopt, &talk_->released);
                    talk_->waiting = false;
                    if (waited.failure != NetFailure::None) return waited;
                    talk_->released = false;
                    ++talk_->step;
                    break;
                }
                default:
                    // The server waits for a command the client has not sent.
                    return silence(std::nullopt);
            }
        }
    }

    Transfer exchange(char* buffer, std::size_t size, std::string& outgoing,
                      ReplyEnd replyEnd) override {
        sendWhatGoes(outgoing);
        return receive(buffer, size, replyEnd);
    }

    void sendWhatGoes(std::string& outgoing) override {
        talk_->received += outgoing;
        outgoing.clear();
        talk_->advance();
    }

    Transfer send(const char* data, std::size_t length, ReplyEnd /*replyEnd*/) override {
        talk_->received.append(data, length);
        talk_->advance();
        return {length, NetFailure::None};
    }

private:
    // A peer that closed after a failed step, or at a Stall's end, reads as
    // closed; one that reset, as reset.
    NetFailure endFailure() const {
        const bool reset = talk_->step < talk_->script.size() &&
                           talk_->script[talk_->step].kind == PeerStep::Kind::Reset;
        return reset ? NetFailure::PeerClosed : NetFailure::None;
    }

    Transfer take(char* buffer, std::size_t size) {
        std::string& piece = talk_->toClient.front();
        const std::size_t count = std::min(size, piece.size());
        std::copy_n(piece.data(), count, buffer);
        piece.erase(0, count);
        if (piece.empty()) talk_->toClient.pop_front();
        return {count, NetFailure::None};
    }

    // The client's wait through a silence of `dueMs` (none: for ever), or
    // until `until` is set: a round of the idle routine and the cancel check
    // for every slice of it, ended by the wait limit. The failure of a wait
    // that ended before the silence did; none once it is over.
    Transfer silence(std::optional<int> dueMs, const bool* until = nullptr) {
        const int limitMs = context_.waitTimeoutSeconds() * 1000;
        for (int elapsed = 0;; elapsed += kPollSliceMs) {
            if (!stillWanted(context_)) return {0, NetFailure::Cancelled};
            if ((until != nullptr && *until) || (dueMs && elapsed >= *dueMs)) return {};
            if (limitMs > 0 && elapsed >= limitMs) return {0, NetFailure::TimedOut};
            if (elapsed >= kForeverMs) {
                if (talk_->failure.empty()) talk_->failure = "the client waited for ever";
                return {0, NetFailure::SocketError};
            }
        }
    }

    const NetContext& context_;
    std::shared_ptr<InProcessPeer::Conversation> talk_;
};

}  // namespace

InProcessPeer::InProcessPeer(NetContext& context, std::vector<PeerStep> script)
    : context_(context),
      previous_(context.setStreamOpener(this)),
      conversation_(std::make_shared<Conversation>()) {
    conversation_->script = std::move(script);
}

InProcessPeer::~InProcessPeer() {
    context_.setStreamOpener(previous_);
}

std::unique_ptr<ByteStream> InProcessPeer::open(const NetContext& context, std::string_view, int) {
    if (conversation_->accepted) return nullptr;
    conversation_->accepted = true;
    return std::make_unique<PlayedStream>(context, conversation_);
}

bool InProcessPeer::playedToTheEnd() const {
    const Conversation& talk = *conversation_;
    return talk.closed && talk.failure.empty() && !talk.broken &&
           (talk.ended || talk.step == talk.script.size()) &&
           talk.received.size() == talk.expectedUpTo;
}

std::string InProcessPeer::received() const {
    return conversation_->received;
}

std::string InProcessPeer::failure() const {
    const Conversation& talk = *conversation_;
    if (!talk.failure.empty()) return talk.failure;
    if (!talk.accepted) return "the client never connected";
    if (!talk.closed) return "the client did not close the connection";
    if (!talk.ended && talk.step < talk.script.size()) {
        return "the transcript stopped at step " + std::to_string(talk.step) + " of " +
               std::to_string(talk.script.size()) + ", the client had sent \"" +
               talk.received.substr(talk.expectedUpTo) + "\"";
    }
    if (talk.received.size() != talk.expectedUpTo) {
        return "the client sent more: \"" + talk.received.substr(talk.expectedUpTo) + "\"";
    }
    return {};
}

bool InProcessPeer::accepted() const {
    return conversation_->accepted;
}

bool InProcessPeer::waiting() const {
    return conversation_->waiting;
}

void InProcessPeer::release() {
    conversation_->released = true;
}

}  // namespace postvane::test
