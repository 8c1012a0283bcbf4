#pragma once

#include <span>
#include <string>
#include <string_view>

namespace postvane {

// `words` as a user reads a choice: "a", "a or b", "a, b or c".
std::string alternativesText(std::span<const std::string_view> words);

}  // namespace postvane
