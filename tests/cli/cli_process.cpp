/*
 * Starts a program with posix_spawn, collects its two output streams through pipes and reports how
 * it ended. The constructors all lead to the one taking a CliLaunch, which leaves pid_ at -1 when
 * a pipe or the spawn fails; the other methods take that as having no child. waitForOutput() and
 * finish() both read through readSome() into out_ and err_, so text seen while waiting is still
 * there at the end. finish() hands those over and reaps the child, so it gives a real result only
 * once.
 */
#include "cli/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace postvane::test {
namespace {

// Also bounds how late a passed deadline is noticed, since the callers look at the clock between
// polls.
constexpr int kPollMs = 50;

}  // namespace

std::string cliProgramPath() {
    return POSTVANE_CLI_PATH;
}

CliProcess::CliProcess(std::vector<std::string> arguments, std::vector<std::string> environment)
    : CliProcess(CliLaunch{std::move(arguments), std::move(environment), {}, {}, {}}) {}

CliProcess::CliProcess(std::string program, std::vector<std::string> arguments,
                       std::vector<std::string> environment)
    : CliProcess(
          CliLaunch{std::move(arguments), std::move(environment), {}, std::move(program), {}}) {}

CliProcess::CliProcess(CliLaunch launch) {
    start_ = std::chrono::steady_clock::now();
    int out[2];
    int err[2];
    // Close-on-exec keeps these descriptors out of children started elsewhere in the process,
    // which would hold the pipe open; the copies made by dup2 in the child lose the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    // The wrapper comes first because argv[0] is what gets spawned: wrapper {"/bin/w", "-x"},
    // program "/p" and argument "--list" give "/bin/w -x /p --list".
    std::vector<std::string> argvText = launch.wrapper;
    argvText.push_back(launch.program.empty() ? std::string(POSTVANE_CLI_PATH) : launch.program);
    argvText.insert(argvText.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    argv.reserve(argvText.size() + 1);
    // These pointers lead into argvText, which must not change or go away before the spawn.
    for (std::string& text : argvText) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry) envText.emplace_back(*entry);
    envText.insert(envText.end(), launch.environment.begin(), launch.environment.end());
    std::vector<char*> envp;
    envp.reserve(envText.size() + 1);
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (launch.standardOutput.empty()) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        // Opened without O_CREAT, so the path must already exist. The output pipe then has no
        // writer in the child and ends at once with out empty.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, launch.standardOutput.c_str(),
                                         O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child starts with SIGINT at its default, whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    if (::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0) {
        pid_ = child;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The write ends were closed just above; were one still open here, the pipes would never reach
    // their end and finish() would not return.
    outPipe_ = out[0];
    errPipe_ = err[0];
}

CliProcess::~CliProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (outPipe_ >= 0) ::close(outPipe_);
    if (errPipe_ >= 0) ::close(errPipe_);
}

void CliProcess::sendSignal(int signal) const {
    // The check matters beyond a missing child: kill() with a pid of -1 signals every process it
    // may reach.
    if (pid_ > 0) ::kill(pid_, signal);
}

CliResult CliProcess::finish(std::chrono::seconds limit) {
    CliResult result;
    if (pid_ <= 0) {
        result.err = "the program could not be started";
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool killed = false;
    // Reading comes before waitpid() because a child blocked on a full pipe would never exit.
    // After a kill the loop goes on, so output written before it is kept.
    while (outPipe_ >= 0 || errPipe_ >= 0) {
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            killed = true;
        }
        readSome();
    }
    result.out = std::move(out_);
    result.err = std::move(err_);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) {
        if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    // Once reaped, the number may belong to another process, so the destructor and sendSignal()
    // must not use it.
    pid_ = -1;
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    return result;
}

void CliProcess::readSome() {
    // poll() skips a negative descriptor and reports no events for it, so a pipe already closed
    // can stay in the array.
    pollfd fds[2] = {{outPipe_, POLLIN, 0}, {errPipe_, POLLIN, 0}};
    if (::poll(fds, 2, kPollMs) < 0) return;
    for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? outPipe_ : errPipe_;
        // Any event counts, not just POLLIN, because the end of a pipe can be reported as POLLHUP
        // alone.
        if (fd < 0 || fds[i].revents == 0) continue;
        char chunk[4096];
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            (i == 0 ? out_ : err_).append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }
}

bool CliProcess::waitForOutput(std::string_view text, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The whole text gathered so far is searched each round, so a match split over two reads is
    // found, as is one read by an earlier call.
    while (out_.find(text) == std::string::npos && err_.find(text) == std::string::npos) {
        if (pid_ <= 0 || (outPipe_ < 0 && errPipe_ < 0)) return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        readSome();
    }
    return true;
}

CliResult runCli(std::vector<std::string> arguments, std::vector<std::string> environment) {
    CliProcess process(std::move(arguments), std::move(environment));
    return process.finish();
}

CliResult runCli(CliLaunch launch) {
    CliProcess process(std::move(launch));
    return process.finish();
}

}  // namespace postvane::test
