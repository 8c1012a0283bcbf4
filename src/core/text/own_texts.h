#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/text/own_text_entries.h"

namespace postvane {

// Postvane's own user-facing texts: what it says that the original does not
// (own_text_table.cpp). They live apart from the numbered text table, which
// is pinned to the original's entry numbers and bytes; an own text is named
// by its role, so that it can be reworded or translated without renumbering
// anything. The desktop turns them into QString; the core hands out bytes.

// The text of `id`, as it stands (its placeholders, if any, unfilled).
const char* ownText(OwnText id);

// The text of `id` with %1, %2, ... replaced by the arguments in that order
// (a translation may move them). A placeholder without an argument stays as
// it is; an argument's own "%1" is never replaced again.
std::string ownText(OwnText id, std::initializer_list<std::string_view> arguments);

// The same filling of any text; ownText(id, ...) fills the table's.
std::string fillPlaceholders(std::string_view text,
                             std::initializer_list<std::string_view> arguments);

}  // namespace postvane
