#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postvane {

// Case rules of the protocols and formats we read (field names, charset
// labels, POP3 keywords, HTML tag names): only the ASCII letters have a case,
// every other byte, 8-bit ones included, is its own lower and upper case, so
// the result never depends on the locale.

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with its ASCII letters in lower case.
std::string asciiLowerCase(std::string_view text);

// Whether `a` and `b` are the same text but for the case of ASCII letters.
// Inline: the header scan compares every field name with it.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// Whether `text` begins with `prefix` but for the case of ASCII letters.
constexpr bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace postvane
