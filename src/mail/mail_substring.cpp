/*
 * Plain substring search that tries each start position in turn; a match ends at least one byte
 * in, so 0 is free to mean no match.
 */
#include "mail/mail_substring.h"

namespace postvane::mail_detail {

std::size_t findSubstringEnd(const char* text, std::size_t length, const char* pattern,
                             std::size_t patternLength) {
    if (patternLength == 0 || patternLength > length) return 0;
    for (std::size_t start = 0; start + patternLength <= length; ++start) {
        std::size_t matched = 0;
        while (matched < patternLength && text[start + matched] == pattern[matched]) ++matched;
        if (matched == patternLength) return start + patternLength;
    }
    return 0;
}

}  // namespace postvane::mail_detail
