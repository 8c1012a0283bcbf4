#include "listing/net_table.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "listing/bench_support.h"
#include "listing/minimal_client.h"
#include "support/dovecot_server.h"
#include "support/tls_test_certificates.h"

namespace postvane::bench {
namespace {

// netlink.py's addresses: the server side, and its own loopback.
constexpr const char* kServerSide = "127.66.0.2";
constexpr const char* kServerLoopback = "127.0.0.1";
// The name the test certificate is made out to, cached as the server side.
constexpr const char* kCertificateName = "localhost";
constexpr const char* kShapes[] = {"small", "rich"};
// A full segment's payload and the IPv4 and TCP headers (with time stamps)
// it travels under.
constexpr double kSegmentPayload = 1448;
constexpr double kSegmentHeaders = 52;
// Round trips no client can save: the connection and the greeting (2), USER,
// PASS, STAT, the listing itself and QUIT; the TLS handshake adds one.
constexpr int kPlainRoundTrips = 7;
constexpr int kTlsRoundTrips = 8;

bool enterNamespace(const std::string& name) {
    const int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    const bool entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) ::close(fd);
    return entered;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "bench-listing net: %s\n", what.c_str());
    std::exit(1);
}

// Fills `maildir` with mailshapes.py, owned by the mail user when we are root.
void fillMaildir(const std::string& tools, const std::string& maildir, long count,
                 const std::string& shape) {
    std::string owner = "None";
    if (::geteuid() == 0) {
        if (const passwd* nobody = ::getpwnam("nobody")) {
            owner =
                "(" + std::to_string(nobody->pw_uid) + "," + std::to_string(nobody->pw_gid) + ")";
        }
    }
    const std::string line = "python3 -c 'import sys; sys.path.insert(0, \"" + tools +
                             "\"); import mailshapes; mailshapes.fill_maildir(\"" + maildir +
                             "\", " + std::to_string(count) + ", \"" + shape +
                             "\", owner=" + owner + ")'";
    if (std::system(line.c_str()) != 0) fail("mailshapes.py failed: " + line);
}

double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Timed {
    double wall = 0;
    double cpu = 0;
};

// Our list operation and QUIT on `host` (a host text of the account),
// pipelined or one command at a time; exits unless `count` were listed.
Timed listOurs(const std::string& host, const std::string& user, long count, bool oneAtATime) {
    if (oneAtATime) ::setenv(kPipeliningVariable, "0", 1);
    QuietHost display;
    display.context.hostCache().remember(kCertificateName,
                                         {PeerAddress::ipv4(::inet_addr(kServerSide))});
    Account account;
    account.host = host;
    account.userName = user;
    account.password = kPassword;
    Settings settings = newSettings();
    settings.maxMessages = static_cast<std::int32_t>(count);
    FilterSet filters = newFilterSet();
    MessageList messages = newMessageList();
    const double cpu = threadCpuSeconds();
    const auto start = Clock::now();
    ListOutcome listing =
        listOperation(display, display.context, account, messages, settings, filters);
    if (listing.client) quitOperation(display, *std::move(listing.client));
    const Timed timed{secondsSince(start), threadCpuSeconds() - cpu};
    ::unsetenv(kPipeliningVariable);
    if (messages.itemCount() != count) {
        fail("our listing of " + host + " gave " + std::to_string(messages.itemCount()) + " of " +
             std::to_string(count));
    }
    return timed;
}

double listMinimal(int port, const std::string& user, long count) {
    const auto start = Clock::now();
    if (MinimalClient(kServerSide, port, true).listAll(user.c_str(), count) != count) {
        fail("the minimal client listed too few");
    }
    return secondsSince(start);
}

double listPoplib(const NetRun& run, int port, const std::string& user, long count, bool tls) {
    const std::string line = "python3 '" + run.poplibScript + "' " + kServerSide + " " +
                             std::to_string(port) + " " + user + " " + kPassword + " " +
                             std::to_string(count) + (tls ? " tls" : "");
    FILE* pipe = ::popen(line.c_str(), "r");
    double wall = -1;
    long listed = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%lf %ld", &wall, &listed) != 2) wall = -1;
    if (pipe != nullptr) ::pclose(pipe);
    if (wall < 0 || listed != count) fail("poplib listed " + std::to_string(listed));
    return wall;
}

double median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The seconds the bytes need on the line, their segments' headers included,
// and the round trips no client can save.
double physicalLimit(const NetRun& run, long long bytes, bool tls) {
    const double segments = std::ceil(static_cast<double>(bytes) / kSegmentPayload);
    const double wire = static_cast<double>(bytes) + segments * kSegmentHeaders;
    const double transfer = run.rateMbit > 0 ? wire * 8 / (run.rateMbit * 1e6) : 0;
    return transfer + (tls ? kTlsRoundTrips : kPlainRoundTrips) * run.roundTripMs / 1e3;
}

struct Server {
    test::TlsTestCertificates certificates;
    test::DovecotServer dovecot;
    std::map<std::string, long long> bytes;  // what a listing of each shape receives
    Server(const NetRun& run)
        : dovecot({{kShapes[0], kPassword}, {kShapes[1], kPassword}},
                  {certificates.serverCertificate(), certificates.serverKey()}, kServerSide) {
        if (!certificates.ok()) fail("no certificates: " + certificates.error());
        if (!dovecot.running()) fail("dovecot did not start: " + dovecot.startError());
        for (const char* shape : kShapes) {
            fillMaildir(run.toolsDirectory, dovecot.maildir(shape).string(), run.messages, shape);
            // The first listing makes Dovecot build its index, and counts
            // the bytes of one.
            MinimalClient counter(kServerLoopback, dovecot.port(), true);
            if (counter.listAll(shape) != run.messages) fail("the mailbox is not all there");
            bytes[shape] = counter.bytesReceived();
        }
    }
};

