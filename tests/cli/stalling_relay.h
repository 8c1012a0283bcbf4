#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace postvane::test {

// A loopback relay between one client and a server: it passes everything
// both ways until the client sends a line that starts with `stallAt`, which
// it keeps back, and from then on passes nothing more, so that the client
// waits for an answer that never comes. When it stops, it closes both
// connections; the server never sees the kept line. With `passAfter` it
// passes the kept line, and all that came after it, on once that long has
// gone by, and relays as before from then on: the server's answer comes
// late. A client that has gone away by then ends the relay first.
class StallingRelay {
public:
    StallingRelay(int serverPort, std::string stallAt,
                  std::optional<std::chrono::milliseconds> passAfter = std::nullopt);
    ~StallingRelay();
    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;

    // "127.0.0.1:<port>", the host text a client connects to.
    std::string address() const;
    // Waits (at most `seconds`) until the line has arrived and is being kept.
    bool waitUntilStalled(int seconds) const;

private:
    void run();
    void setStalled();
    bool stalled() const;
    bool holding() const;

    int serverPort_;
    std::string stallAt_;
    std::optional<std::chrono::milliseconds> passAfter_;
    std::optional<std::chrono::steady_clock::time_point> passAt_;  // once stalled with passAfter_
    int listener_ = -1;
    int stopEvent_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable stalledChanged_;
    bool stalled_ = false;
    std::thread thread_;
};

}  // namespace postvane::test
