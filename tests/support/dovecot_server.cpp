/*
 * Writes a Dovecot configuration into a temporary directory, spawns the program on it and takes a
 * POP3 greeting as the sign that it is up. The constructors settle the TLS, OAuth and address
 * members first and then reach startAs(), which picks the mail user and runs start() until one
 * attempt succeeds or the attempts run out. pid_ holds the process state: positive from the spawn
 * until the child is reaped, -1 otherwise. Messages are put into and listed from the Maildir on
 * disk, without a POP3 session.
 */
#include "support/dovecot_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace postvane::test {
namespace {

// This limit holds for each attempt. A server that stays up without greeting can therefore keep a
// constructor busy for about 3 x 15 s, plus up to 5 s per attempt for stopping it.
constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr auto kRetryPause = std::chrono::milliseconds(50);
constexpr int kStartAttempts = 3;

namespace fs = std::filesystem;

// Looks at fixed paths because the sbin directories are often missing from an ordinary user's
// PATH. An empty result means not installed, which available() and start() both test for.
std::string findDovecot() {
    for (const char* candidate : {"/usr/sbin/dovecot", "/usr/local/sbin/dovecot"}) {
        if (::access(candidate, X_OK) == 0) return candidate;
    }
    return {};
}

// A loopback port that was free a moment ago.
int freeLoopbackPort(Loopback family) {
    int port = 0;
    // The listener is opened only to learn a port and is closed again at once. Another process can
    // take the port before Dovecot binds it, which is one reason why startAs() makes several
    // attempts.
    try {
        ::close(openLoopbackListener(1, port, family));
    } catch (const std::runtime_error&) {
        return 0;
    }
    return port;
}

// The socket address of `port` on the loopback of `family`.
socklen_t loopbackAddress(Loopback family, int port, sockaddr_storage& storage) {
    // Clearing the whole storage leaves the fields not set below, such as the IPv6 scope and flow
    // label, at zero. The caller needs the returned length because the two address types differ in
    // size.
    storage = {};
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (family == Loopback::Ipv4) {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address->sin_port = networkPort;
        return sizeof(sockaddr_in);
    }
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_addr = in6addr_loopback;
    address->sin6_port = networkPort;
    return sizeof(sockaddr_in6);
}

// Reads a "+OK" greeting from the loopback at `port`; false when none comes.
bool greets(Loopback family, int port) {
    sockaddr_storage address{};
    const socklen_t length = loopbackAddress(family, port, address);
    int socket = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = false;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        std::string reply;
        char chunk[512];
        pollfd fd{socket, POLLIN, 0};
        // TCP may deliver the greeting in pieces, so this reads on until a line end. The 2000 ms
        // limit each wait, not the whole greeting.
        while (reply.find('\n') == std::string::npos && ::poll(&fd, 1, 2000) > 0) {
            ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            reply.append(chunk, static_cast<std::size_t>(got));
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        ok = reply.rfind("+OK", 0) == 0;
        if (ok) {
            // QUIT ends the session in the protocol's own way instead of just dropping it. The
            // size less one leaves out the terminating null, and MSG_NOSIGNAL keeps a connection
            // already closed by the server from raising SIGPIPE in the test process.
            static constexpr char kQuit[] = "QUIT\r\n";
            [[maybe_unused]] auto sent = ::send(socket, kQuit, sizeof kQuit - 1, MSG_NOSIGNAL);
        }
    }
    ::close(socket);
    return ok;
}

// The server-wide TLS settings: none at all, or the given certificate with
// TLS 1.2 at least.
std::string sslSettings(const std::optional<DovecotServer::TlsFiles>& tls) {
    // In Dovecot's syntax a value that starts with "<" is read from the named file, so the
    // settings carry paths and not the PEM text.
    if (!tls) return "ssl = no\n";
    return "ssl = yes\nssl_cert = <" + tls->certificate + "\nssl_key = <" + tls->key +
           "\nssl_min_protocol = TLSv1.2\n";
}

// The sign-in mechanisms and the password databases: plaintext passwords
// (USER/PASS, APOP, PLAIN), and with OAuth 2 first an introspecting passdb
// for the two OAuth mechanisms.
std::string authSettings(const fs::path& root, const std::optional<DovecotServer::OAuth2>& oauth2) {
    std::string text;
    if (oauth2) {
        text += "auth_mechanisms = plain login xoauth2 oauthbearer\n";
        text += "passdb {\n  driver = oauth2\n  mechanisms = xoauth2 oauthbearer\n  args = " +
                (root / "oauth2.conf").string() + "\n}\n";
    } else {
        // APOP is a digest over the server's challenge and the password, so the server must know
        // the password itself. The {PLAIN} entries written by start() provide that.
        text += "auth_mechanisms = plain apop\n";
    }
    text += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " +
            (root / "passwd").string() + "\n}\n";
    return text;
}

// A token is accepted only when the introspection reply has "active" equal to "true"; the reply's
// "username" field then names the user.
std::string oauth2Settings(const DovecotServer::OAuth2& oauth2) {
    return "introspection_mode = post\nintrospection_url = " + oauth2.introspectionUrl +
           "\nusername_attribute = username\nactive_attribute = active\nactive_value = true\n";
}

// Builds the whole dovecot.conf. Run, state, log and mail paths all lie under `root`, which keeps
// the server apart from an installed one. The passwd and oauth2.conf paths named through
// authSettings() must match the files start() writes.
std::string configText(const fs::path& root, const std::string& host, int port, uid_t mailUid,
                       gid_t mailGid, const std::optional<DovecotServer::TlsFiles>& tls,
                       int tlsPort, const std::optional<DovecotServer::OAuth2>& oauth2) {
    bool asRoot = ::geteuid() == 0;
    std::string uid = std::to_string(mailUid);
    std::string gid = std::to_string(mailGid);
    std::string self;
    std::string group;
    if (!asRoot) {
        // A user or group id need not have a name, as in some containers; the number is then used
        // instead. Without root, startAs() has set the mail ids to our own, so `uid` and `gid` are
        // the right fallback.
        const passwd* entry = ::getpwuid(::geteuid());
        self = entry != nullptr ? entry->pw_name : uid;
        const struct group* ownGroup = ::getgrgid(::getegid());
        group = ownGroup != nullptr ? ownGroup->gr_name : gid;
    }
    std::ostringstream text;
    text << "protocols = pop3\n"
         << "listen = " << host << "\n"
         << "base_dir = " << (root / "run").string() << "\n"
         << "state_dir = " << (root / "state").string() << "\n"
         << "log_path = " << (root / "dovecot.log").string() << "\n"
         << sslSettings(tls) << "disable_plaintext_auth = no\n"
         << authSettings(root, oauth2) << "auth_failure_delay = 0\n"
         << "first_valid_uid = 0\n"
         << "mail_location = maildir:" << (root / "mail").string() << "/%u\n"
         << "pop3_uidl_format = %08Xu%08Xv\n"
         << "userdb {\n  driver = static\n  args = uid=" << uid << " gid=" << gid
         << " home=" << (root / "home").string() << "/%u\n}\n";
    if (!asRoot) {
        // Without root there is nobody to switch to: everything runs as us.
        text << "default_internal_user = " << self << "\n"
             << "default_login_user = " << self << "\n"
             << "default_internal_group = " << group << "\n";
    }
    // A penalty socket nobody may open turns off the growing delay that would
    // otherwise follow each failed login from the same address.
    text << "service anvil {\n"
         << (asRoot ? "" : "  chroot =\n")
         << "  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n";
    // Only root may chroot, so otherwise the login service's default chroot is emptied. Port 0
    // switches a listener off; without TLS that keeps Dovecot from opening its default pop3s port.
    text << "service pop3-login {\n"
         << (asRoot ? "" : "  chroot =\n") << "  inet_listener pop3 {\n    address = " << host
         << "\n    port = " << port << "\n  }\n"
         << "  inet_listener pop3s {\n"
         << (tls ? "    address = " + host + "\n    port = " + std::to_string(tlsPort) +
                       "\n    ssl = yes\n"
                 : std::string("    port = 0\n"))
         << "  }\n"
         << "}\n";
    return text.str();
}

}  // namespace

