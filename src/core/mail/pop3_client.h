#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/mail/capabilities.h"
#include "core/mail/connection.h"
#include "core/mail/net_context.h"
#include "core/mail/net_failure.h"
#include "core/mail/progress_sink.h"
#include "core/mail/response_code.h"
#include "core/mail/sign_in_plan.h"
#include "core/mail/tls_host_form.h"
#include "core/mail/tls_session.h"

namespace postvane {

// Port used when the services database has no "pop3" entry.
inline constexpr int kFallbackPop3Port = 110;
// Buffer for the greeting and the replies to the login commands.
inline constexpr std::size_t kLoginBufferSize = 4096;
// Buffer for the replies to STAT, LIST, DELE, QUIT and RSET, and the size the reader
// is given, so that a status line of at most 118 bytes, CR LF included, fits.
inline constexpr std::size_t kStatusBufferSize = 120;
inline constexpr std::size_t kStatusReadSize = 119;
// The buffer the operations give to top.
inline constexpr std::size_t kTopBufferSize = 20000;
// Most bytes of a TOP block beyond its buffer that top reads and drops to
// find the block's end; a block longer still fails it (ReplyTooLong). A
// header a hundred times the buffer is no mail, and a server that sends
// such a block for ever must not hold the connection: the reply's wait
// limit bounds the time, this bounds the bytes.
inline constexpr std::size_t kMaxDroppedBlockBytes = std::size_t{16} * 1024 * 1024;
// The command that turns a plain connection into a secured one (RFC 2595).
inline constexpr std::string_view kStlsCommand = "STLS\r\n";
// What the progress shows for any command line that contains "PASS".
inline constexpr std::string_view kMaskedPasswordText = "PASS xxxx";
// What the progress shows for the SASL response that carries the secret.
inline constexpr std::string_view kMaskedSaslResponseText = "xxxx";
// Most continuation lines ("+ ...") a SASL exchange answers before the
// client gives it up with "*": the prompt for the credentials, and one error
// challenge.
inline constexpr int kMaxSaslChallenges = 2;

// The window of pipelined commands: at most this many commands, and this
// many bytes of them, are sent ahead of the reply being read. The window is
// topped up once half of it has been answered, so that commands go out in
// batches (one send for many) and the server never runs out of work while
// the next batch travels. Half a window must keep a line busy for a round
// trip: 1024 messages of 400-byte headers are 450 KB, more than a line of
// 50 Mbit/s carries in 50 ms (310 KB). Every wait reads while it sends, so a
// server that stops reading until we read cannot hold us, however many
// commands are queued.
inline constexpr std::size_t kMaxCommandsInFlight = 4096;
inline constexpr std::size_t kMaxBytesInFlight = 65536;
inline constexpr std::size_t kWindowRefillAt = kMaxCommandsInFlight / 2;

// Every command's reply, and the greeting (the TLS handshake of "pop3s://"
// included), must complete within a ReplyWindow (connection.h).

// Outcome of connectAndLogin; the values are the ones callers rely on.
enum class LoginResult : int {
    LoggedIn = 1,
    ConnectFailed = -1,  // the host could not be resolved or connected
    LoginFailed = -2,    // greeting or login refused, or the connection broke during login
};

// The server port of this process: the "pop3" services entry, else
// kFallbackPop3Port, looked up on the first call and remembered. The one
// value kept for the whole process rather than for a session: it is what the
// system says, the same for every session.
int pop3Port();
bool pop3PortKnown();

// The progress text of a command line: the line itself, kMaskedPasswordText
// when it contains "PASS" anywhere, or "APOP <user> xxxx" for an APOP line,
// whose digest is as good as the password for replaying the login.
std::string commandProgressText(std::string_view commandLine);

// What connectAndLogin did, and the reason at the connection's level: None
// when the server itself refused (StartTlsRefused when it refused STLS).
// For a LoginFailed that the server refused, `refusal` says why (read from
// its response code), and `serverReason` what the user should be shown of
// it: the server's text of a sign-in that was not refused for its
// credentials or that went through AUTH (with an OAuth error challenge's
// status), what was missing for NotOffered; empty for a USER/PASS or APOP
// login refused for its credentials, whose message says all there is.
struct LoginOutcome {
    LoginOutcome() = default;
    LoginOutcome(LoginResult r, NetFailure f, LoginRefusal why = LoginRefusal::Credentials,
                 std::string reason = {})
        : result(r), failure(f), refusal(why), serverReason(std::move(reason)) {}

