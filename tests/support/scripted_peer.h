#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_listener.h"

namespace postvane::test {

// One step of a conversation the peer plays.
struct PeerStep {
    enum class Kind { Send, Trickle, Late, Expect, ExpectLine, Stall, Hold, Hangup, Reset };
    Kind kind = Kind::Send;
    std::string bytes;
    // For Send: byte offsets at which the bytes are cut into separate pieces,
    // each sent once the client has read the one before, so that the client
    // sees them apart.
    std::vector<std::size_t> cuts;
    // For Trickle: the time between two bytes; for Late: the time before the
    // bytes.
    std::chrono::milliseconds gap{0};
};

// The server sends `bytes` in one packet, or cut at `cuts`.
PeerStep S(std::string bytes, std::vector<std::size_t> cuts = {});
// The server sends `bytes` one at a time, `gap` apart: a server that is never
// silent for long and yet slow to finish a reply.
PeerStep Trickle(std::string bytes, std::chrono::milliseconds gap);
// The server says nothing for `delay`, recording what the client sends
// meanwhile, and then sends `bytes`: a reply that comes after the client's
// wait limit. A client that goes away before then ends the conversation
// there, as in a Stall.
PeerStep Late(std::string bytes, std::chrono::milliseconds delay);
// The server expects exactly `bytes` from the client next.
PeerStep C(std::string bytes);
// The server expects one line from the client next, whatever it holds (up
// to and including its LF): for a line the test can only check afterwards,
// in received().
PeerStep AnyLine();
// The server stops and waits for the client to go away.
PeerStep Stall();
// The server sends nothing until the test calls release(), recording what the
// client sends meanwhile. The client going away first breaks the transcript.
PeerStep Hold();
// The server closes the connection in order (the client reads an end).
PeerStep Hangup();
// The server resets the connection.
PeerStep Reset();

// A loopback POP3 server on its own thread that accepts one connection and
// plays a transcript. It records everything the client sent. After the last
// step it keeps reading until the client closes, so that anything sent
// beyond the transcript is seen. It listens on 127.0.0.1, or on ::1, at a
// free port or at `wantedPort`.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<PeerStep> script, Loopback family = Loopback::Ipv4,
                          int wantedPort = 0);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>" or "[::1]:<port>", the host text a client connects to.
    std::string address() const;

    // Waits (at most a few seconds) for the conversation to end with the
    // client's close. True when every step ran as written and the client
    // sent nothing beyond the transcript.
    bool playedToTheEnd();
    // After playedToTheEnd: everything the client sent, and what went wrong.
    std::string received() const;
    std::string failure() const;
    // True once the client has connected.
    bool accepted() const { return accepted_.load(); }
    // True while the peer waits in a Stall or a Hold, every step before it
    // played.
    bool waiting() const;
    // Waits (at most a few seconds) until waiting(); false when the peer did
    // not get there.
    bool waitUntilWaiting();
    // Ends the Hold the peer waits in, or the next one it comes to.
    void release();

private:
    void run();
    bool play(int connection);
    bool expect(int connection, const std::string& bytes);
    bool expectLine(int connection);
    bool readMore(int connection, int timeoutMs);
    bool send(int connection, const PeerStep& step);
    bool trickle(int connection, const PeerStep& step);
    bool late(int connection, const PeerStep& step);
    bool hold(int connection);
    void setWaiting(bool waiting);
    void finishWith(const std::string& failure);

    std::vector<PeerStep> script_;
    Loopback family_;
    int listener_ = -1;
    int stopEvent_ = -1;
    int releaseEvent_ = -1;
    int port_ = 0;
    std::atomic<bool> accepted_{false};

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool waiting_ = false;
    bool playedAll_ = false;
    std::string received_;
    std::size_t expectedUpTo_ = 0;
    std::string failure_;
    std::thread thread_;
};

// A loopback listener whose accept queue is full, so that a connection
// attempt to it stays pending: the way to hold a connect in progress on
// loopback (the SYN is dropped, as by a host that cannot be reached).
class PendingConnectListener {
public:
    explicit PendingConnectListener(Loopback family = Loopback::Ipv4, int wantedPort = 0);
    ~PendingConnectListener();
    PendingConnectListener(const PendingConnectListener&) = delete;
    PendingConnectListener& operator=(const PendingConnectListener&) = delete;
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// A loopback port on which nothing listens (a connection to it is refused).
int closedLoopbackPort();

// Number of descriptors open in this process.
int openDescriptorCount();

}  // namespace postvane::test
