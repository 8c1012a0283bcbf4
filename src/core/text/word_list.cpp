/*
 * Joins words into a choice from left to right, using the joining texts of the own text table.
 */
#include "core/text/word_list.h"

#include "core/text/own_texts.h"

namespace postvane {

std::string alternativesText(std::span<const std::string_view> words) {
    if (words.empty()) return {};
    std::string text(words.front());
    for (std::size_t index = 1; index < words.size(); ++index) {
        const OwnText joint = index + 1 == words.size() ? OwnText::WordsOr : OwnText::WordsComma;
        // The arguments view the old `text`, which is replaced only once the new string is
        // complete.
        text = ownText(joint, {text, words[index]});
    }
    return text;
}

}  // namespace postvane
