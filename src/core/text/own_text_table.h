#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/text/own_text_entries.h"

namespace postvane {

// Placeholders of an own text run from %1 to this; a text takes at most this
// many arguments.
inline constexpr int kMaxOwnTextArguments = 9;

// One entry of the table of own texts: its name, how many arguments it
// takes (%1 to %<arguments>, each at least once, in any order) and its text.
struct OwnTextEntry {
    OwnText id;
    int arguments;
    std::string_view text;
};

// Whether `text` uses exactly the placeholders %1 to %<arguments>: each of
// them, and none above.
constexpr bool placeholdersMatch(std::string_view text, int arguments) {
    if (arguments < 0 || arguments > kMaxOwnTextArguments) return false;
    bool used[kMaxOwnTextArguments + 1] = {};
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%' || text[i + 1] < '1' || text[i + 1] > '9') continue;
        const int number = text[i + 1] - '0';
        if (number > arguments) return false;
        used[number] = true;
    }
    for (int number = 1; number <= arguments; ++number) {
        if (!used[number]) return false;
    }
    return true;
}

// The index of the first entry that is out of place (each entry's id is its
// index, so no id is missing or given twice), has an empty text or does not
// use the placeholders it declares; -1 for a sound table. The table is
// checked with it when it is compiled.
constexpr int firstFaultyOwnEntry(std::span<const OwnTextEntry> entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OwnTextEntry& entry = entries[i];
        if (static_cast<std::size_t>(entry.id) != i || entry.text.empty() ||
            !placeholdersMatch(entry.text, entry.arguments)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Every own text, in the order of OwnText.
std::span<const OwnTextEntry> ownTextTable();

}  // namespace postvane
