#pragma once

#include <string>
#include <string_view>

namespace postvane {

// The text a reader sees in an HTML document, UTF-8 in and UTF-8 out, as a
// plain-text reader would want it: tags and comments dropped, the contents
// of script, style, title and head-only elements dropped, character
// references (&amp; &#233; &#xE9; and the common named ones) decoded, runs of
// white space made one blank outside <pre>, a line break for <br> and around
// block elements (paragraphs, divisions, list items, table rows, headings)
// and never more than one empty line in a row. A document cut anywhere, even
// inside a tag or a reference, gives the text before the cut. Takes time in
// proportion to the length of `html`.
std::string htmlToText(std::string_view html);

}  // namespace postvane
