#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/mail/access_tokens.h"
#include "core/mail/host_cache.h"
#include "core/run/run_context.h"

namespace postvane {

class StreamOpener;

// Told of every socket the layer opens and closes for a context. Production
// code installs none; tests install one to check that every socket is closed
// exactly once.
class SocketObserver {
public:
    virtual ~SocketObserver() = default;
    virtual void socketOpened(int descriptor) = 0;
    // `refused`: the system refused the close (the descriptor was not open).
    virtual void socketClosed(int descriptor, bool refused) = 0;
};

// What the connections of one mail session share: the waits' run context,
// the names the session has looked up (kHostCacheCapacity of them, kept for
// the session's life), the name servers it asks, and the observer of its
// sockets. The session owns it; its clients and connections refer to it, so
// it outlives them.
class NetContext : public RunContext {
public:
    HostCache& hostCache() { return hostCache_; }
    const HostCache& hostCache() const { return hostCache_; }

    // Makes the resolver ask these servers ("127.0.0.1:5353,..." as c-ares
    // reads it) instead of the system's; std::nullopt restores the system's.
    void setResolverServers(std::optional<std::string> servers) {
        resolverServers_ = std::move(servers);
    }
    const std::optional<std::string>& resolverServers() const { return resolverServers_; }

    // Installs `observer` (null for none) and returns the one it replaces.
    SocketObserver* setSocketObserver(SocketObserver* observer) {
        return std::exchange(socketObserver_, observer);
    }
    SocketObserver* socketObserver() const { return socketObserver_; }

    // Installs `opener` (null for none: real sockets) and returns the one it
    // replaces. While one is installed, every connection of the context runs
    // over a stream it opens (byte_stream.h), with no name resolved and no
    // socket made.
    StreamOpener* setStreamOpener(StreamOpener* opener) {
        return std::exchange(streamOpener_, opener);
    }
    StreamOpener* streamOpener() const { return streamOpener_; }

    // The OAuth access tokens of the session's accounts, in memory only.
    AccessTokens& accessTokens() { return accessTokens_; }

private:
    HostCache hostCache_{kHostCacheCapacity};
    std::optional<std::string> resolverServers_;
    SocketObserver* socketObserver_ = nullptr;
    StreamOpener* streamOpener_ = nullptr;
    AccessTokens accessTokens_;
};

}  // namespace postvane
