/*
 * Measures the same mailbox through several clients in turn and prints one table row per delay.
 * For a delay above zero a relay stands between client and server, and every contender of that row
 * goes through the relay's port. The listing functions return wall times and end the process when
 * the number of messages is not the expected one, so a printed row rests on complete listings. The
 * deletion timings come last, through a relay of their own.
 */
#include "listing/delay_table.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "listing/bench_support.h"
#include "listing/minimal_client.h"
#include "support/delay_proxy.h"

namespace postvane::bench {
namespace {

constexpr int kDelaysMs[] = {0, 5, 20};
constexpr int kDeleteDelayMs = 20;

// Counts the calling thread alone; work done by other threads or by the server does not show up in
// it.
double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Sets POSTVANE_PIPELINING=0 for as long as it lives, when asked to.
class OneAtATime {
public:
    // The variable belongs to the whole process, so the object has to be made before the operation
    // that is to see it and outlive it.
    explicit OneAtATime(bool on) : on_(on) {
        if (on_) ::setenv(kPipeliningVariable, "0", 1);
    }
    // Removes the variable instead of putting back an earlier value; later runs find it unset.
    ~OneAtATime() {
        if (on_) ::unsetenv(kPipeliningVariable);
    }
    // A copy's destructor would unset the variable while the first object still needs it.
    OneAtATime(const OneAtATime&) = delete;
    OneAtATime& operator=(const OneAtATime&) = delete;

private:
    bool on_;
};

// roundTrips stays at -1 when no relay was there to count.
struct Run {
    double wall = 0;
    double cpuPerMessageUs = 0;
    long roundTrips = -1;
};

Account throughPort(const Account& account, int port) {
    Account routed = account;
    routed.host = "127.0.0.1:" + std::to_string(port);
    return routed;
}

// Times connection, login, listing and QUIT together, as listFloor does, so that the two can be
// divided by each other. count must be above zero because the CPU time is divided by it.
Run listOurs(const Account& account, long count, bool oneAtATime, const test::DelayProxy* proxy) {
    OneAtATime mode(oneAtATime);
    QuietHost host;
    Settings settings = newSettings();
    // The limit is set to the expected number, so the settings' own default does not decide how
    // much is listed.
    settings.maxMessages = static_cast<std::int32_t>(count);
    FilterSet filters = newFilterSet();
    MessageList messages = newMessageList();
    const double cpu = threadCpuSeconds();
    const auto start = Clock::now();
    ListOutcome listing = listOperation(host, host.context, account, messages, settings, filters);
    if (listing.client) quitOperation(host, *std::move(listing.client));
    // Braces evaluate from left to right, so the wall time is read first and the later readings do
    // not add to it. CPU seconds become microseconds per message: 0.05 s over 1000 messages is 50.
    Run run{secondsSince(start), (threadCpuSeconds() - cpu) * 1e6 / static_cast<double>(count),
            proxy != nullptr ? proxy->roundTrips() : -1};
    if (messages.itemCount() != count) {
        std::fprintf(stderr, "our listing gave %d of %ld messages\n", messages.itemCount(), count);
        std::exit(1);
    }
    return run;
}

double listFloor(int port, long count) {
    const auto start = Clock::now();
    // The temporary client lives until the condition has been evaluated, so connecting and closing
    // the socket both fall within the measured time.
    if (MinimalClient(port, true).listAll() != count) {
        std::fprintf(stderr, "the minimal client listed too few\n");
        std::exit(1);
    }
    return secondsSince(start);
}

// The time returned is the one the script prints, followed by its message count; nothing is timed
// here.
double listPoplib(const std::string& script, int port, long count) {
    const std::string line = "python3 '" + script + "' 127.0.0.1 " + std::to_string(port) + " " +
                             kUser + " " + kPassword;
    FILE* pipe = ::popen(line.c_str(), "r");
    double wall = -1;
    long listed = -1;
    // -1 stands for any failure to start the script or read both numbers, and the check after
    // pclose turns it into an exit.
    if (pipe == nullptr || std::fscanf(pipe, "%lf %ld", &wall, &listed) != 2) wall = -1;
    if (pipe != nullptr) ::pclose(pipe);
    if (wall < 0 || listed != count) {
        std::fprintf(stderr, "poplib gave %ld of %ld messages\n", listed, count);
        std::exit(1);
    }
    return wall;
}

// Lists, marks messages 1..deleted and times their deletion; the connection
// then drops without QUIT.
double timeDeletion(const Account& account, long count, long deleted, bool oneAtATime) {
    OneAtATime mode(oneAtATime);
    QuietHost host;
    Settings settings = newSettings();
    settings.maxMessages = static_cast<std::int32_t>(count);
    FilterSet filters = newFilterSet();
    MessageList messages = newMessageList();
    ListOutcome listing = listOperation(host, host.context, account, messages, settings, filters);
    if (!listing.client) std::exit(1);
    // Items count from 0, so deleted = 3 marks items 0 to 2; a shorter list ends the loop early.
    for (long i = 0; i < deleted && i < messages.itemCount(); ++i) {
        messages.itemAt(static_cast<int>(i))->mark = DeletionMark::MarkedForDeletion;
    }
    const auto start = Clock::now();
    const OperationOutcome outcome = deleteOperation(host, *listing.client, messages);
    const double wall = secondsSince(start);
    // A mark left over means a message was not deleted, even if no network failure was reported.
    if (outcome.failure != NetFailure::None || countMarked(messages) != 0) {
        std::fprintf(stderr, "the deletion failed\n");
        std::exit(1);
    }
    return wall;
}

}  // namespace

void printDelayTable(const std::string& poplibScript, const Account& account, int serverPort,
                     long count, long deleted) {
    std::printf(
        "\nlisting %ld messages with an added round trip (wall seconds; round trips the "
        "relay counted)\n",
        count);
    std::printf("%-6s %-22s %-22s %-10s %-10s %-14s %-12s\n", "rtt", "ours pipelined",
                "ours one at a time", "minimal", "poplib", "floor/ours", "cpu/message");
    for (int delayMs : kDelaysMs) {
        // Made anew in each pass, so a relay ends with its row; at 0 ms it stays empty and port
        // remains the server's own.
        std::optional<test::DelayProxy> proxy;
        int port = serverPort;
        if (delayMs > 0) {
            proxy.emplace(serverPort, std::chrono::milliseconds(delayMs));
            port = proxy->port();
        }
        const Account routed = throughPort(account, port);
        const test::DelayProxy* relay = proxy ? &*proxy : nullptr;
        // The relay's count runs on across connections; without a reset before each listing, the
        // second would include the first one's round trips.
        if (proxy) proxy->resetRoundTrips();
        const Run piped = listOurs(routed, count, false, relay);
        if (proxy) proxy->resetRoundTrips();
        const Run single = listOurs(routed, count, true, relay);
        const double floor = listFloor(port, count);
        const double poplib = listPoplib(poplibScript, port, count);
        char pipedText[32], singleText[32];
        std::snprintf(pipedText, sizeof pipedText, "%.3f (%ld rt)", piped.wall, piped.roundTrips);
        std::snprintf(singleText, sizeof singleText, "%.3f (%ld rt)", single.wall,
                      single.roundTrips);
        // floor / piped.wall tells how many times faster the pipelined listing is: 2.0 s against
        // 0.5 s prints 4.00. Without a relay the two round trip cells stay blank, and the times
        // follow on a line of their own.
        std::printf("%-6s %-22s %-22s %-10.3f %-10.3f %-14.2f %.2f us\n",
                    (std::to_string(delayMs) + " ms").c_str(), delayMs > 0 ? pipedText : "",
                    delayMs > 0 ? singleText : "", floor, poplib, floor / piped.wall,
                    piped.cpuPerMessageUs);
        // These ratios are the other way up, ours over the floor: 0.12 s against 0.10 s prints
        // 1.200, and above 1 means slower.
        if (delayMs == 0) {
            std::printf(
                "       ours pipelined %.3f s, one at a time %.3f s: against the floor "
                "%.3f and %.3f\n",
                piped.wall, single.wall, piped.wall / floor, single.wall / floor);
        }
    }
    test::DelayProxy proxy(serverPort, std::chrono::milliseconds(kDeleteDelayMs));
    const Account routed = throughPort(account, proxy.port());
    // Both calls expect a full mailbox; the second finds one because POP3 removes deleted messages
    // only after a QUIT.
    const double piped = timeDeletion(routed, count, deleted, false);
    const double single = timeDeletion(routed, count, deleted, true);
    std::printf("\ndeleting %ld marked messages at %d ms: pipelined %.3f s, one at a time %.3f s\n",
                deleted, kDeleteDelayMs, piped, single);
}

}  // namespace postvane::bench
