/*
 * Drives a POP3 session over one socket that the client owns. connectAndLogin comes first: it
 * picks the port, connects, reads the greeting and logs in with APOP or with USER and PASS. Later
 * commands send one line and wait for its status before they return. Failures travel through the
 * shared last network failure, which a command clears at its start and finish copies into the
 * client. Replies are views into the buffer they were read into, so the next read there overwrites
 * them.
 */
#include "mail/pop3_client.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <charconv>
#include <utility>
#include <vector>

#include "mail/apop.h"
#include "mail/pop3_replies.h"

namespace postvane {
namespace {

constexpr int kMaxPort = 65535;
constexpr std::size_t kMaxPortDigits = 5;

// Filled by the first pop3Port call and kept for the rest of the run, even when the value is the
// fallback.
std::optional<int> gPop3Port;

std::string numberedCommand(std::string_view verb, long number) {
    return std::string(verb) + ' ' + std::to_string(number) + "\r\n";
}

// Offers kStatusReadSize bytes of the array; readUntil keeps one of them for the closing NUL.
std::span<char> statusSpan(char (&buffer)[kStatusBufferSize]) {
    return std::span<char>(buffer, kStatusReadSize);
}

}  // namespace

int pop3Port() {
    if (!gPop3Port) {
        const servent* entry = ::getservbyname("pop3", "tcp");
        gPop3Port =
            entry != nullptr ? ntohs(static_cast<std::uint16_t>(entry->s_port)) : kFallbackPop3Port;
    }
    return *gPop3Port;
}

bool pop3PortKnown() {
    return gPop3Port.has_value();
}

// Splits off a port only when the text after the last colon is entirely a number from 1 to 65535.
// "mail:995" gives "mail" and 995; "mail:" and "mail:70000" come back whole, without a port.
HostAndPort splitHostPort(std::string_view host) {
    std::size_t colon = host.rfind(':');
    if (colon == std::string_view::npos) return {host, std::nullopt};
    std::string_view digits = host.substr(colon + 1);
    if (digits.empty() || digits.size() > kMaxPortDigits) return {host, std::nullopt};
    int port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first character that is no digit, so "11x" reads as 11 and is
    // refused because `end` falls short.
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 ||
        port > kMaxPort) {
        return {host, std::nullopt};
    }
    return {host.substr(0, colon), port};
}

std::string commandProgressText(std::string_view commandLine) {
    // PASS anywhere in the line masks the whole text, which keeps the password of a PASS command
    // from the progress sink.
    if (commandLine.find("PASS") != std::string_view::npos) {
        return std::string(kMaskedPasswordText);
    }
    return std::string(commandLine);
}

Pop3Client::~Pop3Client() {
    close();
}

Pop3Client::Pop3Client(Pop3Client&& other) noexcept
    : socket_(std::exchange(other.socket_, kInvalidSocket)), failure_(other.failure_) {}

Pop3Client& Pop3Client::operator=(Pop3Client&& other) noexcept {
    if (this != &other) {
        // The current connection must go first, or its descriptor would be overwritten and leak.
        close();
        socket_ = std::exchange(other.socket_, kInvalidSocket);
        failure_ = other.failure_;
    }
    return *this;
}

// Hands the socket to the caller, who must now close it; the destructor then finds kInvalidSocket
// and does nothing.
SocketHandle Pop3Client::release() {
    return std::exchange(socket_, kInvalidSocket);
}

void Pop3Client::close() {
    closeSocket(socket_);
}

bool Pop3Client::sendCommand(std::string_view commandLine, ProgressSink& sink) {
    if (!connected()) {
        setNetFailure(NetFailure::SocketError);
        return false;
    }
    std::string progress = commandProgressText(commandLine);
    notifyProgress(sink, ProgressState::Sending, progress);
    return sendAll(socket_, commandLine, kSendChunk) >= 0;
}

// `reply` is filled in for a refusal too, but stays untouched when no complete line arrived.
bool Pop3Client::readStatus(std::span<char> buffer, std::string_view* reply) {
    std::size_t length = 0;
    if (!readUntil(socket_, buffer, statusLineTest, nullptr, &length)) return false;
    std::string_view text(buffer.data(), length);
    if (reply != nullptr) *reply = text;
    return statusIsOk(text);
}

bool Pop3Client::command(std::string_view commandLine, std::span<char> buffer, ProgressSink& sink,
                         std::string_view* reply) {
    return sendCommand(commandLine, sink) && readStatus(buffer, reply);
}

