#include "core/mail/pop3_client.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <utility>
#include <vector>

#include "core/mail/apop.h"
#include "core/mail/command_text.h"
#include "core/mail/pop3_replies.h"
#include "core/mail/unique_ids.h"
#include "core/text/own_texts.h"

namespace postvane {
namespace {

// The "pop3" port, 0 until looked up (pop3Port): process-wide because it is
// what the system says, the same for every session. Atomic: sessions on two
// threads may ask at once.
std::atomic<int> gPop3Port{0};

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

}  // namespace

std::string commandProgressText(std::string_view commandLine) {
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

namespace {

// What the user is told was missing when the account's method is not
// offered.
std::string notOfferedReason(SignInMethod method) {
    switch (method) {
        case SignInMethod::Apop:
            return ownText(OwnText::NotOfferedApop);
        case SignInMethod::SaslPlain:
            return ownText(OwnText::NotOfferedPlain);
        default:
            return ownText(OwnText::NotOfferedOAuth);
    }
}

// The data block of TOP follows only a status of exactly "+OK".
bool dataBlockFollows(std::string_view status, void*) {
    return statusWord(status) == kStatusOk;
}

std::span<char> statusSpan(char (&buffer)[kStatusBufferSize]) {
    return std::span<char>(buffer, kStatusReadSize);
}

}  // namespace

// The box of a refused USER/PASS or APOP login says all there is unless a
// response code tells more.
Pop3Client::SignInResult Pop3Client::refusedLogin(std::string_view reply, bool ok,
                                                  NetFailure failure) {
    if (ok) return {true, NetFailure::None};
    const LoginRefusal refusal = refusalFor(responseCode(reply));
    std::string reason = refusal == LoginRefusal::Credentials ? std::string() : serverReason(reply);
    return {false, failure, refusal, std::move(reason)};
}

int pop3Port() {
    if (gPop3Port.load() == 0) {
        const servent* entry = ::getservbyname("pop3", "tcp");
        gPop3Port.store(entry != nullptr ? ntohs(static_cast<std::uint16_t>(entry->s_port))
                                         : kFallbackPop3Port);
    }
    return gPop3Port.load();
}

bool pop3PortKnown() {
    return gPop3Port.load() != 0;
}

NetFailure Pop3Client::sendCommand(std::string_view commandLine, ProgressSink& sink) {
    return sendLine(commandLine, commandProgressText(commandLine), sink);
}

NetFailure Pop3Client::sendLine(std::string_view line, std::string_view progressText,
                                ProgressSink& sink) {
    if (!connected()) return NetFailure::SocketError;
    // After a Cancel nothing is sent, so the progress must not claim it was.
    if (context_->cancelRequested()) return NetFailure::Cancelled;
    notifyProgress(sink, ProgressState::Sending, progressText);
    return dropOnFailure(connection_.sendAll(line, kSendChunk));
}

NetFailure Pop3Client::dropOnFailure(NetFailure failure) {
    if (failure != NetFailure::None) close();
    return failure;
}

void Pop3Client::queueCommand(std::string_view commandLine) {
    unsent_.emplace_back(commandLine);
}

void Pop3Client::queueList(long number) {
    queueCommand(NumberedLine("LIST", number).text());
}

void Pop3Client::queueTop(long number, int lines) {
    queueCommand(NumberedLine("TOP", number, lines).text());
}

void Pop3Client::queueDele(long number) {
    queueCommand(NumberedLine("DELE", number).text());
}

void Pop3Client::queueUidl() {
    queueCommand(kUidlCommand);
}

// Once half the window has been answered, moves queued commands into the
// connection's send queue while the window has room, and hands them to the
// system at once (what it does not take goes with the next read); nothing
// after a Cancel.
void Pop3Client::topUpWindow() {
    if (unsent_.empty() || inFlight_.size() > kWindowRefillAt || context_->cancelRequested())
        return;
    while (!unsent_.empty() && inFlight_.size() < kMaxCommandsInFlight) {
        const std::string& next = unsent_.front();
        if (!inFlight_.empty() && bytesInFlight_ + next.size() > kMaxBytesInFlight) break;
        connection_.queueSend(next);
        bytesInFlight_ += next.size();
        inFlight_.push_back(std::move(unsent_.front()));
        unsent_.pop_front();
    }
    connection_.sendQueuedNow();
}

// Sends `commandLine`, or, when commands are queued, takes the oldest one's
// place for its reply (`pipelined` set): it must be the same line.
NetFailure Pop3Client::sendOrTake(std::string_view commandLine, ProgressSink& sink,
                                  bool& pipelined) {
    pipelined = false;
    if (queuedCommands() == 0) return sendCommand(commandLine, sink);
    if (!connected()) return NetFailure::SocketError;
    if (context_->cancelRequested()) {
        // Replies on their way would be taken for those of later commands.
        return inFlight_.empty() ? NetFailure::Cancelled : dropOnFailure(NetFailure::Cancelled);
    }
    topUpWindow();
    if (inFlight_.empty() || inFlight_.front() != commandLine) {
        return dropOnFailure(NetFailure::BadReply);
    }
    pipelined = true;
    notifyProgress(sink, ProgressState::Sending, commandProgressText(commandLine));
    bytesInFlight_ -= inFlight_.front().size();
    inFlight_.pop_front();
    // The next ones go out while this reply is read.
    topUpWindow();
    return NetFailure::None;
}

NetFailure Pop3Client::discardQueued() {
    unsent_.clear();
    ProgressSink quiet;
    std::vector<char> buffer(kTopBufferSize);
    while (!inFlight_.empty()) {
        const std::string line = inFlight_.front();
        bool pipelined = false;
        ReplyWindow window(connection_);
        NetFailure failure = sendOrTake(line, quiet, pipelined);
        if (failure == NetFailure::None) {
            const bool block = line.starts_with("TOP ") || line == kUidlCommand;
            failure = block ? readTop(buffer).failure : readStatus(buffer).failure;
        }
        if (failure != NetFailure::None) return dropOnFailure(failure);
    }
    return NetFailure::None;
}

Pop3Client::Status Pop3Client::readStatus(std::span<char> buffer) {
    const ReadResult read = connection_.readUntil(buffer, statusLineTest, nullptr);
    return {read.reply, read.ok() && statusIsOk(read.reply), dropOnFailure(read.failure)};
}

// The status line and, after exactly "+OK", the block that follows, as top
// says; any failure drops the connection.
Pop3Client::TopRead Pop3Client::readTop(std::span<char> buffer) {
    const ReadResult status = connection_.readUntil(buffer, statusLineTest, nullptr);
    if (!status.ok()) return {std::nullopt, dropOnFailure(status.failure)};
    if (!dataBlockFollows(status.reply, nullptr)) return {};
    // The block usually came with the status line and waits in the
    // read-ahead; it is read over the status line.
    const ReadResult block = connection_.readUntil(buffer, dataBlockTest, nullptr);
    if (block.ok()) return {TopBlock{block.reply, false}};
    if (block.failure != NetFailure::ReplyTooLong || buffer.size() < 2) {
        return {std::nullopt, dropOnFailure(block.failure)};
    }
    // The buffer is full of the block's first bytes; the rest goes, so that
    // one overlong block does not cost the replies after it.
    const std::string_view kept(buffer.data(), buffer.size() - 1);
    const NetFailure dropped = connection_.dropRestOfReply(
        kept, kDataBlockEndOverlap, dataBlockTest, kMaxDroppedBlockBytes, nullptr);
    if (dropped != NetFailure::None) return {std::nullopt, dropOnFailure(dropped)};
    return {TopBlock{kept, true}};
}

Pop3Client::Status Pop3Client::command(std::string_view commandLine, std::span<char> buffer,
                                       ProgressSink& sink) {
    ReplyWindow window(connection_);
    bool pipelined = false;
    const NetFailure sent = sendOrTake(commandLine, sink, pipelined);
    if (sent != NetFailure::None) return {{}, false, sent, pipelined};
    Status status = readStatus(buffer);
    status.pipelined = pipelined;
    return status;
}

Pop3Client::SignInResult Pop3Client::login(const SignInTarget& target, const SignInRequest& request,
                                           std::span<char> buffer, ProgressSink& sink) {
    // The last guard against a text that would end a login command early and
    // make the rest a command of its own (or, inside a SASL response, move
    // its fields); the session refuses such texts before it connects.
    if (!fitsInCommandLine(request.userName) || !fitsInCommandLine(request.secret)) {
        return {false, NetFailure::UnsendableCommand};
    }
    // The time-stamp is copied out first: the replies overwrite the greeting.
    const std::optional<std::string> timestamp = apopTimestamp(target.greeting);
    const SignInContext context{request.useApop, timestamp.has_value(), secured(), saslOffer()};
    const LoginCommand chosen = chooseLoginCommand(request.method, context);
    if (chosen == LoginCommand::NotOffered) {
        return {false, NetFailure::None, LoginRefusal::NotOffered,
                notOfferedReason(request.method)};
    }
    if (chosen != LoginCommand::UserPass && chosen != LoginCommand::Apop) {
        return authenticate(chosen, target, request, buffer, sink);
    }
    Status status;
    if (chosen == LoginCommand::Apop) {
        const std::string digest = apopDigest(*timestamp, request.secret);
        if (digest.empty()) return {false, NetFailure::NoTlsLibrary};
        status =
            command("APOP " + std::string(request.userName) + ' ' + digest + "\r\n", buffer, sink);
    } else {
        status = command("USER " + std::string(request.userName) + "\r\n", buffer, sink);
        if (status.ok) {
            status = command("PASS " + std::string(request.secret) + "\r\n", buffer, sink);
        }
    }
    return refusedLogin(status.text, status.ok, status.failure);
}

// Asks for STLS and, on "+OK", secures the connection. StartTlsRefused when
// the server said anything but "+OK", otherwise the connection's or the
// handshake's failure.
NetFailure Pop3Client::secureWithStls(std::string_view hostName, std::span<char> buffer,
                                      ProgressSink& sink) {
    ReplyWindow window(connection_);
    const NetFailure sent = sendCommand(kStlsCommand, sink);
    if (sent != NetFailure::None) return sent;
    const Status reply = readStatus(buffer);
    if (!reply.ok) {
        // A reply that arrived but is not "+OK" is the server's refusal.
        const bool refused = !reply.text.empty() || reply.failure == NetFailure::None;
        return refused ? NetFailure::StartTlsRefused : reply.failure;
    }
    return connection_.startTls(hostName, sink);
}

// Asks CAPA and keeps what the server lists. A refusal (any status but
// "+OK", in any case) or no status at all within the wait leaves no
// capabilities, and the login goes on as with a server that never heard of
// CAPA. Once a "+OK" has come the list must follow whole: a list cut short,
// one that outgrows kCapaBufferSize or does not end within the wait breaks
// the connection's step with the server, and that failure returns, as does
// any failure to send or receive the status.
NetFailure Pop3Client::askCapabilities(ProgressSink& sink) {
    capabilities_ = Capabilities();
    std::vector<char> buffer(kCapaBufferSize);
    ReplyWindow window(connection_);
    const NetFailure sent = sendCommand(kCapaCommand, sink);
    if (sent != NetFailure::None) return sent;
    const ReadResult status = connection_.readUntil(buffer, statusLineTest, nullptr);
    if (status.failure == NetFailure::TimedOut || status.failure == NetFailure::ReplyTimedOut) {
        return NetFailure::None;
    }
    if (!status.ok()) return dropOnFailure(status.failure);
    if (!statusIsOk(status.reply)) return NetFailure::None;
    const ReadResult list = connection_.readUntil(buffer, dataBlockTest, nullptr);
    if (!list.ok()) return dropOnFailure(list.failure);
    capabilities_ = parseCapabilities(list.reply);
    return NetFailure::None;
}

// Ends a connection that could not be secured: no QUIT or anything else
// crosses the line in the clear.
LoginOutcome Pop3Client::refuseInsecure(NetFailure failure) {
    close();
    return {LoginResult::ConnectFailed, failure};
}

LoginOutcome Pop3Client::connectAndLogin(std::string_view host, std::string_view userName,
                                         std::string_view password, bool tryApop,
                                         ProgressSink& sink) {
    return connectAndLogin(
        host, SignInRequest{userName, password, SignInMethod::Automatic, tryApop}, sink);
}

LoginOutcome Pop3Client::connectAndLogin(std::string_view host, const SignInRequest& request,
                                         ProgressSink& sink) {
    close();
    std::optional<HostForm> target = parseHostForm(host);
    if (!target) return {LoginResult::ConnectFailed, hostFormFailure(host)};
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
    ConnectResult made = connectToHost(*context_, target->name, port, sink);
    if (!made.connection.isOpen()) return {LoginResult::ConnectFailed, made.failure};
    connection_ = std::move(made.connection);
    Status status;
    {
        // The greeting is the reply to the connection, the handshake before it
        // included.
        ReplyWindow window(connection_);
        if (target->security == ConnectionSecurity::Tls) {
            const NetFailure secured = connection_.startTls(target->name, sink);
            if (secured != NetFailure::None) return refuseInsecure(secured);
        }
        status = readStatus(buffer);
    }
    // STLS overwrites the buffer, and the server does not greet again: keep
    // the greeting for its APOP time-stamp.
    std::string greetingText(status.text);
    if (status.ok) {
        NetFailure asked = askCapabilities(sink);
        if (target->security == ConnectionSecurity::StartTls) {
            // Nothing but STLS may cross in the clear, not even QUIT.
            if (asked != NetFailure::None) return refuseInsecure(asked);
            const NetFailure secured = secureWithStls(target->name, buffer, sink);
            if (secured != NetFailure::None) return refuseInsecure(secured);
            // What was listed in the clear may have been put there by someone
            // on the path; only the secured answer counts (RFC 2595).
            asked = askCapabilities(sink);
        }
        if (asked != NetFailure::None) status = {{}, false, asked};
    }
    // A greeting or CAPA answer that broke is no refusal of the credentials,
    // which were never sent; a "-ERR" greeting is the server's refusal.
    const LoginRefusal before = status.failure == NetFailure::None
                                    ? LoginRefusal::Credentials
                                    : LoginRefusal::BrokeBeforeSignIn;
    SignInResult signedIn{false, status.failure, before};
    if (status.ok) {
        notifyProgress(sink, ProgressState::Capabilities, capabilities_.summary());
        signedIn = login({greetingText, target->name, port}, request, buffer, sink);
    }
    if (signedIn.ok) return {LoginResult::LoggedIn, NetFailure::None};
    // A failure of the connection has dropped it already: QUIT goes only to
    // a server that refused in step.
    if (connected()) {
        char quitReply[kStatusBufferSize];
        command("QUIT\r\n", statusSpan(quitReply), sink);
    }
    close();
    return {LoginResult::LoginFailed, signedIn.failure, signedIn.refusal,
            std::move(signedIn.reason)};
}

CommandValue<Pop3Client::MailboxStatus> Pop3Client::stat(ProgressSink& sink) {
    char buffer[kStatusBufferSize];
    const Status status = command("STAT\r\n", statusSpan(buffer), sink);
    if (!status.ok) return {std::nullopt, status.failure};
    TwoNumbers numbers = parseTwoNumbers(status.text);
    return {MailboxStatus{numbers.first, numbers.second}, NetFailure::None};
}

CommandValue<long> Pop3Client::list(long number, ProgressSink& sink) {
    char buffer[kStatusBufferSize];
    const Status status = command(NumberedLine("LIST", number).text(), statusSpan(buffer), sink);
    if (!status.ok) return {std::nullopt, status.failure};
    const TwoNumbers numbers = parseTwoNumbers(status.text);
    // Only a reply that gives numbers can show it belongs to another message.
    if (status.pipelined && statusWord(status.text) == kStatusOk && numbers.first != number) {
        return {std::nullopt, dropOnFailure(NetFailure::BadReply)};
    }
    return {numbers.second, NetFailure::None};
}

CommandValue<TopBlock> Pop3Client::top(long number, int lines, std::span<char> buffer,
                                       ProgressSink& sink) {
    return blockCommand(NumberedLine("TOP", number, lines).text(), buffer, sink);
}

CommandValue<TopBlock> Pop3Client::uidl(std::span<char> buffer, ProgressSink& sink) {
    return blockCommand(kUidlCommand, buffer, sink);
}

CommandValue<TopBlock> Pop3Client::blockCommand(std::string_view commandLine,
                                                std::span<char> buffer, ProgressSink& sink) {
    ReplyWindow window(connection_);
    bool pipelined = false;
    const NetFailure sent = sendOrTake(commandLine, sink, pipelined);
    if (sent != NetFailure::None) return {std::nullopt, sent};
    const TopRead read = readTop(buffer);
    if (!read.block) return {std::nullopt, read.failure};
    // A block that opens with a status line is the next reply taken for this
    // one: the server answers out of step.
    if (pipelined && startsWithStatusWord(read.block->text)) {
        return {std::nullopt, dropOnFailure(NetFailure::BadReply)};
    }
    return {read.block, NetFailure::None};
}

CommandOutcome Pop3Client::dele(long number, ProgressSink& sink) {
    char buffer[kStatusBufferSize];
    const Status status = command(NumberedLine("DELE", number).text(), statusSpan(buffer), sink);
    return {status.ok, status.failure};
}

CommandOutcome Pop3Client::quit(ProgressSink& sink) {
    char buffer[kStatusBufferSize];
    const Status status = command("QUIT\r\n", statusSpan(buffer), sink);
    return {status.ok, status.failure};
}

CommandOutcome Pop3Client::rset(ProgressSink& sink) {
    char buffer[kStatusBufferSize];
    const Status status = command("RSET\r\n", statusSpan(buffer), sink);
    return {status.ok, status.failure};
}

}  // namespace postvane
