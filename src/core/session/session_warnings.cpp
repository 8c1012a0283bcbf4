#include "core/session/session_warnings.h"

namespace postvane {

std::string listLimitNote(long listed, long wanted) {
    const std::string limit = std::to_string(listed);
    return "listed " + limit + " of " + std::to_string(wanted) +
           " messages (the list holds at most " + limit + ")";
}

}  // namespace postvane
