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
//   [ours|client|minimal|minimal-default|interleaved|delays]
//   bench_listing <path of bench-listing.py> 0 <rounds> startup <program> <minimal login>
//     [<earlier program>]
//   bench_listing <path of bench-listing.py> <messages> <rounds> net <tools> <link> <rtt ms>
//       <Mbit/s> <one-at-a-time messages>   (over netlink.py's link; see net_table.h)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

#include "core/mail/pop3_client.h"
#include "core/mail/socket_layer.h"
#include "core/session/operations.h"
#include "listing/bench_mailbox.h"
#include "listing/bench_support.h"
#include "listing/delay_table.h"
#include "listing/interleaving.h"
#include "listing/minimal_client.h"
#include "listing/net_table.h"
#include "listing/slice_clients.h"
#include "listing/startup_table.h"
#include "support/dovecot_server.h"

namespace {

using namespace postvane;
using namespace postvane::bench;
using postvane::bench::Clock;  // not the date clock of the headers layer

constexpr double kIdleWaitSeconds = 3.0;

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
    ListOutcome listing = listOperation(host, host.context, account, messages, settings, filters);
    if (listing.client) quitOperation(host, *std::move(listing.client));
    if (messages.itemCount() != expected || listing.result != ListResult::Listed) {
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
    NetContext context;
    Pop3Client client(context);
    long listed = -1;
    if (client.connectAndLogin(account.host, account.userName, account.password, false, sink)
            .result == LoginResult::LoggedIn) {
        std::optional<Pop3Client::MailboxStatus> status = client.stat(sink).value;
        listed = status ? 0 : -1;
        for (long n = 1; status && n <= status->messageCount; ++n) {
            if (beforeMessage) beforeMessage(n);
            if (!client.list(n, sink).value || !client.top(n, 0, buffer, sink).value) break;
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
    // Without one the listing stops before it connects (no password stored).
    account.password = kPassword;
    Settings settings = newSettings();
    FilterSet filters = newFilterSet();
    MessageList messages = newMessageList();
    QuietHost host;
    host.cancelAt(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(kIdleWaitSeconds)));
    double cpu = processCpuSeconds();
    auto start = Clock::now();
    ListOutcome listing = listOperation(host, host.context, account, messages, settings, filters);
    double used = processCpuSeconds() - cpu;
    *wall = secondsSince(start);
    listing.client.reset();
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
    if (only == "startup" && argc > 6) {
        printStartupTable(argv[5], argv[6], rounds, argc > 7 ? argv[7] : "");
        return 0;
    }
    if (only == "net" && argc > 9) {
        NetRun run;
        run.poplibScript = poplibScript;
        run.toolsDirectory = argv[5];
        run.linkName = argv[6];
        run.roundTripMs = std::strtod(argv[7], nullptr);
        run.rateMbit = std::strtod(argv[8], nullptr);
        run.messages = count;
        run.oneAtATimeMessages = std::strtol(argv[9], nullptr, 10);
        run.rounds = rounds;
        printNetTable(run);
        return 0;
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

    Account account;
    account.host = server.address();
    account.userName = kUser;
    account.password = kPassword;
    Settings settings = newSettings();
    settings.maxMessages = static_cast<std::int32_t>(count);
    FilterSet filters = newFilterSet();

    // The first listing makes Dovecot build its index; it is not counted.
    timeFloor(server.port(), count);

    if (only == "delays") {
        printDelayTable(poplibScript, account, server.port(), count, count / 2);
        return 0;
    }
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
    return 0;
}
