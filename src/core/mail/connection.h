#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/mail/byte_stream.h"
#include "core/mail/net_context.h"
#include "core/mail/net_failure.h"
#include "core/mail/progress_sink.h"
#include "core/mail/socket_layer.h"
#include "core/mail/tls_session.h"
#include "core/run/wait.h"

namespace postvane {

// The most bytes Connection::dropRestOfReply takes in one receive.
inline constexpr std::size_t kDropPieceSize = 16384;

// Says where a reply ends: given the bytes received so far (from the start of
// the reply) it returns the length of the complete reply, or 0 while the
// reply is incomplete.
using ReplyTest = std::size_t (*)(const char* data, std::size_t length, void* context);

// Says whether the reply just read (`head`) is followed by a body to read.
using BodyWanted = bool (*)(std::string_view head, void* context);

// One reply read: a view of the caller's buffer (zero-terminated there), or
// the failure, with `reply` empty.
struct ReadResult {
    std::string_view reply;
    NetFailure failure = NetFailure::None;
    bool ok() const { return failure == NetFailure::None; }
};

enum class TwoPartRead { Failed, HeadOnly, HeadAndBody };

// A head reply and perhaps its body: `reply` is the head for HeadOnly, the
// body for HeadAndBody; Failed with the failure.
struct TwoPartResult {
    TwoPartRead part = TwoPartRead::Failed;
    std::string_view reply;
    NetFailure failure = NetFailure::None;
};

struct ConnectResult;

// One TCP connection, plain or secured. It owns the descriptor, the TLS
// session once there is one, and the bytes that arrived after the last reply
// it handed out; it closes exactly once, when it is destroyed (abortively:
// the peer sees a reset; a TLS session offers its close_notify first). It
// moves, and is never copied. A default-made or moved-from connection is not
// open: every read and send on it fails at once with SocketError. Its waits
// and its sockets are those of the context it was connected under, which
// must outlive it.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return descriptor_ >= 0 || stream_ != nullptr; }
    // The descriptor, for a look at its options; the connection keeps it.
    // -1 on a connection over a stream.
    int descriptor() const { return descriptor_; }

    // Receives at most `size` bytes once: what was read ahead first, else
    // from the peer, waiting when nothing has arrived (idle routine and cancel
    // check first, between the polls of a wait, and before a size of 0, which
    // returns at once). 0 bytes without a failure when the peer has closed.
    // Fails with PeerClosed, SocketError, TlsError, Cancelled, TimedOut or
    // ReplyTimedOut (a ReplyWindow closed).
    Transfer receive(char* buffer, std::size_t size);

    // Sends all of `data`, never more than `chunk` bytes (kSendChunk when 0)
    // per send, with the waits of receive. Fails as receive does, and with
    // Cancelled once cancellation is requested before or after any piece.
    // Never raises SIGPIPE.
    NetFailure sendAll(std::string_view data, std::size_t chunk = kSendChunk);

    // Queues `data` to be sent while the connection reads: every receive
    // sends what the peer takes of the queue meanwhile, without ever waiting
    // on the send alone (commands sent ahead of their replies, RFC 2449
    // PIPELINING). sendAll sends what is queued first, so the order holds.
    void queueSend(std::string_view data) { outgoing_.append(data); }
    // Bytes queued and not yet handed to the system.
    std::size_t queuedBytes() const { return outgoing_.size(); }
    // Hands what the system takes now of the queue to it, without waiting;
    // the rest goes with the next read. A failure shows in that read.
    void sendQueuedNow();
    // Sends what is queued, with the waits of sendAll; fails as sendAll.
    NetFailure flushQueued();

    // Reads one reply into `buffer` until `test` reports its end. Whatever
    // the peer sent after it stays in the connection for the next read. One
    // byte of the buffer is kept for the terminating zero; the reply must end
    // within the rest. Fails with PeerClosed (the peer closed before the
    // end), ReplyTooLong (the reply outgrew the buffer), BadReply (`test`
    // named an end beyond the bytes it was shown), or a failure of receive;
    // the connection is then of no further use (after ReplyTooLong, unless
    // dropRestOfReply finds the end of the reply).
    ReadResult readUntil(std::span<char> buffer, ReplyTest test, void* context);

