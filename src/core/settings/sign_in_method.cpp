/*
 * Translates between SignInMethod and the text stored for it. Both directions and the list of
 * accepted texts read one table, so a new method needs a single new row, and the row order is the
 * order in which the list names them.
 */
#include "core/settings/sign_in_method.h"

#include <array>
#include <utility>

#include "core/text/word_list.h"

namespace postvane {
namespace {

constexpr std::pair<SignInMethod, std::string_view> kKeyTexts[] = {
    {SignInMethod::Automatic, "automatic"}, {SignInMethod::UserPass, "user-pass"},
    {SignInMethod::Apop, "apop"},           {SignInMethod::SaslPlain, "sasl-plain"},
    {SignInMethod::OAuth2, "oauth2"},
};

}  // namespace

std::string_view signInKeyText(SignInMethod method) {
    for (auto [known, text] : kKeyTexts) {
        if (known == method) return text;
    }
    // A value without a row gets the first text, so Automatic has to stay first.
    return kKeyTexts[0].second;
}

std::optional<SignInMethod> parseSignInKey(std::string_view text) {
    for (auto [method, known] : kKeyTexts) {
        if (known == text) return method;
    }
    return std::nullopt;
}

std::string signInKeyTexts() {
    std::array<std::string_view, std::size(kKeyTexts)> texts;
    for (std::size_t index = 0; index < texts.size(); ++index)
        texts[index] = kKeyTexts[index].second;
    return alternativesText(texts);
}

}  // namespace postvane
