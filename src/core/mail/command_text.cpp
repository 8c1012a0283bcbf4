/*
 * Checks a text for bytes that would break a command line, and trims one line end.
 */
#include "core/mail/command_text.h"

namespace postvane {

bool fitsInCommandLine(std::string_view text) {
    // The explicit length keeps the NUL in the set.
    constexpr std::string_view kLineBreaking("\r\n\0", 3);
    return text.find_first_of(kLineBreaking) == std::string_view::npos;
}

std::string_view withoutFinalLineEnd(std::string_view text) {
    if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
    if (text.ends_with('\n')) return text.substr(0, text.size() - 1);
    return text;
}

}  // namespace postvane