bool DovecotServer::available() {
    return !findDovecot().empty();
}

// The empty TlsFiles travel through the next constructor to the one taking a Loopback, which
// leaves tls_ unset when no certificate is named.
DovecotServer::DovecotServer(const std::vector<User>& users) : DovecotServer(users, {}) {}

DovecotServer::DovecotServer(const std::vector<User>& users, TlsFiles tls)
    : DovecotServer(users, std::move(tls), Loopback::Ipv4) {}

// Takes the TLS files as given, without the test for an empty certificate that the constructors
// below make, so the caller has to name one.
DovecotServer::DovecotServer(const std::vector<User>& users, TlsFiles tls, OAuth2 oauth2)
    : oauth2_(std::move(oauth2)) {
    tls_ = std::move(tls);
    startAs(users);
}

DovecotServer::DovecotServer(const std::vector<User>& users, TlsFiles tls, Loopback family)
    : family_(family) {
    if (!tls.certificate.empty()) tls_ = std::move(tls);
    startAs(users);
}

// The extra address only widens the "listen" setting; the greeting is still awaited on the IPv4
// loopback, the default of family_.
DovecotServer::DovecotServer(const std::vector<User>& users, TlsFiles tls, std::string alsoListenOn)
    : alsoListenOn_(std::move(alsoListenOn)) {
    if (!tls.certificate.empty()) tls_ = std::move(tls);
    startAs(users);
}

