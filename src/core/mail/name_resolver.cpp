#include "core/mail/name_resolver.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/mail/socket_wait.h"

namespace postvane {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Lookup {
    bool done = false;
    bool timedOut = false;
    AddressList addresses;
};

void onAddressesResolved(void* arg, int status, int /*timeouts*/, ares_addrinfo* result) {
    auto* lookup = static_cast<Lookup*>(arg);
    lookup->done = true;
    lookup->timedOut = status == ARES_ETIMEOUT;
    if (status != ARES_SUCCESS || result == nullptr) {
        if (result != nullptr) ares_freeaddrinfo(result);
        return;
    }
    for (const ares_addrinfo_node* node = result->nodes; node != nullptr; node = node->ai_next) {
        std::optional<PeerAddress> address = PeerAddress::fromSocketAddress(node->ai_addr);
        // c-ares lists an address once per socket type it was asked for;
        // each is tried once.
        if (address && std::find(lookup->addresses.begin(), lookup->addresses.end(), *address) ==
                           lookup->addresses.end()) {
            lookup->addresses.push_back(*address);
        }
    }
    ares_freeaddrinfo(result);
}

// How long c-ares waits for its first answer. With an inactivity limit the
// tries together fit inside it (c-ares doubles the wait for each further
// try), so that a resolver that never answers is reported as a time-out when
// the caller said, not after c-ares' own schedule.
int firstTryTimeoutMs(const RunContext& context) {
    const int seconds = context.waitTimeoutSeconds();
    if (seconds == 0) return kResolverTimeoutMs;
    const int allTries = (1 << kResolverTries) - 1;  // 1 + 2 + 4 ... shares
    return std::max(seconds * 1000 / allTries, 1);
}

// One c-ares channel for one query, destroyed with the object. Destroying it
// ends any query still in flight (its callback then sees a failure).
class ResolverChannel {
public:
    explicit ResolverChannel(const NetContext& context) {
        // The library's own state, the same for every channel: set up once.
        static std::once_flag initialised;
        std::call_once(initialised, [] { ares_library_init(ARES_LIB_INIT_ALL); });
        ares_options options{};
        options.timeout = firstTryTimeoutMs(context);
        options.tries = kResolverTries;
        ok_ = ares_init_options(&channel_, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) ==
              ARES_SUCCESS;
        if (ok_ && context.resolverServers()) {
            ok_ = ares_set_servers_ports_csv(channel_, context.resolverServers()->c_str()) ==
                  ARES_SUCCESS;
        }
    }
    ~ResolverChannel() {
        if (channel_ != nullptr) ares_destroy(channel_);
    }
    ResolverChannel(const ResolverChannel&) = delete;
    ResolverChannel& operator=(const ResolverChannel&) = delete;

    bool ok() const { return ok_; }
    ares_channel get() const { return channel_; }

private:
    ares_channel channel_ = nullptr;
    bool ok_ = false;
};

// Polls the channel's sockets once for at most one slice and lets c-ares
// handle what became ready, its own time-outs included.
bool pollChannelOnce(ares_channel channel, const WaitDeadline& deadline) {
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    int bits = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
    std::vector<pollfd> fds;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        short events = 0;
        if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
        if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
        if (events != 0) fds.push_back(pollfd{sockets[i], events, 0});
    }
    timeval longest{0, suseconds_t{kPollSliceMs} * 1000};
    timeval next{};
    timeval* until = ares_timeout(channel, &longest, &next);
    int limitMs = static_cast<int>(until->tv_sec * 1000 + until->tv_usec / 1000);
    int ready = ::poll(fds.data(), fds.size(), deadline.sliceMs(limitMs));
    if (ready < 0 && errno != EINTR) return false;
    bool handled = false;
    for (const pollfd& fd : fds) {
        if (fd.revents == 0) continue;
        bool readable = (fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
        bool writable = (fd.revents & POLLOUT) != 0;
        ares_process_fd(channel, readable ? fd.fd : ARES_SOCKET_BAD,
                        writable ? fd.fd : ARES_SOCKET_BAD);
        handled = true;
    }
    if (!handled) ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
    return true;
}

// Asks the resolver for the A and AAAA records of `name`; same wait loop as
// every other wait: idle routine, cancel check, one short poll.
ResolvedHost askResolver(const NetContext& context, const std::string& name) {
    // Destroying the channel calls back for a query still in flight: the
    // lookup must outlive it.
    Lookup lookup;
    ResolverChannel channel(context);
    if (!channel.ok()) return {{}, NetFailure::NameNotFound};
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ares_getaddrinfo(channel.get(), name.c_str(), nullptr, &hints, onAddressesResolved, &lookup);
    WaitDeadline deadline(context);
    while (!lookup.done) {
        context.runIdleRoutine();
        if (context.cancelRequested()) return {{}, NetFailure::Cancelled};
        if (deadline.expired()) return {{}, expiryFailure(deadline)};
        if (!pollChannelOnce(channel.get(), deadline)) break;
    }
    if (lookup.timedOut) return {{}, NetFailure::TimedOut};
    if (lookup.addresses.empty()) return {{}, NetFailure::NameNotFound};
    return {std::move(lookup.addresses), NetFailure::None};
}

// The address `name` writes itself, when it is a dotted IPv4 or an IPv6
// address: those are never looked up.
std::optional<PeerAddress> literalAddress(std::string_view name, const std::string& text) {
    if (looksNumeric(name)) {
        const in_addr_t address = ::inet_addr(text.c_str());
        if (address != kNoAddress) return PeerAddress::ipv4(address);
    }
    if (name.find(':') != std::string_view::npos) return parseIpv6Literal(name);
    return std::nullopt;
}

}  // namespace

std::string_view lastLabel(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

bool looksNumeric(std::string_view name) {
    std::string_view label = lastLabel(name);
    return label.empty() || !isAsciiLetter(label.front());
}

ResolvedHost resolveHost(NetContext& context, std::string_view name, ProgressSink& sink) {
    notifyProgress(sink, ProgressState::Resolving, name);
    const std::string text(name);
    if (auto literal = literalAddress(name, text)) return {{*literal}, NetFailure::None};
    if (auto cached = context.hostCache().find(name); cached && !cached->empty()) {
        return {std::move(*cached), NetFailure::None};
    }
    if (context.cancelRequested()) return {{}, NetFailure::Cancelled};
    ResolvedHost resolved = askResolver(context, text);
    if (resolved.found()) context.hostCache().remember(name, resolved.addresses);
    return resolved;
}

}  // namespace postvane
