// Driver of scripts/bench-listing: times the listing of a 1000-message
// Dovecot mailbox by our list operation, by our POP3 client alone, by Python's
// poplib and by a minimal blocking client (with our socket options and with
// the system's defaults), and measures the CPU our wait loop burns on a server
// that never answers.
//
// On a shared machine one listing differs from the next by tens of percent:
// each connection gets a fresh Dovecot process wherever the scheduler puts it.
// So the server is kept on one CPU and the clients on another, and the floor
// and poplib are also timed interleaved: on a second connection, in slices
// between the messages of ours, so that both see the same state of the machine.
//
//   bench_listing <path of bench-listing.py> [messages] [rounds]
//   [ours|client|minimal|minimal-default|interleaved]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/host_cache.h"
#include "mail/operations.h"
#include "mail/pop3_client.h"
#include "mail/socket_layer.h"
#include "mail/wait_control.h"
#include "support/dovecot_server.h"

namespace {

using namespace postvane;
using Clock = std::chrono::steady_clock;

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-pass";
constexpr double kIdleWaitSeconds = 3.0;

// A display that shows nothing and, when asked to, presses Cancel (and
// confirms it) once a deadline has passed.
class QuietHost : public OperationHost {
public:
    void cancelAt(Clock::time_point when) {
        cancelAt_ = when;
        armed_ = true;
    }
    void setTitle(std::string_view) override {}
    void setLine1(std::string_view) override {}
    void setLine2(std::string_view) override {}
    void processPendingEvents() override {
        ++pumps;
        if (armed_ && Clock::now() >= cancelAt_) {
            armed_ = false;
            cancelPressed();
        }
    }
    bool askYesNo(std::string_view, std::string_view) override { return true; }
    void showInformation(std::string_view, std::string_view) override { ++messagesShown; }
    long pumps = 0;
    int messagesShown = 0;

protected:
    void showModal() override { runWorker(); }

private:
    Clock::time_point cancelAt_;
    bool armed_ = false;
};

double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds of this process in user mode.
double userCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A message as mail arrives: a few Received lines, the usual fields, MIME
// headers, and a body of 1 to 20 KB.
std::string realisticMessage(int n, std::mt19937& random) {
    static const char* senders[] = {"Alice Example <alice@example.org>", "news@lists.example.com",
                                    "\"Bob B.\" <bob@mail.example.net>", "offers@deals.example"};
    static const char* subjects[] = {
        "Re: minutes of Tuesday's meeting", "Your weekly digest (issue %d)",
        "=?UTF-8?Q?Caf=C3=A9_order_confirmation?=", "Invoice %d for your account"};
    std::string subjectText = subjects[n % 4];
    if (auto at = subjectText.find("%d"); at != std::string::npos) {
        subjectText.replace(at, 2, std::to_string(n));
    }
    std::string m;
    for (int hop = 0; hop < 3; ++hop) {
        m += "Received: from relay" + std::to_string(hop) + ".example.net (relay" +
             std::to_string(hop) + ".example.net [192.0.2." + std::to_string(10 + hop) +
             "])\r\n\tby mx.example.org (Postfix) with ESMTPS id 4F" + std::to_string(n * 7 + hop) +
             "\r\n\tfor <bench@example.org>; Wed, 2 Jul 2003 10:" + std::to_string(10 + hop) +
             ":00 +0000\r\n";
    }
    m += "Return-Path: <bounce-" + std::to_string(n) + "@example.com>\r\n";
    m += std::string("From: ") + senders[n % 4] + "\r\n";
    m += "To: Bench User <bench@example.org>\r\n";
    m += "Subject: " + subjectText + "\r\n";
    m += "Date: Wed, 2 Jul 2003 10:" + std::to_string(10 + n % 50) + ":00 +0000\r\n";
    m += "Message-ID: <" + std::to_string(n) + ".bench@example.org>\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: 8bit\r\nX-Mailer: Bench Mailer 1.0\r\n\r\n";
    std::uniform_int_distribution<int> bodyLines(15, 300);
    int lines = bodyLines(random);
    for (int line = 0; line < lines; ++line) {
        m += "Line " + std::to_string(line) +
             " of the body text, long enough to look like prose in a mail.\r\n";
    }
    return m;
}

// The floor: STAT, then LIST n and TOP n 0 for every message on a blocking
// socket, reading each reply to its end and doing nothing else with it.
class MinimalClient {
public:
    // With `sameOptions` the socket gets the buffer sizes, linger and Nagle
    // settings our connections get, so that only the code differs.
    MinimalClient(int port, bool sameOptions) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ >= 0 && sameOptions) {
            int size = kSocketBufferSize;
            int off = 0;
            linger abortive{1, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off);
            ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &off, sizeof off);
        }
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<std::uint16_t>(port));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    }
    ~MinimalClient() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool logIn() {
        return ok_ && readUntil("\r\n") && command("USER " + std::string(kUser) + "\r\n") &&
               command("PASS " + std::string(kPassword) + "\r\n");
    }
    // LIST n and TOP n 0, each reply read to its end.
    bool listOne(long n) {
        return command("LIST " + std::to_string(n) + "\r\n") &&
               command("TOP " + std::to_string(n) + " 0\r\n") && readUntil("\r\n.\r\n");
    }
    bool stat() { return command("STAT\r\n"); }
    bool quit() { return command("QUIT\r\n"); }
    // Logs in and lists every message; returns the message count, or -1.
    long listAll() {
        if (!logIn() || !stat()) return -1;
        long count = std::strtol(reply_.c_str() + 4, nullptr, 10);
        for (long n = 1; n <= count; ++n) {
            if (!listOne(n)) return -1;
        }
        quit();
        return count;
    }

