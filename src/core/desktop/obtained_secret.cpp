#include "core/desktop/obtained_secret.h"

namespace postvane {

std::string timeLimitText(std::chrono::milliseconds limit) {
    constexpr long kMillisecondsPerSecond = 1000;
    if (limit.count() % kMillisecondsPerSecond == 0) {
        return std::to_string(limit.count() / kMillisecondsPerSecond) + " seconds";
    }
    return std::to_string(limit.count()) + " ms";
}

}  // namespace postvane
