/*
 * Looks up an own text by its id and fills its numbered placeholders. The overload with arguments
 * fetches the raw text through the plain one, then passes it to fillPlaceholders, which works on
 * any text.
 */
#include "core/text/own_texts.h"

#include <cstddef>

#include "core/text/own_text_table.h"

namespace postvane {

const char* ownText(OwnText id) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= kOwnTextCount) return "";
    // Every entry's text is a literal of the table, so it ends in a zero byte.
    return ownTextTable()[index].text.data();
}

std::string ownText(OwnText id, std::initializer_list<std::string_view> arguments) {
    return fillPlaceholders(ownText(id), arguments);
}

std::string fillPlaceholders(std::string_view text,
                             std::initializer_list<std::string_view> arguments) {
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool placeholder =
            text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        const auto number = placeholder ? static_cast<std::size_t>(text[i + 1] - '0') : 0;
        // With two arguments, "%3" is copied as it stands: the '%' here, the '3' as an ordinary
        // character in the next round.
        if (number == 0 || number > arguments.size()) {
            filled += text[i];
            continue;
        }
        filled += *(arguments.begin() + (number - 1));
        // Steps over the digit; the loop steps over the '%'.
        ++i;
    }
    return filled;
}

}  // namespace postvane
