#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace postvane::test {

// A relay on loopback that gives the connections through it a real
// network's round trip: it accepts connections on its own port, connects
// each to `targetPort` on 127.0.0.1, and holds every chunk it reads for half
// of `roundTrip` before it passes it on, in each direction. A close on either
// side is passed on once what was read before it has gone.
//
// It counts the round trips the clients waited for: each time a client
// speaks after the server has, with nothing in the relay on its way in
// either direction. A client that waits for each reply before its next
// command counts one per command; one that keeps commands in flight counts
// only when its pipeline has run dry.
class DelayProxy {
public:
    DelayProxy(int targetPort, std::chrono::microseconds roundTrip);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const { return port_; }
    // Round trips counted since the start or the last reset, over all
    // connections.
    long roundTrips() const { return roundTrips_.load(); }
    void resetRoundTrips() { roundTrips_.store(0); }
    // Connections accepted so far.
    long connections() const { return connections_.load(); }

private:
    void run();

    int targetPort_;
    std::chrono::microseconds halfTrip_;
    int listener_ = -1;
    int stopEvent_ = -1;
    int port_ = 0;
    std::atomic<long> roundTrips_{0};
    std::atomic<long> connections_{0};
    std::thread thread_;
};

}  // namespace postvane::test