private:
    bool command(const std::string& line) {
        return ::send(fd_, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()) &&
               readUntil("\r\n") && reply_.starts_with("+OK");
    }
    // Reads until `end` closes what has arrived; keeps what follows it.
    bool readUntil(std::string_view end) {
        for (;;) {
            if (std::size_t at = pending_.find(end); at != std::string::npos) {
                reply_ = pending_.substr(0, at + end.size());
                pending_.erase(0, at + end.size());
                return true;
            }
            char chunk[16384];
            ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) return false;
            pending_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    int fd_ = -1;
    bool ok_ = false;
    std::string pending_;
    std::string reply_;
};

// Messages the floor lists in each of its interleaved slices.
constexpr long kSliceMessages = 25;

// A client on a connection of its own that lists slices of the mailbox when
// asked to, between the messages of another client. Each call returns the
// seconds the client itself spent on it.
class SliceClient {
public:
    virtual ~SliceClient() = default;
    virtual double open() = 0;  // connection, login and STAT
    virtual double listSlice(long first, long last) = 0;
    virtual double quit() = 0;
};

// The floor, in slices.
class MinimalSlices : public SliceClient {
public:
    explicit MinimalSlices(int port) : port_(port) {}
    double open() override {
        auto start = Clock::now();
        client_.emplace(port_, true);
        if (!client_->logIn() || !client_->stat()) fail("log in");
        return secondsSince(start);
    }
    double listSlice(long first, long last) override {
        auto start = Clock::now();
        for (long n = first; n <= last; ++n) {
            if (!client_->listOne(n)) fail("list a message");
        }
        return secondsSince(start);
    }
    double quit() override {
        auto start = Clock::now();
        client_->quit();
        client_.reset();
        return secondsSince(start);
    }

private:
    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "the interleaved minimal client could not %s\n", what);
        std::exit(1);
    }
    int port_;
    std::optional<MinimalClient> client_;
};

