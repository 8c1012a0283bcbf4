#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/mail/byte_stream.h"
#include "core/mail/net_context.h"
#include "support/scripted_peer.h"

namespace postvane::test {

// A ScriptedPeer's transcript played in process, below Connection, for the
// tests that pin the protocol alone: no socket, no thread, no time on the
// clock. While it lives it opens the one connection of `context` (any host
// name; a second connection is refused). The client's waits are played as
// the wait machinery would run them, one round of the context's idle routine
// and cancel check for every kPollSliceMs of the silence: a silence that
// outlasts the context's wait limit ends the wait with TimedOut, a Late step
// sooner than that comes through. A silence without a limit, that nothing
// cancels, fails the transcript instead of hanging the test. Replies cut at
// `cuts` arrive one piece per receive, a Trickle one byte per receive (its
// gap not played). Not played either: the reply window, TLS; a Hold is
// released only from the idle routine.
class InProcessPeer : public StreamOpener {
public:
    InProcessPeer(NetContext& context, std::vector<PeerStep> script);
    ~InProcessPeer() override;
    InProcessPeer(const InProcessPeer&) = delete;
    InProcessPeer& operator=(const InProcessPeer&) = delete;

    // A host text that reaches this peer (and no other host).
    std::string address() const { return "in-process.invalid:110"; }

    // As ScriptedPeer's: true once the client has closed the connection when
    // every step ran as written and the client sent nothing beyond the
    // transcript.
    bool playedToTheEnd() const;
    std::string received() const;
    std::string failure() const;
    bool accepted() const;
    // True while the peer waits in a Stall or a Hold.
    bool waiting() const;
    // Ends the Hold the peer waits in, or the next one it comes to.
    void release();

    std::unique_ptr<ByteStream> open(const NetContext& context, std::string_view name,
                                     int port) override;

    struct Conversation;

private:
    NetContext& context_;
    StreamOpener* previous_;
    std::shared_ptr<Conversation> conversation_;
};

}  // namespace postvane::test
