/*
 * Words a time limit for failure messages, in seconds where that loses nothing.
 */
#include "core/desktop/obtained_secret.h"

#include "core/text/own_texts.h"

namespace postvane {

std::string timeLimitText(std::chrono::milliseconds limit) {
    constexpr long kMillisecondsPerSecond = 1000;
    // 1500 leaves a remainder of 500, so it stays in milliseconds.
    if (limit.count() % kMillisecondsPerSecond == 0) {
        return ownText(OwnText::TimeLimitSeconds,
                       {std::to_string(limit.count() / kMillisecondsPerSecond)});
    }
    return ownText(OwnText::TimeLimitMilliseconds, {std::to_string(limit.count())});
}

}  // namespace postvane
