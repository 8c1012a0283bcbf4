#pragma once

#include <string>
#include <string_view>

namespace postvane {

// A token of headerTokens as a person reads it in a reason: `subject
// "free"`, `from domain spam.biz`, `X-Mailer "bulkmail"`, `header
// X-Priority`. Words are quoted, names and domains are not; a token of a
// field without a reading of its own is named by its field. Control bytes
// become '?', so that the text stays one line.
std::string tokenInWords(std::string_view token);

}  // namespace postvane
