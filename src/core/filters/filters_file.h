#pragma once

#include <string>
#include <string_view>

#include "core/filters/filter_set.h"
#include "core/text/attempt.h"

namespace postvane {

// The filters file starts with these 17 bytes.
inline constexpr std::string_view kFiltersSignature =
    "\x1A"
    "KELDAROWNFilters";

// Writes the whole filters file at `path`: the signature, the rules, the
// banned and the friendly domains (each list as a 2-byte count and its items),
// then the three switches, one byte each. The old file is replaced only once
// the new one is complete on disk. Fails, the old file then staying as it
// was, with the errno value that tells why it could not be created or written.
Attempt saveFilters(const FilterSet& filters, const std::string& path);

// Reads the whole filters file at `path` into `filters`, replacing its rules
// and domains. Domains are taken in the stored order, neither sorted nor
// checked for duplicates. Returns 1 when the file opened and its signature
// matched, however much of the rest it holds: missing counts read as 0,
// missing switches as off, missing texts as empty, and a count larger than
// the file yields only the items the file holds. Returns 0 otherwise,
// `filters` then untouched.
int loadFilters(FilterSet& filters, const std::string& path);

}  // namespace postvane