    LoginResult result = LoginResult::ConnectFailed;
    NetFailure failure = NetFailure::None;
    LoginRefusal refusal = LoginRefusal::Credentials;
    std::string serverReason;
};

// Who signs in and how. `secret` is the password, or the OAuth 2 access
// token for SignInMethod::OAuth2.
struct SignInRequest {
    std::string_view userName;
    std::string_view secret;
    SignInMethod method = SignInMethod::Automatic;
    bool useApop = false;  // the preferences' APOP option, for Automatic
};

// What a command did: `accepted` when the server answered "+OK"; `failure`
// the reason the connection failed, None when the server itself said no.
struct CommandOutcome {
    bool accepted = false;
    NetFailure failure = NetFailure::None;
};

// A command's value when the server accepted it (std::nullopt otherwise),
// and the connection's failure as CommandOutcome has it.
template <typename T>
struct CommandValue {
    std::optional<T> value;
    NetFailure failure = NetFailure::None;
};

// The data block of a TOP as top hands it over.
struct TopBlock {
    // The block, terminator included and dot-stuffing kept; when `cut`, its
    // first bytes, as many as fit the buffer.
    std::string_view text;
    // The block outgrew the buffer: `text` is its start without the
    // terminator, and the rest was read and dropped.
    bool cut = false;
};

// The client side of one POP3 connection. The client owns its connection,
// which closes when the client goes away. Every connection it makes, and
// every wait of it, runs under the context it was made with (its cancel flag,
// inactivity limit, idle routine, host cache and resolver), which must
// outlive it.
//
// The client never speaks on a connection that is out of step: one after a
// failure that may leave bytes of a reply the client has not read whole on
// their way, so that whatever it read next would be taken for the reply to
// its next command. That is every failure of a send or a read in a
// command's exchange: TimedOut or ReplyTimedOut (a late reply, or the rest
// of one cut short, may still come), Cancelled in the middle of a reply,
// ReplyTooLong and BadReply (the reply's end was not found, or not where a
// reply could end), a send that broke off inside a command line, and a
// pipelined window whose replies are not all taken (a reply out of order, a
// failure with commands in flight); PeerClosed, SocketError and TlsError
// leave a connection that is dead anyway. At the first such failure the
// client drops the connection (an abortive close, no QUIT), so every later
// command fails at once with SocketError and sends nothing, connected() is
// false, and the server, which saw no QUIT, carries out no DELE of the
// connection. A refusal ("-ERR", or any status but the one a command
// wants) leaves the connection in step. The one failure the client lets
// pass is a CAPA that is not answered at all within the wait (see
// askCapabilities).
class Pop3Client {
public:
    explicit Pop3Client(NetContext& context) : context_(&context) {}

    // The context the client runs under.
    NetContext& context() const { return *context_; }

