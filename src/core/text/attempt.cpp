/*
 * Copies strerror's text into the Attempt before a later strerror call can overwrite it.
 */
#include "core/text/attempt.h"

#include <cstring>

namespace postvane {

Attempt Attempt::failedWithError(int error) {
    return Attempt(false, error, std::strerror(error));
}

}  // namespace postvane
