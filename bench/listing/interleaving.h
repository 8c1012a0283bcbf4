#pragma once

#include <string_view>
#include <vector>

#include "bench_support.h"
#include "slice_clients.h"

namespace postvane::bench {

// Messages the other client lists in each of its interleaved slices.
inline constexpr long kSliceMessages = 25;

// Times a slice client interleaved with a contender. The client's time counts
// its connection, login, STAT and QUIT as well, as a listing of its own would;
// the contender's is its wall time less the wall time of the slices.
class Interleaving {
public:
    explicit Interleaving(SliceClient& client) : client_(client) {}
    void open() { total_ += client_.open(); }
    // Lets the client list messages [first, first + kSliceMessages) up to `last`.
    void runSlice(long first, long last);
    void quit() { total_ += client_.quit(); }
    double inSlices() const { return inSlices_; }
    double total() const { return total_; }
    // For each slice but the last, the contender's time between the end of
    // that slice and the start of the next, over the slice's own time.
    std::vector<double> ratiosBetweenSlices() const;

private:
    struct Slice {
        Clock::time_point start;
        Clock::time_point end;
        double spent;
    };
    SliceClient& client_;
    double inSlices_ = 0;
    double total_ = 0;
    std::vector<Slice> slices_;
};

// A quiet display that lets the slice client list its slice whenever the
// operation announces the LIST of the first message of a slice.
class InterleavingHost : public QuietHost {
public:
    InterleavingHost(Interleaving& other, long last) : other_(other), last_(last) {}
    void setLine2(std::string_view text) override;

private:
    Interleaving& other_;
    long last_;
};

}  // namespace postvane::bench
