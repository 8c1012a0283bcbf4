/*
 * Lets a second client list its messages in slices from within the display callbacks of a running
 * operation, so both are measured under the same conditions.
 */
#include "interleaving.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace postvane::bench {

void Interleaving::runSlice(long first, long last) {
    auto start = Clock::now();
    double spent = client_.listSlice(first, std::min(first + kSliceMessages - 1, last));
    auto end = Clock::now();
    inSlices_ += std::chrono::duration<double>(end - start).count();
    total_ += spent;
    slices_.push_back(Slice{start, end, spent});
}

std::vector<double> Interleaving::ratiosBetweenSlices() const {
    std::vector<double> ratios;
    // Written as i + 1 because size() - 1 would wrap around when there are no slices.
    for (std::size_t i = 0; i + 1 < slices_.size(); ++i) {
        double other = std::chrono::duration<double>(slices_[i + 1].start - slices_[i].end).count();
        ratios.push_back(other / slices_[i].spent);
    }
    return ratios;
}

void InterleavingHost::setLine2(std::string_view text) {
    if (!text.starts_with("LIST ")) return;
    long n = std::strtol(std::string(text.substr(5)).c_str(), nullptr, 10);
    // With 25 messages a slice, n = 1, 26 and 51 each start one. The operation waits here until
    // runSlice returns.
    if ((n - 1) % kSliceMessages == 0) other_.runSlice(n, last_);
}

}  // namespace postvane::bench
