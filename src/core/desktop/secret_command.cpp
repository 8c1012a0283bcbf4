#include "core/desktop/secret_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/run/wait.h"
#include "core/text/own_texts.h"
#include "core/text/utf8_text.h"

extern char** environ;

namespace postvane {
namespace {

constexpr const char* kShell = "/bin/sh";
constexpr std::size_t kReadChunk = 4096;

// The first line of one output of the command, kept as it arrives; what
// follows the line is read and dropped.
class FirstLine {
public:
    explicit FirstLine(std::size_t limit) : limit_(limit) {}

    void take(std::string_view bytes) {
        if (complete_) return;
        const std::size_t end = bytes.find('\n');
        if (end != std::string_view::npos) {
            bytes = bytes.substr(0, end);
            complete_ = true;
        }
        const std::size_t room = limit_ + 1 - std::min(text_.size(), limit_ + 1);
        text_.append(bytes.substr(0, room));
    }

    // The line without its end (a CR before the LF included), at most
    // `limit` bytes.
    std::string text() const {
        std::string line = text_.substr(0, limit_);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    bool longerThanLimit() const { return text_.size() > limit_; }

private:
    std::size_t limit_;
    std::string text_;
    bool complete_ = false;
};

// A descriptor we own, closed exactly once.
class Descriptor {
public:
    Descriptor() = default;
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    bool open() const { return descriptor_ >= 0; }
    // Takes `descriptor` over, closing the one held before.
    void reset(int descriptor) {
        close();
        descriptor_ = descriptor;
    }
    void close() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_ = -1;
};

// One output of the command: the read end we poll, the end the command
// writes to (closed here once the command has it), and what was read.
struct OutputPipe {
    Descriptor readEnd;
    Descriptor writeEnd;
    FirstLine line;

    explicit OutputPipe(std::size_t limit) : line(limit) {}

    // Opens the pipe, its read end non-blocking; false with errno set when
    // the system refuses.
    bool create() {
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) return false;
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
        return fcntl(readEnd.get(), F_SETFL, O_NONBLOCK) == 0;
    }

    // Reads what is waiting; closes the read end at the end of the output or
    // on a read error.
    void readAvailable() {
        std::array<char, kReadChunk> buffer{};
        while (readEnd.open()) {
            const ssize_t got = ::read(readEnd.get(), buffer.data(), buffer.size());
            if (got > 0) {
                line.take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else if (got < 0 && errno == EAGAIN) {
                return;
            } else {
                readEnd.close();
            }
        }
    }
};

// Starts the shell on `commandLine` as the leader of a new session, with
// standard input on /dev/null and the two pipes as its outputs; every other
// descriptor is closed in it and every signal has its default action.
// Returns the process id, or none with errno's value in `error`.
std::optional<pid_t> spawnShell(const std::string& commandLine, int outWrite, int errWrite,
                                int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string shell = kShell;
    std::string option = "-c";
    std::string command = commandLine;
    std::array<char*, 4> arguments = {shell.data(), option.data(), command.data(), nullptr};
    pid_t pid = -1;
    error = posix_spawn(&pid, kShell, &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return std::nullopt;
    return pid;
}

// Stands for the wait status of a command that ended unseen by us.
constexpr int kStatusUnknown = -1;

// The command's wait status once it has ended (kStatusUnknown when another
// waiter took it), else none. Never blocks.
std::optional<int> endedStatus(pid_t pid) {
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == pid) return status;
    // Someone else reaped it (a SIGCHLD handler that waits for any child):
    // it has ended, how is unknown.
    if (reaped < 0) return kStatusUnknown;
    return std::nullopt;
}

// Kills the command's whole process group and waits for the command. The
// group is still ours to signal: its leader has not been waited for yet.
void stopCommand(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The first line of standard error, fit to be shown: cut at a character
// boundary, control characters as '?'.
std::string shownErrorLine(const OutputPipe& errors) {
    std::string line = errors.line.text();
    line.resize(utf8CutLength(line, kMaxCommandErrorLength));
    for (char& c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return line;
}

std::string withErrorLine(std::string text, const OutputPipe& errors) {
    const std::string line = shownErrorLine(errors);
    if (line.empty()) return text;
    return ownText(OwnText::CommandErrorLine, {text, line});
}

std::string endText(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = strsignal(signal);
        if (name == nullptr)
            return ownText(OwnText::CommandEndedBySignal, {std::to_string(signal)});
        return ownText(OwnText::CommandEndedBySignalNamed, {std::to_string(signal), name});
    }
    return ownText(OwnText::CommandExited, {std::to_string(WEXITSTATUS(status))});
}

ObtainedSecret failed(std::string text) {
    ObtainedSecret result;
    result.failure = std::move(text);
    return result;
}

// What the ended command gave: its first line when it exited with 0 and
// printed one.
ObtainedSecret judgeEnd(int status, const OutputPipe& output, const OutputPipe& errors) {
    if (status == kStatusUnknown) {
        return failed(ownText(OwnText::CommandEndUnknown));
    }
    const std::string prefix = ownText(OwnText::CommandEnded, {endText(status)});
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return failed(withErrorLine(prefix, errors));
    }
    if (output.line.longerThanLimit()) {
        return failed(ownText(OwnText::CommandLineTooLong, {std::to_string(kMaxSecretLength)}));
    }
    std::string secret = output.line.text();
    if (secret.empty()) {
        return failed(withErrorLine(ownText(OwnText::CommandPrintedNothing, {prefix}), errors));
    }
    ObtainedSecret result;
    result.secret = std::move(secret);
    return result;
}

}  // namespace

ObtainedSecret runSecretCommand(const RunContext& context, const std::string& commandLine,
                                std::chrono::milliseconds timeLimit) {
    if (commandLine.find_first_not_of(" \t") == std::string::npos) {
        return failed(ownText(OwnText::NoCommandSet));
    }
    OutputPipe output(kMaxSecretLength);
    OutputPipe errors(kMaxCommandErrorLength);
    if (!output.create() || !errors.create()) {
        return failed(ownText(OwnText::CommandNotStarted, {std::strerror(errno)}));
    }
    int error = 0;
    const std::optional<pid_t> pid =
        spawnShell(commandLine, output.writeEnd.get(), errors.writeEnd.get(), error);
    output.writeEnd.close();
    errors.writeEnd.close();
    if (!pid) {
        return failed(ownText(OwnText::CommandNotStarted, {std::strerror(error)}));
    }
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    while (true) {
        if (const std::optional<int> status = endedStatus(*pid)) {
            // What it wrote before it ended is in the pipes; a process it
            // left behind that still holds them is not waited for.
            output.readAvailable();
            errors.readAvailable();
            return judgeEnd(*status, output, errors);
        }
        if (!stillWanted(context)) {
            stopCommand(*pid);
            ObtainedSecret result = failed(ownText(OwnText::CommandCancelled));
            result.cancelled = true;
            return result;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stopCommand(*pid);
            output.readAvailable();
            errors.readAvailable();
            return failed(withErrorLine(
                ownText(OwnText::CommandTooSlow, {timeLimitText(timeLimit)}), errors));
        }
        std::vector<pollfd> waiting;
        for (const OutputPipe* pipe : {&output, &errors}) {
            if (pipe->readEnd.open()) waiting.push_back({pipe->readEnd.get(), POLLIN, 0});
        }
        const int slice = static_cast<int>(std::min<long>(left.count(), kPollSliceMs));
        poll(waiting.data(), waiting.size(), slice);
        output.readAvailable();
        errors.readAvailable();
    }
}

}  // namespace postvane
