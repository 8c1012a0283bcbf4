#pragma once

#include <string>
#include <string_view>

namespace postvane {

// Base64 decoded whole, for an encoded word and a body alike: characters
// outside the alphabet (line breaks, blanks, damage) are skipped, '=' ends
// the group it stands in, and a group cut short gives every whole byte its
// digits hold ("SGVsbG8gV29ybGQ" is "Hello World", padding or not). A lone
// digit left over holds no byte and is dropped. Never fails.
std::string decodeBase64(std::string_view text);

// Whether `c` is one of Base64's 64 digits.
bool isBase64Digit(char c);

}  // namespace postvane