// Our pipelined listing over the server side's loopback, no line between.
void printLoopback(const NetRun& run, const Server& server) {
    std::printf("\nloopback (no line), ours pipelined, %ld messages, median of %d:\n", run.messages,
                run.rounds);
    for (const char* shape : kShapes) {
        for (bool tls : {false, true}) {
            const std::string host =
                (tls ? "pop3s://" : "") + std::string(kServerLoopback) + ":" +
                std::to_string(tls ? server.dovecot.tlsPort() : server.dovecot.port());
            std::vector<double> wall, cpu;
            for (int round = 0; round < run.rounds; ++round) {
                const Timed timed = listOurs(host, shape, run.messages, false);
                wall.push_back(timed.wall);
                cpu.push_back(timed.cpu);
            }
            std::printf("  %-5s %-5s  %.3f s   cpu %.3f s   (%lld bytes from the server)\n", shape,
                        tls ? "pop3s" : "plain", median(wall), median(cpu), server.bytes.at(shape));
        }
    }
}

struct CaseTimes {
    std::vector<double> piped, single, minimal, poplib, singleToMinimal, singleToPoplib, login;
};

// The minimal client's connection, login, STAT and QUIT: what the server
// and the line take before and after any listing.
double timeLogin(int port, const std::string& user) {
    const auto start = Clock::now();
    MinimalClient client(kServerSide, port, true);
    if (!client.logIn(user.c_str()) || !client.stat() || !client.quit()) fail("no login");
    return secondsSince(start);
}

// One round of one case, its contenders in an order that turns with `round`.
void runRound(const NetRun& run, const Server& server, const std::string& shape, bool tls,
              int round, CaseTimes& times) {
    const int port = tls ? server.dovecot.tlsPort() : server.dovecot.port();
    const std::string host =
        tls ? "pop3s://" + std::string(kCertificateName) + ":" + std::to_string(port)
            : std::string(kServerSide) + ":" + std::to_string(port);
    const long slow = std::min(run.oneAtATimeMessages, run.messages);
    double single = 0, minimal = NAN, poplib = 0;
    const std::vector<std::function<void()>> contenders = {
        [&] { times.piped.push_back(listOurs(host, shape, run.messages, false).wall); },
        [&] { single = listOurs(host, shape, slow, true).wall; },
        [&] {
            if (!tls) minimal = listMinimal(port, shape, slow);
        },
        [&] { poplib = listPoplib(run, port, shape, slow, tls); },
        [&] { times.login.push_back(timeLogin(server.dovecot.port(), shape)); },
    };
    for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
        contenders[(static_cast<std::size_t>(round) + turn) % contenders.size()]();
    }
    times.single.push_back(single);
    times.poplib.push_back(poplib);
    times.singleToPoplib.push_back(single / poplib);
    if (!tls) {
        times.minimal.push_back(minimal);
        times.singleToMinimal.push_back(single / minimal);
    }
}

void printCase(const NetRun& run, const Server& server, const std::string& shape, bool tls) {
    CaseTimes times;
    for (int round = 0; round < run.rounds; ++round)
        runRound(run, server, shape, tls, round, times);
    const double limit = physicalLimit(run, server.bytes.at(shape), tls);
    // With the server's own time: a plain login as the minimal client makes
    // it, the bytes at the line's rate and the listing's round trip (and the
    // TLS handshake's).
    const double floor = median(times.login) + physicalLimit(run, server.bytes.at(shape), false) -
                         (kPlainRoundTrips - 1 - (tls ? 1 : 0)) * run.roundTripMs / 1e3;
    const double piped = median(times.piped);
    std::printf(
        "| %g ms | %s | %s | %.3f s | %.3f s | %.3f s (%.2f×, %.2f×) | %.3f s | %s | %.3f s | %s | "
        "%.2f |\n",
        run.roundTripMs, shape.c_str(), tls ? "pop3s" : "plain", limit, floor, piped, piped / limit,
        piped / floor, median(times.single),
        tls ? "–" : (std::to_string(median(times.minimal)).substr(0, 5) + " s").c_str(),
        median(times.poplib),
        tls ? "–" : std::to_string(median(times.singleToMinimal)).substr(0, 4).c_str(),
        median(times.singleToPoplib));
    std::fflush(stdout);
}

}  // namespace

void printNetTable(const NetRun& run) {
    if (!enterNamespace(run.linkName + "-s")) fail("no namespace " + run.linkName + "-s");
    const Server server(run);
    test::trustOnly(server.certificates.authorityFile(), server.certificates.emptyDirectory());
    if (run.roundTripMs == 0) printLoopback(run, server);
    if (!enterNamespace(run.linkName + "-c")) fail("no namespace " + run.linkName + "-c");
    std::printf(
        "\n%g ms, %g Mbit/s: ours pipelined lists %ld messages, the one-at-a-time clients "
        "(ours, minimal, poplib) the first %ld; median of %d rounds\n",
        run.roundTripMs, run.rateMbit, run.messages, std::min(run.oneAtATimeMessages, run.messages),
        run.rounds);
    std::printf(
        "| rtt | shape | | physical limit | login + transfer | ours pipelined (× each) | "
        "ours one at a time | "
        "minimal | poplib | one at a time / minimal | one at a time / poplib |\n");
    for (const char* shape : kShapes) {
        for (bool tls : {false, true}) printCase(run, server, shape, tls);
    }
}

}  // namespace postvane::bench
