// Driver of scripts/bench-watch: what a background check costs beside a
// plain listing of the same mailbox, and what --watch costs between checks.
//
// 1. A Dovecot mailbox of [messages] messages, 2 of them new at each round:
//    the listing --list does (MailSession::connectAndList, then QUIT) and a
//    background check (runBackgroundCheck, on a session of its own that reads
//    the settings files again), interleaved for [rounds] rounds with the
//    order swapped every round, so both see the same state of the machine.
//    Wall time and this process's CPU time, medians.
// 2. postvane --watch 2 as a process on the same mailbox: once its first
//    check has printed, its utime + stime from /proc/<pid>/stat, then again
//    60 seconds later (before its next check).
//
//   bench_watch [messages] [rounds]

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_process.h"
#include "core/session/mail_session.h"
#include "core/session/seen_ids_file.h"
#include "core/watch/background_check.h"
#include "core/watch/quiet_host.h"
#include "listing/bench_account.h"
#include "listing/bench_mailbox.h"
#include "support/dovecot_server.h"
#include "support/temp_dir.h"

namespace {

using namespace postvane;
using Clock = std::chrono::steady_clock;

constexpr int kAccountId = 1;
constexpr auto kIdleSpan = std::chrono::seconds(60);

double cpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

template <typename Work>
Timing timed(Work work) {
    const Clock::time_point start = Clock::now();
    const double cpuStart = cpuSeconds();
    work();
    return {std::chrono::duration<double>(Clock::now() - start).count(), cpuSeconds() - cpuStart};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_watch: %s\n", why.c_str());
    std::exit(1);
}

void writeSettings(const std::string& directory, const std::string& host, int messages) {
    MailSession setup;
    setup.chooseSettingsPaths(directory);
    auto account = std::make_unique<Account>();
    account->description = "bench";
    account->userName = bench::kUser;
    account->password = bench::kPassword;
    account->host = host;
    account->id = kAccountId;
    setup.settings().accounts.append(std::move(account));
    setup.settings().maxMessages = messages;  // the whole mailbox, not the first 100
    if (!setup.saveAccounts().succeeded()) fail("cannot write the accounts file");
}

// The listing --list does: its seen ids saved, then QUIT.
void plainListing(MailSession& session, OperationHost& host, int expectedNew) {
    const std::optional<ListOutcome> listing = session.connectAndList(host);
    if (!listing || listing->result != ListResult::Listed) fail("the plain listing failed");
    if (listing->end.news.count != expectedNew) fail("the plain listing found the wrong news");
    session.quit(host);
}

void backgroundCheck(MailSession& session, OperationHost& host) {
    const CheckReport report = runBackgroundCheck(session, kAccountId, host);
    if (report.end != CheckEnd::Worked) fail(report.failureNote.value_or("the check failed"));
    if (report.newKept.size() + static_cast<std::size_t>(report.newMarked) != 2) {
        fail("the check found the wrong news");
    }
}

// utime + stime of `pid`, in clock ticks (fields 14 and 15 of its stat).
long cpuTicksOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) ticks += std::stol(field);
        if (index == 15) break;
    }
    return ticks;
}

void compareCheckWithListing(const std::string& directory, int messages, int rounds) {
    MailSession plain;
    plain.chooseSettingsPaths(directory);
    if (plain.loadAccounts() != 1 || !plain.chooseAccount("0")) fail("no account");
    plain.loadExtensions();
    MailSession checker;
    checker.chooseSettingsPaths(directory);
    QuietHost host;
    const std::string seenPath = seenIdsPath(plain.accountsPath(), kAccountId);
    plainListing(plain, host, messages);  // everything is new once
    SeenIds twoUnseen = readSeenIds(seenPath).ids;
    if (twoUnseen.size() != static_cast<std::size_t>(messages)) fail("ids missing");
    twoUnseen.erase(twoUnseen.begin());
    twoUnseen.erase(twoUnseen.begin());

    std::vector<double> listingWall, listingCpu, checkWall, checkCpu;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if (!saveSeenIds(seenPath, twoUnseen).succeeded()) fail("cannot save the seen ids");
            if ((round + turn) % 2 == 0) {
                const Timing t = timed([&] { plainListing(plain, host, 2); });
                listingWall.push_back(t.wall);
                listingCpu.push_back(t.cpu);
            } else {
                const Timing t = timed([&] { backgroundCheck(checker, host); });
                checkWall.push_back(t.wall);
                checkCpu.push_back(t.cpu);
            }
        }
    }
    const double lw = median(listingWall), lc = median(listingCpu);
    const double cw = median(checkWall), cc = median(checkCpu);
    std::printf("%d messages, 2 new, %d rounds interleaved (medians):\n", messages, rounds);
    std::printf("  plain listing     wall %7.1f ms  cpu %7.1f ms\n", lw * 1e3, lc * 1e3);
    std::printf("  background check  wall %7.1f ms  cpu %7.1f ms\n", cw * 1e3, cc * 1e3);
    std::printf("  check / listing   wall %7.3f     cpu %7.3f\n", cw / lw, cc / lc);
}

void measureIdleWatch(const std::string& directory, int messages) {
    std::remove(seenIdsPath(directory + "/postvane.cfg", kAccountId).c_str());
    test::CliProcess watch({"--config-dir", directory, "--watch", "2", "--tsv"});
    // The last line of the first check: every message is new once.
    if (!watch.waitForOutput("\n" + std::to_string(messages) + "\t", std::chrono::seconds(120))) {
        fail("the watch printed no first check");
    }
    const long before = cpuTicksOf(watch.pid());
    std::this_thread::sleep_for(kIdleSpan);
    const long after = cpuTicksOf(watch.pid());
    watch.sendSignal(SIGINT);
    const test::CliResult ended = watch.finish();
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    std::printf(
        "--watch 2 between checks, over %lld s: utime+stime %ld -> %ld ticks "
        "(%.3f s of CPU; %ld ticks a second); exit %d\n",
        static_cast<long long>(kIdleSpan.count()), before, after,
        static_cast<double>(after - before) / static_cast<double>(perSecond), perSecond,
        ended.exitStatus);
}

}  // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    if (messages < 3 || rounds < 1) fail("usage: bench_watch [messages >= 3] [rounds >= 1]");
    test::DovecotServer server(
        std::vector<test::DovecotServer::User>{{bench::kUser, bench::kPassword}});
    if (!server.running()) fail(server.startError());
    std::mt19937 random(7);
    for (int n = 1; n <= messages; ++n) {
        server.addMessage(bench::kUser, bench::realisticMessage(n, random));
    }
    const test::TempDir settings;
    writeSettings(settings.path().string(), server.address(), messages);
    compareCheckWithListing(settings.path().string(), messages, rounds);
    measureIdleWatch(settings.path().string(), messages);
    return 0;
}
