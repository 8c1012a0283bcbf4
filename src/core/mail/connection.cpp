/*
 * Reads replies from a peer and sends commands to it over a socket, a TLS session on that socket,
 * or an in-process stream. connectToHost makes the connection; reads and sends then pick the
 * channel by whether tls_ or stream_ is set. The caller's ReplyTest cuts replies out of the
 * incoming bytes: readUntil starts from readAhead_, readRest receives more, and bytes past the end
 * return to readAhead_. Bytes queued in outgoing_ leave during reads or ahead of sendAll's data,
 * so commands keep their order.
 */
#include "core/mail/connection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/mail/connect_race.h"
#include "core/mail/name_resolver.h"

namespace postvane {

Connection::~Connection() {
    stream_.reset();
    if (descriptor_ < 0) return;
    if (tls_) {
        tls_->notifyClose();
        tls_.reset();
    }
    closeDescriptor(*context_, descriptor_);
}

// Taking the descriptor and leaving -1 keeps the close to one destructor. The strings are cleared
// below because a moved-from std::string may still hold bytes.
Connection::Connection(Connection&& other) noexcept
    : context_(other.context_),
      descriptor_(std::exchange(other.descriptor_, -1)),
      stream_(std::move(other.stream_)),
      tls_(std::move(other.tls_)),
      readAhead_(std::move(other.readAhead_)),
      outgoing_(std::move(other.outgoing_)),
      replyEnd_(std::exchange(other.replyEnd_, std::nullopt)) {
    other.readAhead_.clear();
    other.outgoing_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
    // The connection held so far ends in the temporary's destructor, the one
    // place a connection closes.
    Connection taken(std::move(other));
    swap(taken);
    return *this;
}

void Connection::swap(Connection& other) noexcept {
    std::swap(context_, other.context_);
    std::swap(descriptor_, other.descriptor_);
    std::swap(stream_, other.stream_);
    std::swap(tls_, other.tls_);
    std::swap(readAhead_, other.readAhead_);
    std::swap(outgoing_, other.outgoing_);
    std::swap(replyEnd_, other.replyEnd_);
}

Transfer Connection::receive(char* buffer, std::size_t size) {
    if (context_ == nullptr) return {0, NetFailure::SocketError};
    if (size == 0) return {0, stillWanted(*context_) ? NetFailure::None : NetFailure::Cancelled};
    // Bytes already here need no wait, so the cancel check is made separately. With 10 bytes held
    // and a size of 4, 4 are returned and 6 stay.
    if (!readAhead_.empty()) {
        if (!stillWanted(*context_)) return {0, NetFailure::Cancelled};
        return {takeReadAhead(buffer, size), NetFailure::None};
    }
    // The peer may need the queued commands before it answers, so a receive that sent nothing
    // could wait in vain.
    if (!outgoing_.empty()) return exchange(buffer, size);
    if (tls_) return tls_->receive(buffer, size, replyEnd_);
    return receivePlain(buffer, size, false);
}

Transfer Connection::receivePlain(char* buffer, std::size_t size, bool pollFirst) {
    if (stream_) return stream_->receive(buffer, size, replyEnd_);
    return receiveFrom(*context_, descriptor_, buffer, size, pollFirst, replyEnd_);
}

Transfer Connection::sendPlain(const char* data, std::size_t length) {
    if (stream_) return stream_->send(data, length, replyEnd_);
    return sendTo(*context_, descriptor_, data, length, replyEnd_);
}

// A receive that sends what is queued meanwhile.
Transfer Connection::exchange(char* buffer, std::size_t size) {
    // TLS and a stream never meet, since startTls refuses a stream. The queue itself is passed, so
    // that what was sent can be removed from it.
    if (tls_) return tls_->exchange(buffer, size, outgoing_, replyEnd_);
    if (stream_) return stream_->exchange(buffer, size, outgoing_, replyEnd_);
    return exchangeWith(*context_, descriptor_, buffer, size, outgoing_, replyEnd_);
}

// A reply has only just been asked for and is rarely there yet: a plain
// socket is polled before it is read.
Transfer Connection::receiveForReply(char* buffer, std::size_t size) {
    if (context_ == nullptr) return {0, NetFailure::SocketError};
    if (!outgoing_.empty()) return exchange(buffer, size);
    if (tls_) return tls_->receive(buffer, size, replyEnd_);
    return receivePlain(buffer, size, true);
}

void Connection::sendQueuedNow() {
    if (!isOpen() || outgoing_.empty()) return;
    if (tls_) {
        tls_->sendWhatGoes(outgoing_);
        return;
    }
    if (stream_) {
        stream_->sendWhatGoes(outgoing_);
        return;
    }
    sendWhatGoes(descriptor_, outgoing_);
}

NetFailure Connection::flushQueued() {
    if (!isOpen()) return NetFailure::SocketError;
    if (tls_) return tls_->flush(outgoing_, replyEnd_);
    while (!outgoing_.empty()) {
        if (context_->cancelRequested()) return NetFailure::Cancelled;
        const Transfer done = sendPlain(outgoing_.data(), outgoing_.size());
        if (done.failure != NetFailure::None) return done.failure;
        // Only what was sent leaves the queue, so after a failure the unsent rest is still there
        // in order.
        outgoing_.erase(0, done.count);
    }
    return NetFailure::None;
}

NetFailure Connection::sendAll(std::string_view data, std::size_t chunk) {
    if (context_ == nullptr) return NetFailure::SocketError;
    if (!outgoing_.empty()) {
        const NetFailure queued = flushQueued();
        if (queued != NetFailure::None) return queued;
    }
    // A chunk of 0 would make every piece empty and the loop endless.
    if (chunk == 0) chunk = kSendChunk;
    std::size_t sent = 0;
    while (sent < data.size()) {
        if (context_->cancelRequested()) return NetFailure::Cancelled;
        const std::size_t piece = std::min(chunk, data.size() - sent);
        const Transfer done = tls_ ? tls_->send(data.data() + sent, piece, replyEnd_)
                                   : sendPlain(data.data() + sent, piece);
        if (done.failure != NetFailure::None) return done.failure;
        sent += done.count;
    }
    // A cancel during the last piece still counts, though all bytes have been handed over; empty
    // data gets the same check.
    return context_->cancelRequested() ? NetFailure::Cancelled : NetFailure::None;
}

// Moves up to `usable` bytes read ahead to `data`; the rest stays.
std::size_t Connection::takeReadAhead(char* data, std::size_t usable) {
    const std::size_t count = std::min(readAhead_.size(), usable);
    std::memcpy(data, readAhead_.data(), count);
    readAhead_.erase(0, count);
    return count;
}

// Goes on with a reply whose first `fill` bytes are in `data`: receives as
// much as has arrived, up to `usable` bytes in all, until `test` finds the
// end, and keeps what came after the end for the next read.
ReadResult Connection::readRest(char* data, std::size_t usable, std::size_t fill, ReplyTest test,
                                void* context) {
    NetFailure failure = NetFailure::None;
    for (;;) {
        if (fill > 0) {
            const std::size_t end = test(data, fill, context);
            // An end past the received bytes would make fill - end wrap around below.
            if (end > fill) {
                failure = NetFailure::BadReply;
                break;
            }
            if (end > 0) {
                // With fill 120 and end 100, 20 bytes go back, in front of any still read ahead.
                // They must be saved before the zero is written, which lands on the first of them.
                readAhead_.insert(0, data + end, fill - end);
                data[end] = '\0';
                return {std::string_view(data, end), NetFailure::None};
            }
        }
        // Checked after the test, so a reply that exactly fills the room passes: a 512-byte buffer
        // takes a reply of 511 bytes.
        if (fill >= usable) {
            failure = NetFailure::ReplyTooLong;
            break;
        }
        // readAhead_ is empty by now: had takeReadAhead left bytes in it, fill would equal usable
        // and the loop would have ended above.
        const Transfer got = receiveForReply(data + fill, usable - fill);
        if (got.failure != NetFailure::None || got.count == 0) {
            failure = got.failure != NetFailure::None ? got.failure : NetFailure::PeerClosed;
            break;
        }
        fill += got.count;
    }
    // The bytes read stay in the buffer on failure; after ReplyTooLong the caller can pass their
    // tail to dropRestOfReply.
    data[fill] = '\0';
    return {{}, failure};
}

ReadResult Connection::readUntil(std::span<char> buffer, ReplyTest test, void* context) {
    // An empty buffer has no room for the zero, and size() - 1 would wrap around.
    if (buffer.empty()) return {{}, NetFailure::ReplyTooLong};
    const std::size_t usable = buffer.size() - 1;
    const std::size_t fill = takeReadAhead(buffer.data(), usable);
    return readRest(buffer.data(), usable, fill, test, context);
}

// The next bytes of a reply: those read ahead first, then the peer's.
Transfer Connection::receiveMore(char* data, std::size_t size) {
    if (!readAhead_.empty()) return {takeReadAhead(data, size), NetFailure::None};
    return receiveForReply(data, size);
}

NetFailure Connection::dropRestOfReply(std::string_view kept, std::size_t overlap, ReplyTest test,
                                       std::size_t limit, void* context) {
    // An end may straddle two pieces. For the 5-byte end CR LF dot CR LF the overlap is 4: when
    // `kept` stops after the dot, its tail is shown again ahead of the arriving CR LF.
    std::string shown(kept.substr(kept.size() - std::min(overlap, kept.size())));
    std::size_t dropped = 0;
    for (;;) {
        const std::size_t carried = shown.size();
        shown.resize(carried + kDropPieceSize);
        const Transfer got = receiveMore(shown.data() + carried, kDropPieceSize);
        if (got.failure != NetFailure::None) return got.failure;
        if (got.count == 0) return NetFailure::PeerClosed;
        shown.resize(carried + got.count);
        const std::size_t end = test(shown.data(), shown.size(), context);
        if (end > shown.size()) return NetFailure::BadReply;
        if (end > 0) {
            readAhead_.insert(0, shown, end);
            return NetFailure::None;
        }
        // Only new bytes count, not the overlap, and the test ran first: an end found in the piece
        // that passes the limit still succeeds.
        dropped += got.count;
        if (dropped > limit) return NetFailure::ReplyTooLong;
        shown.erase(0, shown.size() - std::min(overlap, shown.size()));
    }
}

TwoPartResult Connection::readUntilThen(std::span<char> buffer, ReplyTest headTest,
                                        BodyWanted bodyWanted, ReplyTest bodyTest, void* context) {
    const ReadResult head = readUntil(buffer, headTest, context);
    if (!head.ok()) return {TwoPartRead::Failed, {}, head.failure};
    // head.reply points into the buffer, so bodyWanted has to judge it before the body overwrites
    // it.
    if (!bodyWanted(head.reply, context)) return {TwoPartRead::HeadOnly, head.reply};
    // The body usually came with the head and waits in the read-ahead; it is
    // read over the head as on its own.
    const ReadResult body = readUntil(buffer, bodyTest, context);
    if (!body.ok()) return {TwoPartRead::Failed, {}, body.failure};
    return {TwoPartRead::HeadAndBody, body.reply};
}

NetFailure Connection::startTls(std::string_view hostName, ProgressSink& sink) {
    if (!isOpen() || stream_) return NetFailure::SocketError;
    // Bytes that came in the clear after the reply that starts the handshake
    // are no handshake: someone on the path may have put them there to have
    // them read as the secured peer's words. The connection is not secured.
    if (!readAhead_.empty() || !outgoing_.empty()) return NetFailure::TlsHandshakeFailed;
    tls_.reset();
    TlsStart started = startTlsSession(*context_, descriptor_, hostName, sink, replyEnd_);
    tls_ = std::move(started.session);
    return started.failure;
}

std::optional<TlsParameters> Connection::tlsParameters() const {
    if (!tls_) return std::nullopt;
    return tls_->parameters();
}

// The new limit replaces an outer one even when it ends later. Without a context there is no
// timeout to read, and replyEnd_ stays as it was.
ReplyWindow::ReplyWindow(Connection& connection)
    : connection_(connection), outer_(connection.replyEnd_) {
    if (connection_.context_ != nullptr) {
        connection_.replyEnd_ = replyEndFromNow(*connection_.context_);
    }
}

// The connection must still exist here, and inner windows must be gone first, or their later end
// would put a stale limit back.
ReplyWindow::~ReplyWindow() {
    connection_.replyEnd_ = outer_;
}

ConnectResult connectToHost(NetContext& context, std::string_view name, int port,
                            ProgressSink& sink) {
    // The opener is given the name itself, so neither the lookup nor the race runs.
    if (StreamOpener* opener = context.streamOpener()) {
        std::unique_ptr<ByteStream> stream = opener->open(context, name, port);
        if (!stream) return {Connection(), NetFailure::ConnectionRefused};
        return {Connection(context, std::move(stream)), NetFailure::None};
    }
    const ResolvedHost host = resolveHost(context, name, sink);
    if (!host.found()) return {Connection(), host.failure};
    const ConnectedDescriptor made = raceConnections(context, host.addresses, port, sink);
    if (made.descriptor < 0) return {Connection(), made.failure};
    return {Connection(context, made.descriptor), NetFailure::None};
}

}  // namespace postvane
