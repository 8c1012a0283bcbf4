#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

#include "minimal_client.h"

namespace postvane::bench {

// A client on a connection of its own that lists slices of the mailbox when
// asked to, between the messages of another client. Each call returns the
// seconds the client itself spent on it; a failure ends the benchmark.
class SliceClient {
public:
    virtual ~SliceClient() = default;
    virtual double open() = 0;  // connection, login and STAT
    // Lists messages first to last.
    virtual double listSlice(long first, long last) = 0;
    virtual double quit() = 0;
};

// The floor, in slices.
class MinimalSlices : public SliceClient {
public:
    explicit MinimalSlices(int port) : port_(port) {}
    double open() override;
    double listSlice(long first, long last) override;
    double quit() override;

private:
    int port_;
    std::optional<MinimalClient> client_;
};

// Python's poplib, in slices: bench-listing.py --slices on two pipes, timing
// each step itself so that the pipes do not count.
class PoplibSlices : public SliceClient {
public:
    PoplibSlices(std::string script, int port) : script_(std::move(script)), port_(port) {}
    ~PoplibSlices() override;
    PoplibSlices(const PoplibSlices&) = delete;
    PoplibSlices& operator=(const PoplibSlices&) = delete;
    double open() override;
    double listSlice(long first, long last) override;
    double quit() override;

private:
    // Sends what was written to the script and reads the seconds it answers.
    double answer();

    std::string script_;
    int port_;
    pid_t pid_ = -1;
    FILE* commands_ = nullptr;
    FILE* answers_ = nullptr;
};

}  // namespace postvane::bench