// Python's poplib, in slices: bench-listing.py --slices on two pipes, timing
// each step itself so that the pipes do not count.
class PoplibSlices : public SliceClient {
public:
    PoplibSlices(const std::string& script, int port) : script_(script), port_(port) {}
    ~PoplibSlices() override {
        if (commands_ != nullptr) std::fclose(commands_);
        if (answers_ != nullptr) std::fclose(answers_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    double open() override {
        int toScript[2];
        int fromScript[2];
        if (::pipe(toScript) != 0 || ::pipe(fromScript) != 0) fail();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toScript[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromScript[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toScript[1]);
        posix_spawn_file_actions_addclose(&actions, fromScript[0]);
        std::string port = std::to_string(port_);
        std::vector<std::string> words = {"python3", script_, "--slices", "127.0.0.1",
                                          port,      kUser,   kPassword};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int spawned = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toScript[0]);
        ::close(fromScript[1]);
        commands_ = ::fdopen(toScript[1], "w");
        answers_ = ::fdopen(fromScript[0], "r");
        if (spawned != 0 || commands_ == nullptr || answers_ == nullptr) fail();
        return answer();
    }
    double listSlice(long first, long last) override {
        std::fprintf(commands_, "%ld %ld\n", first, last);
        return answer();
    }
    double quit() override {
        std::fprintf(commands_, "quit\n");
        return answer();
    }

private:
    double answer() {
        std::fflush(commands_);
        double seconds = -1;
        if (std::fscanf(answers_, "%lf", &seconds) != 1 || seconds < 0) fail();
        return seconds;
    }
    [[noreturn]] static void fail() {
        std::fprintf(stderr, "the interleaved poplib client failed\n");
        std::exit(1);
    }
    std::string script_;
    int port_;
    pid_t pid_ = -1;
    FILE* commands_ = nullptr;
    FILE* answers_ = nullptr;
};

// Times a slice client interleaved with a contender. The client's time counts
// its connection, login, STAT and QUIT as well, as a listing of its own would;
// the contender's is its wall time less the wall time of the slices.
class Interleaving {
public:
    explicit Interleaving(SliceClient& client) : client_(client) {}
    void open() { total_ += client_.open(); }
    // Lets the client list messages [first, first + kSliceMessages) up to `last`.
    void runSlice(long first, long last) {
        auto start = Clock::now();
        double spent = client_.listSlice(first, std::min(first + kSliceMessages - 1, last));
        auto end = Clock::now();
        inSlices_ += std::chrono::duration<double>(end - start).count();
        total_ += spent;
        slices_.push_back(Slice{start, end, spent});
    }
    void quit() { total_ += client_.quit(); }
    double inSlices() const { return inSlices_; }
    double total() const { return total_; }
    // For each slice but the last, the contender's time between the end of
    // that slice and the start of the next, over the slice's own time.
    std::vector<double> ratiosBetweenSlices() const {
        std::vector<double> ratios;
        for (std::size_t i = 0; i + 1 < slices_.size(); ++i) {
            double other =
                std::chrono::duration<double>(slices_[i + 1].start - slices_[i].end).count();
            ratios.push_back(other / slices_[i].spent);
        }
        return ratios;
    }

private:
    struct Slice {
        Clock::time_point start;
        Clock::time_point end;
        double spent;
    };
    SliceClient& client_;
    double inSlices_ = 0;
    double total_ = 0;
    std::vector<Slice> slices_;
};

// A quiet display that lets the slice client list its slice whenever the
// operation announces the LIST of the first message of a slice.
class InterleavingHost : public QuietHost {
public:
    InterleavingHost(Interleaving& floor, long last) : floor_(floor), last_(last) {}
    void setLine2(std::string_view text) override {
        if (!text.starts_with("LIST ")) return;
        long n = std::strtol(std::string(text.substr(5)).c_str(), nullptr, 10);
        if ((n - 1) % kSliceMessages == 0) floor_.runSlice(n, last_);
    }

private:
    Interleaving& floor_;
    long last_;
};

struct Timing {
    double wall = 0;
    double cpu = 0;
    double user = 0;
};

// Our list operation and QUIT, shown on `host`; exits unless every message
// was listed.
void listWithOurOperation(QuietHost& host, const Account& account, const Settings& settings,
                          const FilterSet& filters, long expected) {
    MessageList messages = newMessageList();
    SocketHandle socket = listOperation(host, account, messages, settings, filters);
    quitOperation(host, socket);
    if (messages.itemCount() != expected || host.messagesShown != 0) {
        std::fprintf(stderr, "our listing gave %d of %ld messages\n", messages.itemCount(),
                     expected);
        std::exit(1);
    }
}

// Our POP3 client alone, without the operation around it: the same commands
// through our socket layer, the replies used for nothing. `beforeMessage`,
// when set, is called with each message number before its LIST. Exits unless
// every message was listed.
void listWithOurClient(const Account& account, long expected,
                       const std::function<void(long)>& beforeMessage = {}) {
    ProgressSink sink;
    std::vector<char> buffer(kTopBufferSize);
    Pop3Client client;
    long listed = -1;
    if (client.connectAndLogin(account.host, account.userName, account.password, false, sink) ==
        LoginResult::LoggedIn) {
        std::optional<Pop3Client::MailboxStatus> status = client.stat(sink);
        listed = status ? 0 : -1;
        for (long n = 1; status && n <= status->messageCount; ++n) {
            if (beforeMessage) beforeMessage(n);
            if (!client.list(n, sink) || !client.top(n, 0, buffer, sink)) break;
            ++listed;
        }
        client.quit(sink);
    }
    client.close();
    if (listed != expected) {
        std::fprintf(stderr, "our client listed %ld of %ld messages\n", listed, expected);
        std::exit(1);
    }
}

Timing timeOurs(const Account& account, const Settings& settings, const FilterSet& filters,
                long expected) {
    QuietHost host;
    double cpu = processCpuSeconds();
    double user = userCpuSeconds();
    auto start = Clock::now();
    listWithOurOperation(host, account, settings, filters, expected);
    return Timing{secondsSince(start), processCpuSeconds() - cpu, userCpuSeconds() - user};
}

Timing timeClient(const Account& account, long expected) {
    double cpu = processCpuSeconds();
    double user = userCpuSeconds();
    auto start = Clock::now();
    listWithOurClient(account, expected);
    return Timing{secondsSince(start), processCpuSeconds() - cpu, userCpuSeconds() - user};
}

Timing timeFloor(int port, long expected, bool sameOptions = true) {
    double cpu = processCpuSeconds();
    double user = userCpuSeconds();
    auto start = Clock::now();
    long count = MinimalClient(port, sameOptions).listAll();
    Timing timing{secondsSince(start), processCpuSeconds() - cpu, userCpuSeconds() - user};
    if (count != expected) {
        std::fprintf(stderr, "the minimal client gave %ld of %ld messages\n", count, expected);
        std::exit(1);
    }
    return timing;
}

struct Interleaved {
    double contender = 0;  // the contender's wall time, the other's slices left out
    double floor = 0;      // the other client's own time, connection to QUIT
    std::vector<double> sliceRatios;
};

Interleaved interleaveOurs(SliceClient& other, const Account& account, const Settings& settings,
                           const FilterSet& filters, long expected) {
    Interleaving floor(other);
    floor.open();
    InterleavingHost host(floor, expected);
    auto start = Clock::now();
    listWithOurOperation(host, account, settings, filters, expected);
    double wall = secondsSince(start);
    floor.quit();
    return Interleaved{wall - floor.inSlices(), floor.total(), floor.ratiosBetweenSlices()};
}

Interleaved interleaveClient(SliceClient& other, const Account& account, long expected) {
    Interleaving floor(other);
    floor.open();
    auto start = Clock::now();
    listWithOurClient(account, expected, [&floor, expected](long n) {
        if ((n - 1) % kSliceMessages == 0) floor.runSlice(n, expected);
    });
    double wall = secondsSince(start);
    floor.quit();
    return Interleaved{wall - floor.inSlices(), floor.total(), floor.ratiosBetweenSlices()};
}

// Keeps this process (and what it starts from now on) on one CPU.
bool pinToCpu(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

// The first two CPUs this process may run on, or nothing on a single one.
std::optional<std::pair<int, int>> twoCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return std::nullopt;
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
    }
    if (allowed.size() < 2) return std::nullopt;
    return std::pair{allowed[0], allowed[1]};
}

// Runs the poplib listing; it prints its own wall time (connection to QUIT).
Timing timePoplib(const std::string& script, int port, long expected) {
    std::string line = "python3 '" + script + "' 127.0.0.1 " + std::to_string(port) + " " + kUser +
                       " " + kPassword;
    FILE* pipe = ::popen(line.c_str(), "r");
    double wall = -1;
    long count = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%lf %ld", &wall, &count) != 2) wall = -1;
    if (pipe != nullptr) ::pclose(pipe);
    if (wall < 0 || count != expected) {
        std::fprintf(stderr, "poplib gave %ld of %ld messages\n", count, expected);
        std::exit(1);
    }
    return Timing{wall, 0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Connects to a loopback listener that completes the handshake but never
// answers, waits kIdleWaitSeconds for the greeting, then cancels. Returns
// the CPU seconds the process used meanwhile and, in `wall`, how long it took.
double idleWaitCpu(double* wall, long* pumps) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listener");
        std::exit(1);
    }
    Account account;
    account.host = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    account.userName = kUser;
    Settings settings = newSettings();
    FilterSet filters = newFilterSet();
    MessageList messages = newMessageList();
    QuietHost host;
    host.cancelAt(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(kIdleWaitSeconds)));
    double cpu = processCpuSeconds();
    auto start = Clock::now();
    SocketHandle socket = listOperation(host, account, messages, settings, filters);
    double used = processCpuSeconds() - cpu;
    *wall = secondsSince(start);
    closeSocket(socket);
    ::close(listener);
    *pumps = host.pumps;
    return used;
}