    // After a readUntil that failed with ReplyTooLong, whose buffer ends in
    // `kept`: reads the rest of that reply and drops it, so that the next
    // read starts after it. `test` is shown the last `overlap` bytes of
    // `kept` (as many as an end can straddle, less one) ahead of the bytes
    // that arrive, then each time the last `overlap` bytes already shown
    // ahead of the next ones, and reports where the end lies in what it is
    // shown; whatever follows the end stays for the next read. Fails with
    // ReplyTooLong once more than `limit` bytes have been dropped without an
    // end, BadReply or a failure of receive, as readUntil does; the
    // connection is then of no further use.
    NetFailure dropRestOfReply(std::string_view kept, std::size_t overlap, ReplyTest test,
                               std::size_t limit, void* context);

    // Reads a head reply with `headTest` and then, when `bodyWanted` accepts
    // it, the body that follows with `bodyTest` (shown the bytes from the
    // body's start), as readUntil for the head and then readUntil for the
    // body would: each part must fit the buffer on its own. HeadOnly with
    // the head, HeadAndBody with the body at the start of `buffer` (over the
    // head), each zero-terminated; Failed as readUntil fails.
    TwoPartResult readUntilThen(std::span<char> buffer, ReplyTest headTest, BodyWanted bodyWanted,
                                ReplyTest bodyTest, void* context);

    // Runs a TLS handshake on the connection (startTlsSession, tls_session.h);
    // from then on every read and send goes through the secured channel. On
    // failure the connection stays open, unsecured, and the failure returns;
    // bytes already read ahead in the clear fail it with TlsHandshakeFailed
    // before anything is sent. A connection over a stream cannot be secured:
    // SocketError.
    NetFailure startTls(std::string_view hostName, ProgressSink& sink);
    bool secured() const { return tls_ != nullptr; }
    // The negotiated protocol and cipher, or std::nullopt on a plain (or no)
    // connection.
    std::optional<TlsParameters> tlsParameters() const;

private:
    friend class ReplyWindow;
    friend ConnectResult connectToHost(NetContext& context, std::string_view name, int port,
                                       ProgressSink& sink);
    Connection(const NetContext& context, int descriptor)
        : context_(&context), descriptor_(descriptor) {}
    Connection(const NetContext& context, std::unique_ptr<ByteStream> stream)
        : context_(&context), stream_(std::move(stream)) {}
    void swap(Connection& other) noexcept;
    Transfer receiveForReply(char* buffer, std::size_t size);
    Transfer receivePlain(char* buffer, std::size_t size, bool pollFirst);
    Transfer sendPlain(const char* data, std::size_t length);
    Transfer exchange(char* buffer, std::size_t size);
    std::size_t takeReadAhead(char* data, std::size_t usable);
    Transfer receiveMore(char* data, std::size_t size);
    ReadResult readRest(char* data, std::size_t usable, std::size_t fill, ReplyTest test,
                        void* context);

    const NetContext* context_ = nullptr;  // none for a default-made connection
    int descriptor_ = -1;
    std::unique_ptr<ByteStream> stream_;  // none: the descriptor's socket
    std::unique_ptr<TlsSession> tls_;     // none until STLS or pop3s
    std::string readAhead_;               // bytes after the last reply
    std::string outgoing_;                // bytes queued to go out while we read
    ReplyEnd replyEnd_;                   // the open reply window's end, if any
};

// While one lives, every wait of `connection` (reads, sends, a TLS
// handshake) also ends, with ReplyTimedOut, once kReplyTimeFactor x the
// context's waitTimeoutSeconds() have passed since it was made (nothing when
// the limit is 0): a server that drips a byte now and then cannot hold a reply open
// for ever. The client makes one just before it sends a command and keeps it
// until the reply is read. Windows do not nest: the innermost one counts, and
// the one outside it counts again once it is gone.
class ReplyWindow {
public:
    explicit ReplyWindow(Connection& connection);
    ~ReplyWindow();
    ReplyWindow(const ReplyWindow&) = delete;
    ReplyWindow& operator=(const ReplyWindow&) = delete;

private:
    Connection& connection_;
    ReplyEnd outer_;
};

// A connection made, or the reason there is none.
struct ConnectResult {
    Connection connection;
    NetFailure failure = NetFailure::None;
};

// Opens a connection under `context` to `name` (resolved as resolveHost
// does) on `port` (host order), racing its addresses as raceConnections
// does, reporting Resolving, Connecting and Connected (text: the address that
// won, dotted IPv4 or bracketed IPv6; port). Fails with NameNotFound,
// ConnectionRefused, ConnectFailed, Cancelled, TimedOut or SocketError; the
// connection then is not open. Under a context with a stream opener the
// connection runs over the stream it opens instead, with no event reported
// (ConnectionRefused when it opens none).
ConnectResult connectToHost(NetContext& context, std::string_view name, int port,
                            ProgressSink& sink);

}  // namespace postvane
