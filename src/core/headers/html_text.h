#pragma once

#include <string>
#include <string_view>

namespace postvane {

// The text a reader sees in an HTML document, UTF-8 in and UTF-8 out, as a
// plain-text reader would want it. The document is parsed by HTML's own
// rules (gumbo: its tokenizer, every named character reference, its tree
// builder with the tags it implies), after boundedHtml took out what the
// text does not need. Then: the contents of head, script, style, title,
// textarea, noscript and template dropped, runs of white space made one
// blank outside <pre>, a no-break space a blank that stays, a line break for
// <br> and around block elements (paragraphs, divisions, list items with a
// bullet, table rows, headings), table cells a blank apart, links as their
// text, and never more than one empty line in a row. A document cut
// anywhere, even inside a tag or a reference, gives the text before the cut.
// Takes time in proportion to the length of `html`.
std::string htmlToText(std::string_view html);

}  // namespace postvane
