#include "core/mail/pop3_client.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <vector>

#include "core/mail/apop.h"
#include "core/mail/pop3_replies.h"

namespace postvane {
namespace {

constexpr int kMaxPort = 65535;
constexpr std::size_t kMaxPortDigits = 5;

std::optional<int> gPop3Port;

// Room for the longest numbered command: "TOP", two numbers of any size,
// two spaces and CR LF.
constexpr std::size_t kNumberedLineSize = 48;

// "<verb> <number>[ <lines>]\r\n", formatted without allocating.
class NumberedLine {
public:
    NumberedLine(std::string_view verb, long number, std::optional<int> lines = std::nullopt) {
        char* out = std::copy(verb.begin(), verb.end(), text_);
        *out++ = ' ';
        out = std::to_chars(out, std::end(text_), number).ptr;
        if (lines) {
            *out++ = ' ';
            out = std::to_chars(out, std::end(text_), *lines).ptr;
        }
        *out++ = '\r';
        *out++ = '\n';
        length_ = static_cast<std::size_t>(out - text_);
    }
    std::string_view text() const { return {text_, length_}; }

private:
    char text_[kNumberedLineSize];
    std::size_t length_ = 0;
};

constexpr std::string_view kApopVerb = "APOP ";
constexpr std::string_view kMaskedDigest = " xxxx";

// What the progress shows for a command line (see commandProgressText).
std::string progressView(std::string_view commandLine) {
    if (commandLine.find("PASS") != std::string_view::npos) {
        return std::string(kMaskedPasswordText);
    }
    if (commandLine.starts_with(kApopVerb)) {
        // The digest stands in for the password: anyone who reads it can
        // replay the login against the same greeting.
        std::string_view rest = commandLine.substr(kApopVerb.size());
        std::string_view user = rest.substr(0, rest.find(' '));
        return std::string(kApopVerb) + std::string(user) + std::string(kMaskedDigest);
    }
    return std::string(commandLine);
}

// The data block of TOP follows only a status of exactly "+OK".
bool dataBlockFollows(std::string_view status, void*) {
    return statusWord(status) == kStatusOk;
}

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

HostAndPort splitHostPort(std::string_view host) {
    std::size_t colon = host.rfind(':');
    if (colon == std::string_view::npos) return {host, std::nullopt};
    std::string_view digits = host.substr(colon + 1);
    if (digits.empty() || digits.size() > kMaxPortDigits) return {host, std::nullopt};
    int port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 ||
        port > kMaxPort) {
        return {host, std::nullopt};
    }
    return {host.substr(0, colon), port};
}

std::string commandProgressText(std::string_view commandLine) {
    return progressView(commandLine);
}

Pop3Client::~Pop3Client() {
    close();
}

Pop3Client::Pop3Client(Pop3Client&& other) noexcept
    : socket_(std::exchange(other.socket_, kInvalidSocket)), failure_(other.failure_) {}

Pop3Client& Pop3Client::operator=(Pop3Client&& other) noexcept {
    if (this != &other) {
        close();
        socket_ = std::exchange(other.socket_, kInvalidSocket);
        failure_ = other.failure_;
    }
    return *this;
}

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
    // After a Cancel nothing is sent, so the progress must not claim it was.
    if (cancelRequested()) {
        setNetFailure(NetFailure::Cancelled);
        return false;
    }
    notifyProgress(sink, ProgressState::Sending, progressView(commandLine));
    return sendAll(socket_, commandLine, kSendChunk) >= 0;
}

bool Pop3Client::readStatus(std::span<char> buffer, std::string_view* reply) {
    std::size_t length = 0;
    if (!readUntil(socket_, buffer, statusLineTest, nullptr, &length)) return false;
    std::string_view text(buffer.data(), length);
    if (reply != nullptr) *reply = text;
    return statusIsOk(text);
}

bool Pop3Client::command(std::string_view commandLine, std::span<char> buffer, ProgressSink& sink,
                         std::string_view* reply) {
    ReplyWindow window;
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
    if (timestamp) {
        std::string line =
            "APOP " + std::string(userName) + ' ' + apopDigest(*timestamp, password) + "\r\n";
        return command(line, buffer, sink);
    }
    return command("USER " + std::string(userName) + "\r\n", buffer, sink) &&
           command("PASS " + std::string(password) + "\r\n", buffer, sink);
}

