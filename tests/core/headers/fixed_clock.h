#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/headers/message_date.h"

namespace postvane::test {

// 1994-11-15 06:12:31 UTC, which FixedLocalClock shows as 08:12:31 local time.
inline constexpr std::time_t kFixedTime = 784879951;

// A clock (setToNow, RunContext::setClock) that always reads kFixedTime.
inline std::time_t fixedClock() {
    return kFixedTime;
}

// While it lives, the local time zone is two hours east of UTC without
// daylight saving, so that fixedClock reads as kLocalDate; the zone is put
// back afterwards.
class FixedLocalClock {
public:
    FixedLocalClock() {
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
        setenv("TZ", "XST-2", 1);
        tzset();
    }
    ~FixedLocalClock() {
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    FixedLocalClock(const FixedLocalClock&) = delete;
    FixedLocalClock& operator=(const FixedLocalClock&) = delete;

    static constexpr MessageDate kLocalDate{15, 11, 1994, 8, 12, 31};

private:
    std::optional<std::string> savedTz_;
};

}  // namespace postvane::test
