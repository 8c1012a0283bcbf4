#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// Base64 (RFC 4648, with padding, no line breaks).
std::string base64Encode(std::string_view bytes);

// The bytes `text` encodes; std::nullopt when it is not padded Base64 (a
// length that is not a multiple of 4, a character outside the alphabet, or
// padding anywhere but at the end). An empty text decodes to no bytes.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace postvane