// Asks for STLS and, on "+OK", secures the connection. False, with
// StartTlsRefused when the server said anything but "+OK", otherwise the
// socket layer's or handshake's failure.
bool Pop3Client::secureWithStls(std::string_view hostName, std::span<char> buffer,
                                ProgressSink& sink) {
    ReplyWindow window;
    if (!sendCommand(kStlsCommand, sink)) return false;
    std::string_view reply;
    if (!readStatus(buffer, &reply)) {
        // A reply that arrived but is not "+OK" is the server's refusal.
        if (!reply.empty() || lastNetFailure() == NetFailure::None) {
            setNetFailure(NetFailure::StartTlsRefused);
        }
        return false;
    }
    return startTls(socket_, hostName, sink);
}

// Ends a connection that could not be secured: no QUIT or anything else
// crosses the line in the clear.
LoginResult Pop3Client::refuseInsecure() {
    failure_ = lastNetFailure();
    close();
    return LoginResult::ConnectFailed;
}

LoginResult Pop3Client::connectAndLogin(std::string_view host, std::string_view userName,
                                        std::string_view password, bool tryApop,
                                        ProgressSink& sink) {
    close();
    clearNetFailure();
    failure_ = NetFailure::None;
    std::optional<HostForm> target = parseHostForm(host);
    if (!target) {
        setNetFailure(NetFailure::UnsupportedHostForm);
        failure_ = NetFailure::UnsupportedHostForm;
        return LoginResult::ConnectFailed;
    }
    int port = 0;
    if (target->port) {
        port = *target->port;
    } else if (target->security == ConnectionSecurity::Tls) {
        port = kPop3sPort;
    } else {
        if (!pop3PortKnown()) notifyProgress(sink, ProgressState::Resolving, target->name);
        port = pop3Port();
    }
    std::vector<char> buffer(kLoginBufferSize);
    socket_ = connectToHost(target->name, port, sink);
    if (!connected()) {
        failure_ = lastNetFailure();
        return LoginResult::ConnectFailed;
    }
    std::string_view greeting;
    bool greeted = false;
    {
        // The greeting is the reply to the connection, the handshake before it
        // included.
        ReplyWindow window;
        if (target->security == ConnectionSecurity::Tls && !startTls(socket_, target->name, sink)) {
            return refuseInsecure();
        }
        greeted = readStatus(buffer, &greeting);
    }
    // STLS overwrites the buffer, and the server does not greet again: keep
    // the greeting for its APOP time-stamp.
    std::string greetingText(greeting);
    if (greeted && target->security == ConnectionSecurity::StartTls &&
        !secureWithStls(target->name, buffer, sink)) {
        return refuseInsecure();
    }
    if (greeted && login(greetingText, userName, password, tryApop, buffer, sink)) {
        return LoginResult::LoggedIn;
    }
    failure_ = lastNetFailure();
    char quitReply[kStatusBufferSize];
    command("QUIT\r\n", statusSpan(quitReply), sink);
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
    if (!finish(command(NumberedLine("LIST", number).text(), statusSpan(buffer), sink, &reply))) {
        return std::nullopt;
    }
    return parseTwoNumbers(reply).second;
}

std::optional<std::string_view> Pop3Client::top(long number, int lines, std::span<char> buffer,
                                                ProgressSink& sink) {
    clearNetFailure();
    ReplyWindow window;
    if (!sendCommand(NumberedLine("TOP", number, lines).text(), sink)) {
        finish(false);
        return std::nullopt;
    }
    // The status line and the data block, in one receive when both are there.
    std::size_t length = 0;
    TwoPartRead read = readUntilThen(socket_, buffer, statusLineTest, dataBlockFollows,
                                     dataBlockTest, nullptr, &length);
    if (!finish(read == TwoPartRead::HeadAndBody)) return std::nullopt;
    return std::string_view(buffer.data(), length);
}

bool Pop3Client::dele(long number, ProgressSink& sink) {
    clearNetFailure();
    char buffer[kStatusBufferSize];
    return finish(command(NumberedLine("DELE", number).text(), statusSpan(buffer), sink));
}

bool Pop3Client::quit(ProgressSink& sink) {
    clearNetFailure();
    char buffer[kStatusBufferSize];
    return finish(command("QUIT\r\n", statusSpan(buffer), sink));
}

}  // namespace postvane
