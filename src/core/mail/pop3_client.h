#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/mail/progress_sink.h"
#include "core/mail/socket_layer.h"
#include "core/mail/tls_host_form.h"
#include "core/mail/tls_session.h"
#include "core/mail/wait_control.h"

namespace postvane {

// Port used when the services database has no "pop3" entry.
inline constexpr int kFallbackPop3Port = 110;
// Buffer for the greeting and the replies to the login commands.
inline constexpr std::size_t kLoginBufferSize = 4096;
// Buffer for the replies to STAT, LIST, DELE and QUIT, and the size the reader
// is given, so that a status line of at most 118 bytes, CR LF included, fits.
inline constexpr std::size_t kStatusBufferSize = 120;
inline constexpr std::size_t kStatusReadSize = 119;
// The buffer the operations give to top.
inline constexpr std::size_t kTopBufferSize = 20000;
// The command that turns a plain connection into a secured one (RFC 2595).
inline constexpr std::string_view kStlsCommand = "STLS\r\n";
// What the progress shows for any command line that contains "PASS".
inline constexpr std::string_view kMaskedPasswordText = "PASS xxxx";

// Every command's reply, and the greeting (the TLS handshake of "pop3s://"
// included), must complete within a ReplyWindow (wait_control.h).

// Outcome of connectAndLogin; the values are the ones callers rely on.
enum class LoginResult : int {
    LoggedIn = 1,
    ConnectFailed = -1,  // the host could not be resolved or connected
    LoginFailed = -2,    // greeting or login refused, or the connection broke during login
};

// The server port of this run: the "pop3" services entry, else
// kFallbackPop3Port, looked up on the first call and remembered.
int pop3Port();
bool pop3PortKnown();

// A host text as the user gives it: a name or dotted address, optionally
// followed by ":port" (a decimal 1-65535 after the last ':').
struct HostAndPort {
    std::string_view name;
    std::optional<int> port;
};
HostAndPort splitHostPort(std::string_view host);

// The progress text of a command line: the line itself, kMaskedPasswordText
// when it contains "PASS" anywhere, or "APOP <user> xxxx" for an APOP line,
// whose digest is as good as the password for replaying the login.
std::string commandProgressText(std::string_view commandLine);

// The client side of one POP3 connection. The client owns its socket and
// closes it when it goes away, unless the socket was released to a holder.
class Pop3Client {
public:
    Pop3Client() = default;
    // Takes over a logged-in socket kept between operations.
    explicit Pop3Client(SocketHandle socket) : socket_(socket) {}
    ~Pop3Client();
    Pop3Client(Pop3Client&& other) noexcept;
    Pop3Client& operator=(Pop3Client&& other) noexcept;
    Pop3Client(const Pop3Client&) = delete;
    Pop3Client& operator=(const Pop3Client&) = delete;

    // Connects to `host` (read by parseHostForm; port: its ":port", else 995
    // for "pop3s://", else pop3Port()), reads the greeting and logs in: with
    // APOP when `tryApop` is set and the greeting carries a time-stamp (no
    // fall-back when refused), otherwise USER then PASS. "pop3s://" runs the
    // TLS handshake (startTls) before the greeting; "pop3+starttls://" sends
    // STLS after the greeting and runs the handshake on its "+OK". On LoggedIn
    // the client holds the authenticated socket; on LoginFailed it has tried
    // QUIT and closed the socket. ConnectFailed means no login command was
    // sent: the host could not be reached, its text is not a known form
    // (UnsupportedHostForm), or the connection could not be secured
    // (StartTlsRefused, a Certificate... failure, TlsHandshakeFailed), in
    // which case the socket was closed without another byte sent in the
    // clear. lastFailure() tells which. A socket the client held before is
    // closed first.
    LoginResult connectAndLogin(std::string_view host, std::string_view userName,
                                std::string_view password, bool tryApop, ProgressSink& sink);

    struct MailboxStatus {
        long messageCount = 0;
        long totalSize = 0;
    };
    // STAT: the message count and total size (both 0 when the reply cannot be
    // parsed), or std::nullopt when the command failed.
    std::optional<MailboxStatus> stat(ProgressSink& sink);
    // LIST n: the message's size (0 when the reply cannot be parsed), or
    // std::nullopt when the command failed (-ERR for a missing message).
    std::optional<long> list(long number, ProgressSink& sink);
    // TOP n lines: the data block, terminator included and dot-stuffing kept,
    // as a view of `buffer` (zero-terminated there); std::nullopt when the
    // status is not exactly "+OK" or the block does not arrive whole within
    // the buffer (one byte is kept for the zero).
    std::optional<std::string_view> top(long number, int lines, std::span<char> buffer,
                                        ProgressSink& sink);
    // DELE n: true when the server answered "+OK". The server removes the
    // message only when the connection ends with QUIT.
    bool dele(long number, ProgressSink& sink);
    // QUIT: true when the server answered "+OK". The socket stays open.
    bool quit(ProgressSink& sink);

    SocketHandle socket() const { return socket_; }
    bool connected() const { return socket_ != kInvalidSocket; }
    // True when the connection runs through TLS; the channel stays with the
    // socket when it is released and taken over again.
    bool secured() const { return tlsActive(socket_); }
    // The negotiated protocol and cipher, or std::nullopt on a plain (or no)
    // connection.
    std::optional<TlsParameters> tlsParameters() const { return postvane::tlsParameters(socket_); }
    // Hands the socket to the caller, who then closes it.
    SocketHandle release();
    // Closes the socket (abortively); nothing when there is none.
    void close();
    // Why the last command or login failed at the socket level; None when it
    // succeeded or the server itself refused a command (StartTlsRefused when
    // the refused command was STLS).
    NetFailure lastFailure() const { return failure_; }

private:
    bool sendCommand(std::string_view commandLine, ProgressSink& sink);
    bool readStatus(std::span<char> buffer, std::string_view* reply);
    bool command(std::string_view commandLine, std::span<char> buffer, ProgressSink& sink,
                 std::string_view* reply = nullptr);
    bool login(std::string_view greeting, std::string_view userName, std::string_view password,
               bool tryApop, std::span<char> buffer, ProgressSink& sink);
    bool finish(bool ok);
    bool secureWithStls(std::string_view hostName, std::span<char> buffer, ProgressSink& sink);
    LoginResult refuseInsecure();

    SocketHandle socket_ = kInvalidSocket;
    NetFailure failure_ = NetFailure::None;
};

}  // namespace postvane
