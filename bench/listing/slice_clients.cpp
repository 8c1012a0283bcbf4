/*
 * Lists parts of a mailbox through either of two POP3 clients and returns the seconds each step
 * took. The in-process client is timed with the benchmark's clock around its calls, while the
 * poplib one writes a line to a child Python script and reads back a number. Both need open()
 * before listSlice() and quit(), since open() makes the connection or the pipes.
 */
#include "slice_clients.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "bench_support.h"

namespace postvane::bench {
namespace {

[[noreturn]] void fail(const char* client, const char* what) {
    std::fprintf(stderr, "the interleaved %s client could not %s\n", client, what);
    std::exit(1);
}

}  // namespace

double MinimalSlices::open() {
    auto start = Clock::now();
    client_.emplace(port_, true);
    if (!client_->logIn() || !client_->stat()) fail("minimal", "log in");
    return secondsSince(start);
}

double MinimalSlices::listSlice(long first, long last) {
    auto start = Clock::now();
    // Both ends are included: 26 to 50 lists 25 messages.
    for (long n = first; n <= last; ++n) {
        if (!client_->listOne(n)) fail("minimal", "list a message");
    }
    return secondsSince(start);
}

double MinimalSlices::quit() {
    auto start = Clock::now();
    client_->quit();
    client_.reset();
    return secondsSince(start);
}

// Closing the command pipe first gives the script end of input, so waitpid() is not left waiting
// on a script that still reads commands. quit() does not reap the child; this does.
PoplibSlices::~PoplibSlices() {
    if (commands_ != nullptr) std::fclose(commands_);
    if (answers_ != nullptr) std::fclose(answers_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

double PoplibSlices::open() {
    int toScript[2];
    int fromScript[2];
    if (::pipe(toScript) != 0 || ::pipe(fromScript) != 0) fail("poplib", "get its pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toScript[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromScript[1], STDOUT_FILENO);
    // Without these closes the script would itself hold the write end of its input and never see
    // end of file there.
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
    if (spawned != 0 || commands_ == nullptr || answers_ == nullptr) fail("poplib", "start");
    return answer();
}

double PoplibSlices::listSlice(long first, long last) {
    std::fprintf(commands_, "%ld %ld\n", first, last);
    return answer();
}

double PoplibSlices::quit() {
    std::fprintf(commands_, "quit\n");
    return answer();
}

double PoplibSlices::answer() {
    // The stream to the pipe is buffered, so an unflushed request would leave both sides waiting
    // for each other.
    std::fflush(commands_);
    double seconds = -1;
    if (std::fscanf(answers_, "%lf", &seconds) != 1 || seconds < 0) fail("poplib", "go on");
    return seconds;
}

}  // namespace postvane::bench