bool Pop3Client::finish(bool ok) {
    failure_ = ok ? NetFailure::None : lastNetFailure();
    return ok;
}

bool Pop3Client::login(std::string_view greeting, std::string_view userName,
                       std::string_view password, bool tryApop, std::span<char> buffer,
                       ProgressSink& sink) {
    // The time-stamp is copied out first: the replies overwrite the greeting.
    std::optional<std::string> timestamp = tryApop ? apopTimestamp(greeting) : std::nullopt;
    // Without a time-stamp, or with tryApop false, login falls to USER and PASS. A refused APOP is
    // not tried again that way.
    if (timestamp) {
        std::string line =
            "APOP " + std::string(userName) + ' ' + apopDigest(*timestamp, password) + "\r\n";
        return command(line, buffer, sink);
    }
    return command("USER " + std::string(userName) + "\r\n", buffer, sink) &&
           command("PASS " + std::string(password) + "\r\n", buffer, sink);
}

LoginResult Pop3Client::connectAndLogin(std::string_view host, std::string_view userName,
                                        std::string_view password, bool tryApop,
                                        ProgressSink& sink) {
    close();
    clearNetFailure();
    failure_ = NetFailure::None;
    HostAndPort target = splitHostPort(host);
    int port = 0;
    if (target.port) {
        port = *target.port;
    } else {
        // Announced only while the port is not cached, since only then does pop3Port look it up.
        if (!pop3PortKnown()) notifyProgress(sink, ProgressState::Resolving, target.name);
        port = pop3Port();
    }
    std::vector<char> buffer(kLoginBufferSize);
    socket_ = connectToHost(target.name, port, sink);
    if (!connected()) {
        failure_ = lastNetFailure();
        return LoginResult::ConnectFailed;
    }
    std::string_view greeting;
    if (readStatus(buffer, &greeting) &&
        login(greeting, userName, password, tryApop, buffer, sink)) {
        return LoginResult::LoggedIn;
    }
    // Saved before QUIT, whose own exchange could overwrite the last failure.
    failure_ = lastNetFailure();
    char quitReply[kStatusBufferSize];
    if (sendCommand("QUIT\r\n", sink)) readStatus(statusSpan(quitReply), nullptr);
    close();
    return LoginResult::LoginFailed;
}

std::optional<Pop3Client::MailboxStatus> Pop3Client::stat(ProgressSink& sink) {
    clearNetFailure();
    char buffer[kStatusBufferSize];
    std::string_view reply;
    if (!finish(command("STAT\r\n", statusSpan(buffer), sink, &reply))) return std::nullopt;
    TwoNumbers numbers = parseTwoNumbers(reply);
    return MailboxStatus{numbers.first, numbers.second};
}

std::optional<long> Pop3Client::list(long number, ProgressSink& sink) {
    clearNetFailure();
    char buffer[kStatusBufferSize];
    std::string_view reply;
    if (!finish(command(numberedCommand("LIST", number), statusSpan(buffer), sink, &reply))) {
        return std::nullopt;
    }
    // The reply repeats the message number before the size: "+OK 2 900" gives 900.
    return parseTwoNumbers(reply).second;
}

// Reads twice into `buffer`: the data block overwrites the status line, and the returned view is
// good only while the caller keeps the buffer unchanged.
std::optional<std::string_view> Pop3Client::top(long number, int lines, std::span<char> buffer,
                                                ProgressSink& sink) {
    clearNetFailure();
    std::string line = "TOP " + std::to_string(number) + ' ' + std::to_string(lines) + "\r\n";
    std::string_view reply;
    if (!finish(command(line, buffer, sink, &reply))) return std::nullopt;
    if (statusWord(reply) != kStatusOk) return std::nullopt;
    std::size_t length = 0;
    if (!finish(readUntil(socket_, buffer, dataBlockTest, nullptr, &length))) return std::nullopt;
    return std::string_view(buffer.data(), length);
}

bool Pop3Client::dele(long number, ProgressSink& sink) {
    clearNetFailure();
    char buffer[kStatusBufferSize];
    return finish(command(numberedCommand("DELE", number), statusSpan(buffer), sink));
}

// Leaves the socket open; close or the destructor ends it.
bool Pop3Client::quit(ProgressSink& sink) {
    clearNetFailure();
    char buffer[kStatusBufferSize];
    return finish(command("QUIT\r\n", statusSpan(buffer), sink));
}

}  // namespace postvane