// Times our list operation and our client alone, each against the floor
// interleaved with it, and our list operation against poplib interleaved with
// it; prints the ratios.
void printInterleaved(const std::string& poplibScript, const Account& account,
                      const Settings& settings, const FilterSet& filters, int port, long count,
                      int rounds) {
    std::printf(
        "\ninterleaved: the other client lists %ld messages at a time on a second "
        "connection, between ours\n",
        kSliceMessages);
    std::vector<double> ours, client, poplib, oursSlices, clientSlices, poplibSlices;
    auto keep = [](const Interleaved& run, std::vector<double>& ratios,
                   std::vector<double>& sliceRatios) {
        ratios.push_back(run.contender / run.floor);
        sliceRatios.insert(sliceRatios.end(), run.sliceRatios.begin(), run.sliceRatios.end());
    };
    for (int round = 0; round < rounds; ++round) {
        MinimalSlices minimal(port);
        PoplibSlices python(poplibScript, port);
        Interleaved a = interleaveOurs(minimal, account, settings, filters, count);
        Interleaved e = interleaveClient(minimal, account, count);
        Interleaved b = interleaveOurs(python, account, settings, filters, count);
        keep(a, ours, oursSlices);
        keep(e, client, clientSlices);
        keep(b, poplib, poplibSlices);
        std::printf(
            "round %d: ours %.3f s against minimal %.3f s (%.3f), our client alone %.3f s "
            "against minimal %.3f s (%.3f), ours %.3f s against poplib %.3f s (%.3f)\n",
            round + 1, a.contender, a.floor, a.contender / a.floor, e.contender, e.floor,
            e.contender / e.floor, b.contender, b.floor, b.contender / b.floor);
    }
    std::printf("  ours / minimal       = %.3f (median of %d rounds; of the slices: %.3f)\n",
                median(ours), rounds, median(oursSlices));
    std::printf("  our client / minimal = %.3f (median of %d rounds; of the slices: %.3f)\n",
                median(client), rounds, median(clientSlices));
    std::printf("  ours / poplib        = %.3f (median of %d rounds; of the slices: %.3f)\n",
                median(poplib), rounds, median(poplibSlices));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <bench-listing.py> [messages] [rounds]\n", argv[0]);
        return 2;
    }
    const std::string poplibScript = argv[1];
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    // For profiling one contender alone: "ours", "client" (our POP3 client
    // without the list operation), "minimal" or "minimal-default".
    const std::string only = argc > 4 ? argv[4] : "";

    if (!postvane::test::DovecotServer::available()) {
        std::fprintf(stderr, "dovecot is not installed\n");
        return 1;
    }
    // Dovecot and every process it starts inherit the first CPU; this one
    // and poplib take the second.
    std::optional<std::pair<int, int>> cpus = twoCpus();
    if (cpus) pinToCpu(cpus->first);
    postvane::test::DovecotServer server(
        std::vector<postvane::test::DovecotServer::User>{{kUser, kPassword}});
    if (!server.running()) {
        std::fprintf(stderr, "dovecot did not start: %s\n", server.startError().c_str());
        return 1;
    }
    if (cpus) {
        pinToCpu(cpus->second);
        std::printf("Dovecot runs on CPU %d, the clients on CPU %d\n", cpus->first, cpus->second);
    } else {
        std::printf("one CPU: Dovecot and the clients share it\n");
    }
    std::mt19937 random(20030702);
    std::size_t bytes = 0;
    for (long n = 1; n <= count; ++n) {
        std::string message = realisticMessage(static_cast<int>(n), random);
        bytes += message.size();
        server.addMessage(kUser, message);
    }
    createHostCache(kHostCacheCapacity);

    Account account;
    account.host = server.address();
    account.userName = kUser;
    account.password = kPassword;
    Settings settings = newSettings();
    settings.maxMessages = static_cast<std::int32_t>(count);
    FilterSet filters = newFilterSet();

    // The first listing makes Dovecot build its index; it is not counted.
    timeFloor(server.port(), count);

    if (only == "interleaved") {
        printInterleaved(poplibScript, account, settings, filters, server.port(), count, rounds);
        return 0;
    }
    if (!only.empty()) {
        for (int round = 0; round < rounds; ++round) {
            Timing t = only == "ours"      ? timeOurs(account, settings, filters, count)
                       : only == "client"  ? timeClient(account, count)
                       : only == "minimal" ? timeFloor(server.port(), count)
                                           : timeFloor(server.port(), count, false);
            std::printf("%s: %.3f s (cpu %.3f s, user %.3f s)\n", only.c_str(), t.wall, t.cpu,
                        t.user);
        }
        return 0;
    }
    std::vector<double> ours, oursCpu, poplib, floor, floorCpu, plainFloor, client, clientCpu;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with the next contender: the place in the round
        // changes the times measurably on a busy machine.
        Timing a, b, c, d, e;
        for (int turn = 0; turn < 5; ++turn) {
            switch ((round + turn) % 5) {
                case 0:
                    a = timeOurs(account, settings, filters, count);
                    break;
                case 1:
                    b = timePoplib(poplibScript, server.port(), count);
                    break;
                case 2:
                    c = timeFloor(server.port(), count);
                    break;
                case 3:
                    d = timeFloor(server.port(), count, false);
                    break;
                default:
                    e = timeClient(account, count);
            }
        }
        ours.push_back(a.wall);
        oursCpu.push_back(a.cpu);
        poplib.push_back(b.wall);
        floor.push_back(c.wall);
        floorCpu.push_back(c.cpu);
        plainFloor.push_back(d.wall);
        client.push_back(e.wall);
        clientCpu.push_back(e.cpu);
        std::printf(
            "round %d: ours %.3f s (cpu %.3f s), poplib %.3f s, minimal %.3f s, "
            "minimal with default options %.3f s, our client alone %.3f s\n",
            round + 1, a.wall, a.cpu, b.wall, c.wall, d.wall, e.wall);
    }
    const double a = median(ours), b = median(poplib), c = median(floor);
    std::printf(
        "\n%ld messages (%zu bytes) in Dovecot, STAT + LIST n + TOP n 0 each, "
        "median of %d rounds:\n",
        count, bytes, rounds);
    std::printf("  (a) our list operation   %.3f s   cpu %.3f s (%.0f%% of its wall time)\n", a,
                median(oursCpu), 100.0 * median(oursCpu) / a);
    std::printf("  (b) Python poplib        %.3f s\n", b);
    std::printf("  (c) minimal client       %.3f s   cpu %.3f s   (our socket options)\n", c,
                median(floorCpu));
    std::printf("  (d) minimal client       %.3f s   (the system's default options)\n",
                median(plainFloor));
    std::printf("  (e) our POP3 client      %.3f s   cpu %.3f s   (without the list operation)\n",
                median(client), median(clientCpu));
    std::printf("  ours / poplib  = %.3f\n", a / b);
    std::printf("  ours / minimal = %.3f   (against (d): %.3f)\n", a / c, a / median(plainFloor));
    // The machine's state drifts between rounds; the ratio within each round,
    // where the contenders ran back to back, is the steadier figure.
    std::vector<double> perRound;
    std::vector<double> clientPerRound;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        perRound.push_back(ours[i] / floor[i]);
        clientPerRound.push_back(client[i] / floor[i]);
    }
    std::printf("  ours / minimal within each round: median %.3f, from %.3f to %.3f\n",
                median(perRound), *std::min_element(perRound.begin(), perRound.end()),
                *std::max_element(perRound.begin(), perRound.end()));
    std::printf("  our client / minimal within each round: median %.3f\n", median(clientPerRound));

    printInterleaved(poplibScript, account, settings, filters, server.port(), count, rounds);

    long pumps = 0;
    double wall = 0;
    double idle = idleWaitCpu(&wall, &pumps);
    std::printf(
        "\nwaiting %.2f s on a peer that never answers: cpu %.4f s = %.2f%% of one core "
        "(%ld event pumps)\n",
        wall, idle, 100.0 * idle / wall, pumps);
    destroyHostCache();
    return 0;
}
