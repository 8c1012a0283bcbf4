#include "core/text/message_text.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "core/text/utf8_text.h"

// The formats are texts of the program's own table, not literals; the table's
// tests pin the arguments each of them takes.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace postvane {

std::string formatMessageText(const char* format, std::va_list arguments) {
    std::va_list again;
    va_copy(again, arguments);
    std::vector<char> buffer(kMessageBufferSize);
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    if (written >= 0 && static_cast<std::size_t>(written) >= buffer.size()) {
        // Format the whole text once more so that the cut can respect the
        // character that straddles the end of the buffer.
        buffer.resize(static_cast<std::size_t>(written) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
    }
    va_end(again);
    if (written < 0) return {};
    const std::string_view text(buffer.data(), static_cast<std::size_t>(written));
    return std::string(text.substr(0, utf8CutLength(text, kMessageBufferSize - 1)));
}

std::string formatMessageTextF(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = formatMessageText(format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace postvane
