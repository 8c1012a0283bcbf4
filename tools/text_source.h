#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the plain text table (src/core/text/texts.txt) and turning it into the
// stored form the program carries. Used by the build-time encoder and by its
// tests; the program itself never links this.
namespace postvane::text_source {

struct TextSourceEntry {
    int number = 0;
    std::string key;
    std::string text;
};

// Parses the whole source: lines of `<number> <key> "<text>"`, blank lines and
// lines starting with '#' ignored, escapes \\ \" \r \n \t \xHH in the text.
// Returns the entries sorted by number, or nothing with `error` set to a
// message naming the line when a line is malformed, a number lies outside
// the table or repeats, a key is not 5 to 25 blank-free characters or
// repeats, or a text is empty, longer than 403 bytes or holds a zero byte.
std::optional<std::vector<TextSourceEntry>> parseTextSource(std::string_view source,
                                                            std::string& error);

// The stored form of `plain` under `key`: XOR with the key used cyclically
// from the first byte, then rotated left by one. An empty key gives `plain`.
std::string encipherText(std::string_view plain, std::string_view key);

// The C++ source that defines the stored table (see core/text/text_table_data.h)
// for `entries`, which must be sorted by number and valid.
std::string generateTableSource(const std::vector<TextSourceEntry>& entries);

}  // namespace postvane::text_source
