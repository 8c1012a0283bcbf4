#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace postvane::test {

// How a finished run of the command-line program went.
struct CliResult {
    int exitStatus = -1;  // the exit code, or -1 when it did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
};

// The path of the built command-line program.
std::string cliProgramPath();

// How to start the program when the plain arguments are not enough.
struct CliLaunch {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // "NAME=value" entries added
    // A path standard output is opened on (for writing) instead of the pipe.
    std::string standardOutput;
    // The program file to run instead of the built one (a copy elsewhere).
    std::string program;
    // A command the program runs under (its path first), such as setpriv to
    // run it as another user.
    std::vector<std::string> wrapper;
};

// The command-line program (postvane-cli) started as a child process with
// `arguments`, standard output and standard error on pipes, standard input
// on /dev/null, and the environment of this process plus `environment`
// ("NAME=value" entries). The child is waited for by its process id; one
// still running when the object goes away is killed first.
class CliProcess {
public:
    explicit CliProcess(std::vector<std::string> arguments,
                        std::vector<std::string> environment = {});
    explicit CliProcess(CliLaunch launch);
    // The same for another program (the desktop one, say) at `program`.
    CliProcess(std::string program, std::vector<std::string> arguments,
               std::vector<std::string> environment);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Sends `signal` to the child (by its pid).
    void sendSignal(int signal) const;
    // Reads both pipes until `text` has appeared on either of them; false
    // when it has not within `limit` or the child closed both first. What was
    // read stays part of the result of finish().
    bool waitForOutput(std::string_view text,
                       std::chrono::seconds limit = std::chrono::seconds(30));
    // Reads both pipes to their end and waits for the child. A child that
    // takes longer than `limit` is killed with SIGKILL (then signal is 9).
    CliResult finish(std::chrono::seconds limit = std::chrono::seconds(30));

private:
    // Reads what is waiting on the pipes, waiting at most one poll slice.
    void readSome();

    pid_t pid_ = -1;
    int outPipe_ = -1;
    int errPipe_ = -1;
    std::string out_;
    std::string err_;
    std::chrono::steady_clock::time_point start_;
};

// Runs the program to its end.
CliResult runCli(std::vector<std::string> arguments, std::vector<std::string> environment = {});
CliResult runCli(CliLaunch launch);

}  // namespace postvane::test
