#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/scripted_peer.h"

struct ssl_st;

namespace postvane::test {

// A loopback TLS server on its own thread for one connection: it completes
// the handshake with the given certificate and key, then plays its steps.
// Each Send step is one TLS record (one SSL_write), so tests decide where
// record boundaries fall. After the last step it stays until the client goes
// away, so that it never reads an early end.
class TlsTestPeer {
public:
    struct Step {
        enum class Kind { Send, UntilRead, Hold, Expect, CloseNotify, Reset };
        Kind kind = Kind::Send;
        std::string bytes;  // Send: the record's bytes; Expect: what must arrive
    };
    static Step send(std::string bytes) { return {Step::Kind::Send, std::move(bytes)}; }
    // Waits until the client has read every record sent so far, so that the
    // next one reaches it in a read of its own.
    static Step untilRead() { return {Step::Kind::UntilRead, {}}; }
    // Sends nothing until the test calls release(). The client sending or
    // going away first breaks the steps.
    static Step hold() { return {Step::Kind::Hold, {}}; }
    static Step expect(std::string bytes) { return {Step::Kind::Expect, std::move(bytes)}; }
    // A scripted peer's transcript (pop3_transcript.h) as the secured
    // peer's steps: each S a record, each C an expect. Any other step fails
    // the test.
    static std::vector<Step> playing(const std::vector<PeerStep>& transcript);
    // Ends the secured channel in order (close_notify), then the connection.
    static Step closeNotify() { return {Step::Kind::CloseNotify, {}}; }
    // Resets the connection without a word.
    static Step reset() { return {Step::Kind::Reset, {}}; }

    // `maxVersion`, when not 0, is the newest protocol the peer speaks
    // (TLS1_1_VERSION for a server too old to talk to).
    TlsTestPeer(const std::string& certificateFile, const std::string& keyFile,
                std::vector<Step> steps, int maxVersion = 0);
    ~TlsTestPeer();
    TlsTestPeer(const TlsTestPeer&) = delete;
    TlsTestPeer& operator=(const TlsTestPeer&) = delete;

    int port() const { return port_; }
    // Ends the hold the peer waits in, or the next one it comes to.
    void release();
    // Waits for the steps to end; true when every step ran as written.
    bool finished();
    const std::string& failure() const { return failure_; }

private:
    void run(const std::string& certificateFile, const std::string& keyFile, int maxVersion);
    bool hold(int connection);
    bool play(ssl_st* ssl, int connection, bool& reset);
    bool expect(ssl_st* ssl, const Step& step);

    std::vector<Step> steps_;
    int listener_ = -1;
    int releaseEvent_ = -1;
    int port_ = 0;
    std::atomic<bool> ok_{false};
    std::string failure_;
    std::thread thread_;
};

}  // namespace postvane::test
