#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace postvane {

// Size of the buffer a message box text is formatted into, terminator included.
inline constexpr std::size_t kMessageBufferSize = 4000;

// Formats `format` with printf rules and the arguments in `arguments` into at
// most kMessageBufferSize - 1 bytes. A longer result is cut, at a UTF-8
// character boundary when possible; nothing is ever written past the buffer.
// A format that printf rejects gives an empty text.
std::string formatMessageText(const char* format, std::va_list arguments);

// The same with the arguments given directly.
std::string formatMessageTextF(const char* format, ...);

}  // namespace postvane
