#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/mail/net_failure.h"
#include "core/run/wait.h"

namespace postvane {

class NetContext;

// The bytes under a Connection when they do not come from a socket of its
// own: a peer played in process, the way a test plays a POP3 conversation
// without a loopback socket or a wait on the clock. Each call keeps the
// contract of the socket layer's call for the same job (socket_layer.h:
// receiveFrom, exchangeWith, sendWhatGoes, sendTo), its waits included.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual Transfer receive(char* buffer, std::size_t size, ReplyEnd replyEnd) = 0;
    virtual Transfer exchange(char* buffer, std::size_t size, std::string& outgoing,
                              ReplyEnd replyEnd) = 0;
    virtual void sendWhatGoes(std::string& outgoing) = 0;
    virtual Transfer send(const char* data, std::size_t length, ReplyEnd replyEnd) = 0;
};

// Opens the streams of a context in place of resolved and connected sockets
// (NetContext::setStreamOpener). Production code installs none.
class StreamOpener {
public:
    virtual ~StreamOpener() = default;
    // The stream of a connection to `name` on `port` under `context`, or
    // null when the connection is refused.
    virtual std::unique_ptr<ByteStream> open(const NetContext& context, std::string_view name,
                                             int port) = 0;
};

}  // namespace postvane
