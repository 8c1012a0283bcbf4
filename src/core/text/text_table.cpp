/*
 * Hands out texts from one writable buffer that is deciphered in place on first use. Every look-up
 * ends in textEntryAt, which checks the number and runs the one-time pass before it returns a
 * pointer into that buffer.
 */
#include "core/text/text_table.h"

#include <algorithm>
#include <mutex>

#include "core/text/text_table_data.h"

namespace postvane {

namespace {

using text_table_data::kTextEntrySlots;
using text_table_data::storedTexts;

std::once_flag tableDeciphered;

}  // namespace

void DecipherText(char* buffer, std::size_t length, const char* key) {
    if (key == nullptr || key[0] == '\0' || length == 0) return;
    // The last byte moves to the front, "bcda" becoming "abcd", before the XOR, since the key is
    // matched to the rotated positions.
    std::rotate(buffer, buffer + length - 1, buffer + length);
    std::size_t k = 0;
    for (std::size_t i = 0; i < length; ++i) {
        buffer[i] = static_cast<char>(buffer[i] ^ key[k]);
        ++k;
        if (key[k] == '\0') k = 0;
    }
}

void decipherTextTable() {
    // Threads that arrive during the first pass wait here until it is finished.
    std::call_once(tableDeciphered, [] {
        for (const auto& slot : kTextEntrySlots) {
            DecipherText(storedTexts + slot.offset, slot.length, slot.key);
        }
    });
}

const char* textEntryAt(int number) {
    if (number < 0 || number >= kTextEntryCount) return "";
    const auto& slot = kTextEntrySlots[number];
    if (slot.length == 0) return "";
    decipherTextTable();
    return storedTexts + slot.offset;
}

const char* textEntry(Text entry) {
    return textEntryAt(static_cast<int>(entry));
}

}  // namespace postvane
