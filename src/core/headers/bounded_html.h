#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postvane {

// How many elements may be open at once before further start tags are left
// out. No mail nests so deep; HTML's tree builder takes time in proportion
// to the depth for each tag, so an unbounded depth would make a body of
// nested tags take seconds.
inline constexpr std::size_t kMaxOpenElements = 256;

// `html` with what reading its text does not need taken out, so that HTML's
// tree builder reads it in time linear in its length: the attributes of
// every tag (the text never shows them), the contents of the elements whose
// text is never shown (script, style, title, textarea, noscript), and each
// start tag that would open more than kMaxOpenElements elements. Elements
// whose end tag may be left out (p, li, td, ...) and void ones (br, img, ...)
// are not counted as open. Comments and the text, with its character
// references, stay as they are; a tag cut by the end of `html` is dropped.
std::string boundedHtml(std::string_view html);

}  // namespace postvane
