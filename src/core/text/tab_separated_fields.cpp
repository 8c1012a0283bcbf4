#include "core/text/tab_separated_fields.h"

namespace postvane {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char kHexDigits[] = "0123456789abcdef";

// A control byte is written as "\xHH" so that a line shown with cat can
// neither drive the terminal nor, with a NUL, cut the line for other tools.
void appendHexEscape(std::string& field, unsigned char byte) {
    field += "\\x";
    field += kHexDigits[byte >> 4];
    field += kHexDigits[byte & 0x0F];
}

}  // namespace

std::string escapeTsvField(std::string_view text) {
    std::string field;
    field.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                field += "\\\\";
                break;
            case '\t':
                field += "\\t";
                break;
            case '\r':
                field += "\\r";
                break;
            case '\n':
                field += "\\n";
                break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < kFirstPrintable || byte == kDelete) {
                    appendHexEscape(field, byte);
                } else {
                    field += c;
                }
            }
        }
    }
    return field;
}

std::string escapeOptionalTsvField(const std::optional<std::string>& text) {
    return text ? escapeTsvField(std::string_view(*text)) : std::string(kTsvAbsentField);
}

}  // namespace postvane
