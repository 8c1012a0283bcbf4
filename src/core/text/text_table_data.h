#pragma once

#include <cstdint>

#include "core/text/text_table.h"

// The stored (enciphered) table, generated at build time from texts.txt by
// tools/text_table_encoder. Only text_table.cpp reads it.
namespace postvane::text_table_data {

// Where one entry lies in storedTexts. An entry number without a text has
// length 0 and no key.
struct TextEntrySlot {
    std::uint32_t offset;
    std::uint32_t length;
    const char* key;
};

// Every entry's stored bytes, one after another in number order, each
// followed by a zero byte that is not part of the entry. Writable: the table
// is deciphered in place.
extern char storedTexts[];

extern const TextEntrySlot kTextEntrySlots[kTextEntryCount];

}  // namespace postvane::text_table_data
