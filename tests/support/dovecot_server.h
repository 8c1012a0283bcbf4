#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_listener.h"
#include "support/temp_dir.h"

namespace postvane::test {

// A real Dovecot POP3 server for end-to-end tests: started in the foreground
// from a configuration in a temporary directory, listening on a free loopback
// port, with plaintext passwords (so both USER/PASS and APOP work) and one
// Maildir per user. Stopped by its process id when the object goes away.
class DovecotServer {
public:
    struct User {
        std::string name;
        std::string password;
    };

    // The certificate and key (PEM files) a server with TLS presents.
    struct TlsFiles {
        std::string certificate;
        std::string key;
    };

    // OAuth 2 sign-in (XOAUTH2 and OAUTHBEARER) checked by token
    // introspection at `introspectionUrl` (an OAuthIntrospectionServer),
    // beside the users' passwords.
    struct OAuth2 {
        std::string introspectionUrl;
    };

    // Starts the server and waits for its greeting. When that fails,
    // running() is false and startError() says why (with the server's log).
    // Without TLS files the server has no TLS at all (STLS is refused).
    explicit DovecotServer(const std::vector<User>& users);
    // A server with TLS: the plain listener offers STLS, and a second
    // listener (tlsPort) speaks TLS from the first byte.
    DovecotServer(const std::vector<User>& users, TlsFiles tls);
    // A server with TLS as above that also offers SASL PLAIN, LOGIN, XOAUTH2
    // and OAUTHBEARER, the OAuth ones checked through `oauth2`.
    DovecotServer(const std::vector<User>& users, TlsFiles tls, OAuth2 oauth2);
    // A server that listens on the loopback address of `family` alone (TLS
    // as above when `tls` names a certificate).
    DovecotServer(const std::vector<User>& users, TlsFiles tls, Loopback family);
    // A server (TLS as above when `tls` names a certificate) that also
    // listens on the IPv4 address `alsoListenOn`, for clients that reach it
    // over another interface than loopback (a benchmark's emulated line).
    DovecotServer(const std::vector<User>& users, TlsFiles tls, std::string alsoListenOn);
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // True when the dovecot program is installed at all.
    static bool available();

    bool running() const { return pid_ > 0; }
    const std::string& startError() const { return startError_; }
    int port() const { return port_; }
    // "127.0.0.1:<port>" (or "[::1]:<port>"), the host text a client
    // connects to.
    std::string address() const;
    // The TLS listener's port (0 without TLS) and its host text as address().
    int tlsPort() const { return tlsPort_; }
    std::string tlsAddress() const;

    std::filesystem::path maildir(const std::string& user) const;
    // Puts a message into the user's Maildir (new/) and returns its base name
    // (the part of a Maildir file name before ':'). Messages are numbered by
    // the server in the order they were added.
    std::string addMessage(const std::string& user, std::string_view message);
    // The base names of the messages now in the user's cur/ and new/, sorted.
    std::vector<std::string> messageNames(const std::string& user) const;
    // The server's log so far.
    std::string log() const;

private:
    void startAs(const std::vector<User>& users);
    bool start(const std::vector<User>& users);
    // Hands `path` and all under it to the mail user when the tests run as
    // root (the server then runs as that user). Throws std::system_error
    // when it cannot.
    void giveToMailUser(const std::filesystem::path& path) const;
    bool waitForGreeting();
    void stop();

    TempDir dir_;
    Loopback family_ = Loopback::Ipv4;
    std::string alsoListenOn_;
    pid_t pid_ = -1;
    int port_ = 0;
    int tlsPort_ = 0;
    std::optional<TlsFiles> tls_;
    std::optional<OAuth2> oauth2_;
    int messageSerial_ = 0;
    uid_t mailUid_ = 0;
    gid_t mailGid_ = 0;
    std::string startError_;
};

}  // namespace postvane::test