void DovecotServer::startAs(const std::vector<User>& users) {
    // Dovecot never opens mail as root: as root, the mail belongs to "nobody".
    mailUid_ = ::geteuid();
    mailGid_ = ::getegid();
    if (mailUid_ == 0) {
        if (const passwd* nobody = ::getpwnam("nobody")) {
            mailUid_ = nobody->pw_uid;
            mailGid_ = nobody->pw_gid;
        }
    }
    // The login and auth processes run as other users and must reach their files.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    // Each attempt chooses new ports, so losing a port to another process is cured by the next
    // one. startError_ is not cleared in between, so running() is what tells success.
    for (int attempt = 0; attempt < kStartAttempts && !running(); ++attempt) {
        if (start(users)) return;
    }
}

// Stopping in the destructor's body ends the process before the members, and with them the
// temporary directory, are destroyed.
DovecotServer::~DovecotServer() {
    stop();
}

std::string DovecotServer::address() const {
    return loopbackHost(family_, port_);
}

std::string DovecotServer::tlsAddress() const {
    return loopbackHost(family_, tlsPort_);
}

fs::path DovecotServer::maildir(const std::string& user) const {
    return dir_.path() / "mail" / user;
}

// Makes one attempt: files first, then the process, then the greeting. It may run again on the
// same directory, and create_directories accepts directories that are already there.
bool DovecotServer::start(const std::vector<User>& users) {
    std::string program = findDovecot();
    if (program.empty()) {
        startError_ = "dovecot is not installed";
        return false;
    }
    std::string passwd;
    for (const User& user : users) {
        // User "ann" with password "pw" gives "ann:{PLAIN}pw::::::". The empty fields are the ids,
        // home and the like, which the static userdb supplies. A colon separates fields, so names
        // and passwords must not contain one.
        passwd += user.name + ":{PLAIN}" + user.password + "::::::\n";
        for (const char* sub : {"cur", "new", "tmp"})
            fs::create_directories(maildir(user.name) / sub);
        fs::create_directories(dir_.path() / "home" / user.name);
    }
    // The ownership is handed over only after the loop, since it has to cover every directory made
    // there.
    giveToMailUser(dir_.path() / "mail");
    giveToMailUser(dir_.path() / "home");
    writeFileBytes(dir_.file("passwd"), passwd);
    fs::create_directories(dir_.path() / "state");
    port_ = freeLoopbackPort(family_);
    tlsPort_ = tls_ ? freeLoopbackPort(family_) : 0;
    std::string config = dir_.file("dovecot.conf");
    if (oauth2_) writeFileBytes(dir_.file("oauth2.conf"), oauth2Settings(*oauth2_));
    std::string hosts = loopbackText(family_);
    if (!alsoListenOn_.empty()) hosts += ", " + alsoListenOn_;
    writeFileBytes(
        config, configText(dir_.path(), hosts, port_, mailUid_, mailGid_, tls_, tlsPort_, oauth2_));

    std::string output = dir_.file("dovecot.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they were added, so stderr becomes a copy of stdout after that
    // has been pointed at the file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // -F keeps Dovecot in the foreground, so the spawned process id stays the server's own. A
    // server that went into the background would look like an early exit to waitForGreeting().
    std::vector<std::string> arguments = {program, "-F", "-c", config};
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // These pointers lead into the strings of `arguments`, which must stay unchanged until
    // posix_spawn returns. The list has to end with a null pointer.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number directly. pid_ is still -1 here, so there is nothing to
    // stop.
    if (spawned != 0) {
        startError_ = "cannot start dovecot";
        return false;
    }
    pid_ = pid;
    if (waitForGreeting()) return true;
    // Stopping first lets the log read below include what the server wrote while shutting down.
    stop();
    startError_ = "dovecot did not greet on port " + std::to_string(port_) + ":\n" + log();
    return false;
}

bool DovecotServer::waitForGreeting() {
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // An early exit, for instance over a port already in use, ends the wait at once instead of
        // using up the timeout. The child is reaped by this call, so pid_ is reset to keep stop()
        // from signalling an id the system may have given away.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (greets(family_, port_)) return true;
        std::this_thread::sleep_for(kRetryPause);
    }
    return false;
}

void DovecotServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    // Zero means the child is still running. The loop ends once it has been reaped, or after the
    // timeout with SIGKILL and a blocking wait, so no zombie is left.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    pid_ = -1;
}

std::string DovecotServer::addMessage(const std::string& user, std::string_view message) {
    // Increasing time-stamps in the names keep the server's numbering in the
    // order of addition.
    ++messageSerial_;
    // The first message is named "1000000001.M1P<pid>.postvane". The constant start value keeps
    // the leading number at ten digits, so sorting the names as text gives the order of addition
    // too.
    std::string name = std::to_string(1000000000 + messageSerial_) + ".M" +
                       std::to_string(messageSerial_) + "P" + std::to_string(::getpid()) +
                       ".postvane";
    // The message is written and handed over in tmp/ and then renamed into new/, as Maildir
    // delivery requires. The server thus never meets a partly written file or one it may not read.
    fs::path tmp = maildir(user) / "tmp" / name;
    writeFileBytes(tmp.string(), message);
    giveToMailUser(tmp);
    fs::rename(tmp, maildir(user) / "new" / name);
    return name;
}

void DovecotServer::giveToMailUser(const fs::path& path) const {
    if (::geteuid() != 0) return;
    // A file the mail user cannot read would fail a test far from here.
    const auto give = [this](const fs::path& each) {
        if (::chown(each.c_str(), mailUid_, mailGid_) != 0)
            throw std::system_error(errno, std::generic_category(), each.string());
    };
    // The recursive iterator does not yield its own starting directory, so `path` is handed over
    // separately.
    give(path);
    if (!fs::is_directory(path)) return;
    for (const auto& entry : fs::recursive_directory_iterator(path)) give(entry.path());
}

std::vector<std::string> DovecotServer::messageNames(const std::string& user) const {
    std::vector<std::string> names;
    for (const char* sub : {"cur", "new"}) {
        // With an error code, a directory that cannot be opened gives an empty range instead of an
        // exception.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(maildir(user) / sub, ignored)) {
            std::string name = entry.path().filename().string();
            // Dovecot appends flags after a colon when it moves a message to cur/:
            // "1000000001.M1P7.postvane:2,S" becomes "1000000001.M1P7.postvane", the form
            // addMessage() returns. Without a colon, find gives npos and the whole name stays.
            names.push_back(name.substr(0, name.find(':')));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Joins two files: the log Dovecot writes itself, and its stdout and stderr, where messages from
// before the log is open can end up.
std::string DovecotServer::log() const {
    return readFileBytes(dir_.file("dovecot.log")) + readFileBytes(dir_.file("dovecot.out"));
}

}  // namespace postvane::test