    // Connects to `host` (read by parseHostForm; port: its ":port", else 995
    // for "pop3s://", else pop3Port()), reads the greeting and logs in: with
    // APOP when `tryApop` is set and the greeting carries a time-stamp (no
    // fall-back when refused), otherwise USER then PASS; on a secured
    // connection whose server lists SASL PLAIN, with AUTH PLAIN instead
    // (SignInMethod::Automatic). "pop3s://" runs the
    // TLS handshake before the greeting; "pop3+starttls://" sends STLS after
    // the greeting and runs the handshake on its "+OK". Before the login it
    // asks CAPA (again after STLS, whose answer replaces the first) and keeps
    // the answer as capabilities(), reported as a Capabilities event. On
    // LoggedIn the client holds the authenticated connection; on LoginFailed
    // it has closed the connection, after QUIT when the connection was still
    // in step (the server refused; never after a failure of the connection,
    // so a hostile reply cannot hold the client in a wait for QUIT's
    // answer). ConnectFailed means no login command was sent:
    // the host could not be reached, its text is not a known form
    // (UnsupportedHostForm; MalformedAddress for a bad IPv6 address), or the
    // connection could not be secured (StartTlsRefused, a Certificate...
    // failure, TlsHandshakeFailed), in which case it was closed without
    // another byte sent in the clear. A connection the client held before is
    // closed first.
    LoginOutcome connectAndLogin(std::string_view host, std::string_view userName,
                                 std::string_view password, bool tryApop, ProgressSink& sink);
    // The same with the account's sign-in method (chooseLoginCommand): the
    // login above is Automatic. A SASL method runs "AUTH <mechanism>" and
    // sends its response after the server's "+" prompt (never as an initial
    // response); an OAuth error challenge gets the mechanism's dummy answer,
    // any further challenge "*", and the sign-in fails with the server's
    // -ERR. NotOffered fails the sign-in (LoginFailed) before anything secret
    // is sent. A login command whose user name or secret holds a CR, LF or
    // NUL is not sent at all: the sign-in fails with UnsendableCommand.
    LoginOutcome connectAndLogin(std::string_view host, const SignInRequest& request,
                                 ProgressSink& sink);

    struct MailboxStatus {
        long messageCount = 0;
        long totalSize = 0;
    };
    // STAT: the message count and total size (both 0 when the reply cannot be
    // parsed).
    CommandValue<MailboxStatus> stat(ProgressSink& sink);
    // LIST n: the message's size (0 when the reply cannot be parsed); no value
    // for -ERR (a missing message).
    CommandValue<long> list(long number, ProgressSink& sink);
    // TOP n lines: the data block as a view of `buffer` (zero-terminated
    // there); no value when the status is not exactly "+OK". A block that
    // outgrows the buffer (one byte is kept for the zero) is handed over cut
    // (TopBlock): its rest is read and dropped within the reply's wait, so
    // the connection stays in step; a rest of more than kMaxDroppedBlockBytes
    // fails with ReplyTooLong.
    CommandValue<TopBlock> top(long number, int lines, std::span<char> buffer, ProgressSink& sink);
    // UIDL without an argument: the data block of every message's unique id
    // (parseUniqueIds reads it), handed over as top hands over its block, cut
    // when it outgrows `buffer`; no value when the status is not exactly
    // "+OK".
    CommandValue<TopBlock> uidl(std::span<char> buffer, ProgressSink& sink);
    // DELE n. The server removes the message only when the connection ends
    // with QUIT.
    CommandOutcome dele(long number, ProgressSink& sink);
    // QUIT. The connection stays open until the client goes or closes it.
    CommandOutcome quit(ProgressSink& sink);
    // RSET: the server unmarks every message deleted over this connection
    // (RFC 1939), so that QUIT removes none of them.
    CommandOutcome rset(ProgressSink& sink);

    // Pipelining (for a server that lists PIPELINING): the queue calls put a
    // command (LIST n, TOP n lines, DELE n) in a queue, and the client sends queued commands ahead
    // of their replies, at most kMaxCommandsInFlight commands and kMaxBytesInFlight bytes beyond
    // the reply it reads, while it reads (never waiting on a send while replies wait unread). A
    // command call then takes the reply of the oldest queued command, which must be the same
    // command with the same numbers: it reports Sending as the reply is taken, and judges the reply
    // exactly as when it sends the command itself. A call for any other command fails with BadReply
    // and drops the connection, which is then out of step. With nothing queued every
    // call sends its own command, as always. After a Cancel nothing more is
    // sent. In a pipelined LIST n the reply must also name message n: a
    // server that answers out of step fails it with BadReply rather than
    // have a reply taken for another message's (a "+OK" reply whose first
    // number is not n; a lower-case "+ok" gives no numbers, as always), and
    // so does a pipelined TOP whose block opens with a status line (the
    // reply of another command). UIDL is queued and taken the same way,
    // and judged as TOP is.
    void queueList(long number);
    void queueTop(long number, int lines);
    void queueDele(long number);
    void queueUidl();
    // Commands queued whose replies have not been taken.
    std::size_t queuedCommands() const { return unsent_.size() + inFlight_.size(); }
    // Forgets the queued commands not yet sent, and reads and drops the
    // replies of those already sent, so that the connection is in step for
    // the next command. The first failure returns, the connection dropped.
    NetFailure discardQueued();

