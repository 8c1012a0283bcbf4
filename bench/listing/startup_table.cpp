/*
 * Measures whole processes from spawn to exit against an empty mailbox on a Dovecot server started
 * for the purpose. Command lines are built once, then run in pairs whose order swaps every round,
 * and each pair yields one ratio beside the separate times. The server and the settings live until
 * the last run, as the spawned programs depend on them. A run that fails ends the benchmark, so
 * the medians rest on complete rounds.
 */
#include "listing/startup_table.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "listing/bench_support.h"
#include "support/dovecot_server.h"

// POSIX leaves this declaration to the program; passing it to posix_spawn() gives the timed
// programs the benchmark's own environment.
extern char** environ;

namespace postvane::bench {
namespace {

struct ProcessRun {
    double wall = 0;
    double cpu = 0;
};

// Joins the two parts of a timeval: 1 s and 500000 us give 1.5.
double seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

// Runs `arguments` with its output thrown away; exits the benchmark unless
// it ended with status 0.
ProcessRun timeProcess(std::vector<std::string> arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error is discarded too, so when a run fails the message printed below is the only
    // sign of it.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // These pointers lead into `arguments`, which must stay unchanged until the spawn returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    // Unlike posix_spawnp(), this does not search PATH, so the first argument has to be a path to
    // the program.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4() reports the usage of this one child, where getrusage(RUSAGE_CHILDREN) would add up
    // all the runs so far. The order of the tests matters: `status` means something only once the
    // spawn and the wait have worked.
    if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not run to the end\n", arguments[0].c_str());
        std::exit(1);
    }
    return {secondsSince(start), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// Needs at least one value, hence at least one round. With an even count it takes the upper of the
// middle two: 1, 2, 3, 4 gives 3. Sorting a copy keeps the caller's values in round order.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The arguments of `program --list` on the account of `settings`.
std::vector<std::string> listingOf(const std::string& program, const test::CliSettings& settings) {
    std::vector<std::string> arguments = {program};
    for (const std::string& argument : settings.configArguments()) arguments.push_back(argument);
    arguments.emplace_back("--list");
    return arguments;
}

// The median of the ratios and their range.
void printRatios(const char* what, const std::vector<double>& ratios) {
    std::printf("  %s within each round: median %.2f, from %.2f to %.2f\n", what, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
}

// Times `earlier --list` beside `program --list` in turn, for a before and
// after under the same load.
void printEarlierComparison(const std::vector<std::string>& ours,
                            const std::vector<std::string>& earlier, int rounds) {
    std::vector<double> earlierWall, earlierCpu, wallRatios, cpuRatios;
    for (int round = 0; round < rounds; ++round) {
        // Even rounds start with ours and odd ones with the earlier build, so neither always gains
        // from running second. Whatever the order, `a` is ours and `b` the earlier one.
        const bool oursFirst = round % 2 == 0;
        const ProcessRun first = timeProcess(oursFirst ? ours : earlier);
        const ProcessRun second = timeProcess(oursFirst ? earlier : ours);
        const ProcessRun& a = oursFirst ? first : second;
        const ProcessRun& b = oursFirst ? second : first;
        earlierWall.push_back(b.wall);
        earlierCpu.push_back(b.cpu);
        wallRatios.push_back(a.wall / b.wall);
        cpuRatios.push_back(a.cpu / b.cpu);
    }
    // Our own times from these rounds show up only through the ratios.
    std::printf(
        "against %s --list, in turn, %d rounds:\n"
        "  earlier             %.1f ms   cpu %.1f ms\n",
        earlier[0].c_str(), rounds, median(earlierWall) * 1e3, median(earlierCpu) * 1e3);
    printRatios("wall, ours / earlier", wallRatios);
    printRatios("cpu, ours / earlier", cpuRatios);
}

}  // namespace

void printStartupTable(const std::string& program, const std::string& minimalLogin, int rounds,
                       const std::string& earlier) {
    test::DovecotServer server(std::vector<test::DovecotServer::User>{{kUser, kPassword}});
    if (!server.running()) {
        std::fprintf(stderr, "dovecot did not start: %s\n", server.startError().c_str());
        std::exit(1);
    }
    test::CliSettings settings({test::accountFor(server.address(), kUser, kPassword)});
    const std::vector<std::string> ours = listingOf(program, settings);
    const std::vector<std::string> minimal = {minimalLogin, std::to_string(server.port())};
    // Left out of the figures, so that building the index is not charged to the first round.
    timeProcess(ours);  // the first login makes Dovecot build its index
    std::vector<double> oursWall, oursCpu, minimalWall, minimalCpu, ratios;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        const ProcessRun first = timeProcess(oursFirst ? ours : minimal);
        const ProcessRun second = timeProcess(oursFirst ? minimal : ours);
        const ProcessRun& a = oursFirst ? first : second;
        const ProcessRun& b = oursFirst ? second : first;
        oursWall.push_back(a.wall);
        oursCpu.push_back(a.cpu);
        minimalWall.push_back(b.wall);
        minimalCpu.push_back(b.cpu);
        // Dividing within the round lets load that slows both runs largely cancel out: 12 ms
        // against 10 ms gives 1.20, and so does 24 against 20.
        ratios.push_back(a.wall / b.wall);
    }
    std::printf(
        "\nan empty mailbox, start to exit, median of %d rounds (in turn):\n"
        "  %s --list   %.1f ms   cpu %.1f ms\n"
        "  minimal client      %.1f ms   cpu %.1f ms\n",
        rounds, program.c_str(), median(oursWall) * 1e3, median(oursCpu) * 1e3,
        median(minimalWall) * 1e3, median(minimalCpu) * 1e3);
    printRatios("ours / minimal", ratios);
    // The earlier build gets the same settings and server, so only the program differs; our runs
    // are timed afresh instead of reusing the ones above.
    if (!earlier.empty()) printEarlierComparison(ours, listingOf(earlier, settings), rounds);
}

}  // namespace postvane::bench
