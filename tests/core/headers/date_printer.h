#pragma once

#include <ostream>

#include "core/headers/message_date.h"

namespace postvane {

// Shows a MessageDate in test failures as day.month.year hour:minute:second.
inline void PrintTo(const MessageDate& d, std::ostream* out) {
    *out << int(d.day) << '.' << int(d.month) << '.' << d.year << ' ' << int(d.hour) << ':'
         << int(d.minute) << ':' << int(d.second);
}

}  // namespace postvane