    bool connected() const { return connection_.isOpen(); }
    // What the server listed in its answer to the last CAPA of the login;
    // nothing listed when it refused CAPA, did not answer it within the wait,
    // or there is no connection.
    const Capabilities& capabilities() const { return capabilities_; }
    // True when the connection runs through TLS.
    bool secured() const { return connection_.secured(); }
    // The negotiated protocol and cipher, or std::nullopt on a plain (or no)
    // connection.
    std::optional<TlsParameters> tlsParameters() const { return connection_.tlsParameters(); }
    // Drops the connection (an abortive close); nothing when there is none.
    void close() {
        connection_ = Connection();
        capabilities_ = Capabilities();
        unsent_.clear();
        inFlight_.clear();
        bytesInFlight_ = 0;
    }

private:
    // A status reply: its text (empty when none arrived), whether it was
    // "+OK", and the connection's failure.
    struct Status {
        std::string_view text;
        bool ok = false;
        NetFailure failure = NetFailure::None;
        bool pipelined = false;  // the reply of a queued command
    };
    // How a sign-in ended: `ok` when logged in, else the refusal as
    // LoginOutcome has it.
    struct SignInResult {
        SignInResult(bool signedIn, NetFailure f, LoginRefusal why = LoginRefusal::Credentials,
                     std::string text = {})
            : ok(signedIn), failure(f), refusal(why), reason(std::move(text)) {}
        bool ok = false;
        NetFailure failure = NetFailure::None;
        LoginRefusal refusal = LoginRefusal::Credentials;
        std::string reason;
    };
    // Where the client stands when it signs in.
    struct SignInTarget {
        std::string_view greeting;
        std::string_view hostName;
        int port = 0;
    };
    // A reply to a TOP: the status line and, after "+OK", the block.
    struct TopRead {
        std::optional<TopBlock> block;
        NetFailure failure = NetFailure::None;
    };
    // Drops the connection when `failure` is one (it leaves the connection
    // out of step or dead); returns `failure`.
    NetFailure dropOnFailure(NetFailure failure);
    TopRead readTop(std::span<char> buffer);
    // A command answered by a status line and, after "+OK", a data block
    // (TOP, UIDL), sent or taken from the queue.
    CommandValue<TopBlock> blockCommand(std::string_view commandLine, std::span<char> buffer,
                                        ProgressSink& sink);
    NetFailure sendCommand(std::string_view commandLine, ProgressSink& sink);
    NetFailure sendOrTake(std::string_view commandLine, ProgressSink& sink, bool& pipelined);
    void topUpWindow();
    void queueCommand(std::string_view commandLine);
    NetFailure sendLine(std::string_view line, std::string_view progressText, ProgressSink& sink);
    Status readStatus(std::span<char> buffer);
    Status command(std::string_view commandLine, std::span<char> buffer, ProgressSink& sink);
    SignInResult login(const SignInTarget& target, const SignInRequest& request,
                       std::span<char> buffer, ProgressSink& sink);
    SignInResult authenticate(LoginCommand command, const SignInTarget& target,
                              const SignInRequest& request, std::span<char> buffer,
                              ProgressSink& sink);
    // A USER/PASS or APOP reply as a sign-in's end.
    static SignInResult refusedLogin(std::string_view reply, bool ok, NetFailure failure);
    // The SASL mechanisms the server listed; none until it has said.
    SaslOffer saslOffer() const;
    NetFailure secureWithStls(std::string_view hostName, std::span<char> buffer,
                              ProgressSink& sink);
    LoginOutcome refuseInsecure(NetFailure failure);
    NetFailure askCapabilities(ProgressSink& sink);

    NetContext* context_;
    Connection connection_;
    Capabilities capabilities_;
    std::deque<std::string> unsent_;    // queued, not yet sent
    std::deque<std::string> inFlight_;  // sent (or queued in the connection), no reply taken
    std::size_t bytesInFlight_ = 0;
};

}  // namespace postvane
