#pragma once

#include <string>
#include <vector>

namespace postvane {

// The learned score of a listed message: how likely the learned model finds
// it junk, from 0 (surely good) to 100 (surely junk), and in words the few
// tokens of its header block that weighed most, heaviest first
// (`subject "free"`, `from domain spam.biz`).
struct LearnedScore {
    int score = 0;
    std::vector<std::string> reasons;

    bool operator==(const LearnedScore&) const = default;
};

}  // namespace postvane
