#include "core/headers/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {

namespace {

struct HtmlCase {
    const char* what;
    std::string html;
    std::string text;
};

const HtmlCase kHtmlCases[] = {
    {"tags dropped, blanks collapsed", "<b>bold</b>\n  and   <i>more</i>", "bold and more"},
    {"paragraphs and headings a blank line apart", "<h1>Title</h1><p>One</p><p>Two</p>",
     "Title\n\nOne\n\nTwo"},
    {"br and divisions end lines", "a<br>b<br/><br><br><br>c<div>d</div>e", "a\nb\n\nc\nd\ne"},
    {"list items on their own lines", "<ul><li>one<li>two</ul>after", "• one\n• two\n\nafter"},
    {"table cells apart, rows on lines",
     "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr>"
     "</table>",
     "a b\nc"},
    {"script, style, title and comments dropped",
     "<title>T</title><style>p{color:red}</style><script>if (a<b) x();</script>"
     "<!-- hidden <p> -->shown",
     "shown"},
    {"named, decimal and hexadecimal references",
     "&lt;tag&gt; &amp; &quot;q&quot; caf&eacute; &#233;&#xE9;&#XE9; &euro;5 &hellip;",
     "<tag> & \"q\" café ééé €5 …"},
    {"references without ';' only for the old names", "AT&T &amp a &eacute b &copy 2024",
     "AT&T & a &eacute b © 2024"},
    {"unknown and broken references shown as written", "&nosuch; &#; &#xZZ; & alone",
     "&nosuch; &#; &#xZZ; & alone"},
    {"references to nothing or to C1 bytes", "&#0;&#xD800;&#x110000;&#150;&#129;",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD–\xEF\xBF\xBD"},
    {"nbsp is a blank that stays", "a&nbsp;&nbsp;b", "a  b"},
    {"pre keeps its lines and blanks", "<pre>a  b\n  c</pre>d", "a  b\n  c\n\nd"},
    {"a '>' in a quoted attribute does not end the tag", "<a title=\"x > y\">link</a>", "link"},
    {"a lone '<' is text", "1 < 2 and 3 <= 4", "1 < 2 and 3 <= 4"},
    {"cut inside a tag", "text<a href=\"http://exa", "text"},
    {"cut inside a comment", "text<!-- never closed", "text"},
    {"cut inside a script", "text<script>var a = '</scr", "text"},
    {"upper-case tags", "<P>One</P><BR><SCRIPT>x</SCRIPT>Two", "One\n\nTwo"},
    {"empty", "", ""},
};

TEST(HtmlToText, ReadsEachDocumentAsABrowserWouldShowIt) {
    for (const auto& [what, html, text] : kHtmlCases) {
        EXPECT_EQ(htmlToText(html), text) << what;
    }
}

}  // namespace
}  // namespace postvane
