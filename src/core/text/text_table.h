#pragma once

#include <cstddef>

#include "core/text/text_entries.h"

namespace postvane {

// The original's user-facing texts (messages, captions, prompts, formats, file
// names, web addresses) live in one table under the original's entry numbers,
// stored enciphered and deciphered in place once at start-up. The code names
// each entry by its role (`Text`, in text_entries.h); a number may have no
// entry. Texts the original does not have are Postvane's own (own_texts.h).
inline constexpr int kTextEntryCount = 139;
inline constexpr std::size_t kMaxTextEntryLength = 403;
inline constexpr std::size_t kMinTextKeyLength = 5;
inline constexpr std::size_t kMaxTextKeyLength = 25;

// Deciphers one stored text of `length` bytes in place with its zero-terminated
// `key`: rotates the bytes right by one, then XORs them with the key used
// cyclically from its first character. An empty or null key leaves the buffer
// as it is.
void DecipherText(char* buffer, std::size_t length, const char* key);

// Deciphers every entry of the table. Only the first call does any work, so
// the table is never deciphered twice.
void decipherTextTable();

// The plain, zero-terminated text of `entry`. Deciphers the table first if
// that has not happened yet, so the stored form is never handed out.
const char* textEntry(Text entry);

// The same by the entry's number, for walks over the whole table; an empty
// text for a number outside the table or without an entry.
const char* textEntryAt(int number);

}  // namespace postvane
