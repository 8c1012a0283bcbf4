#include "core/headers/html_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "core/headers/bounded_html.h"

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
    // HTML keeps 106 names that work without their ';', eacute among them.
    {"references without ';' only for the old names", "AT&T &amp a &eacute b &copy 2024 &hellip",
     "AT&T & a é b © 2024 &hellip"},
    {"every named reference of HTML",
     "S&atilde;o Paulo &rsaquo; Gen&egrave;ve &ucirc; &NotEqualTilde; &bigstar; &fjlig;",
     "São Paulo › Genève û ≂̸ ★ fj"},
    {"a reference in an attribute does not show", "<a href=\"?a=1&amp;b=2\">x&lt;y</a>", "x<y"},
    {"unknown and broken references shown as written", "&nosuch; &#; &#xZZ; & alone",
     "&nosuch; &#; &#xZZ; & alone"},
    // As HTML reads them: C1 bytes as Windows-1252 where it has a character,
    // else the control itself (the preview shows controls as '?').
    {"references to nothing or to C1 bytes", "&#0;&#xD800;&#x110000;&#150;&#129;",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD–\xC2\x81"},
    {"a reference too large for any character", "a&#0222222222222222222222222222;b",
     "a\xEF\xBF\xBD"
     "b"},
    {"nbsp is a blank that stays", "a&nbsp;&nbsp;b", "a  b"},
    {"pre keeps its lines and blanks", "<pre>a  b\n  c</pre>d", "a  b\n  c\n\nd"},
    {"a '>' in a quoted attribute does not end the tag", "<a title=\"x > y\">link</a>", "link"},
    {"a lone '<' is text", "1 < 2 and 3 <= 4", "1 < 2 and 3 <= 4"},
    {"a quote inside an unquoted value starts nothing", "<a title=it's>x</a>y<b a='>'>z</b>",
     "xyz"},
    {"the shortest comments", "a<!-->b<!--->c<!---->d", "abcd"},
    {"cut inside a tag", "text<a href=\"http://exa", "text"},
    {"cut inside a comment", "text<!-- never closed", "text"},
    {"cut inside a script", "text<script>var a = '</scr", "text"},
    {"upper-case tags", "<P>One</P><BR><SCRIPT>x</SCRIPT>Two", "One\n\nTwo"},
    {"elements closed by the next one", "<p>one<p>two<ul><li>a<li>b</ul><table><tr><td>c<td>d",
     "one\n\ntwo\n\n• a\n• b\n\nc d"},
    {"head, noscript and template hidden",
     "<head><meta charset=utf-8><title>T</title></head><noscript>N</noscript>"
     "<template>P</template>body",
     "body"},
    {"empty", "", ""},
};

TEST(HtmlToText, ReadsEachDocumentAsABrowserWouldShowIt) {
    for (const auto& [what, html, text] : kHtmlCases) {
        EXPECT_EQ(htmlToText(html), text) << what;
    }
}

// HTML's tree builder looks through its open elements for each tag; these
// shapes each keep more elements open with every piece, by a different rule
// of HTML, so that an unbounded depth would take seconds for one body.
std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST(HtmlToText, ABodyOfNestedTagsReadsInLinearTime) {
    constexpr std::string_view kPieces[] = {
        "<div><span>",
        "<b>",
        "<b>x</i>",
        "<b><div></b>",
        "<ul><li>",
        "<span><div></span>",
        "<b><table></b></table>",
        "<q><p></q>",
        "<font color=\"red\" size=2 face='a' x y z>",
    };
    constexpr std::size_t kBodyBytes = 65536;
    for (const std::string_view piece : kPieces) {
        std::string html;
        while (html.size() < kBodyBytes) html += piece;
        html += "end";
        // The thread's own CPU time, so that a loaded machine's waits for a
        // core do not count.
        const auto started = threadCpuTime();
        const std::string text = htmlToText(html);
        const auto took = threadCpuTime() - started;
        EXPECT_TRUE(text.ends_with("end")) << piece;
        // Far above the tens of milliseconds it takes, under sanitizers too;
        // without the bound the worst of them takes seconds.
        EXPECT_LT(took, std::chrono::milliseconds(750)) << piece;
    }
}

TEST(HtmlToText, KeepsTheTextOfAllButTheDeepestStartTags) {
    std::string html;
    for (std::size_t i = 0; i < kMaxOpenElements + 10; ++i) html += "<div>" + std::to_string(i);
    const std::string text = htmlToText(html);
    // Each division a line of its own, then the ones past the bound run on.
    EXPECT_TRUE(text.starts_with("0\n1\n2\n")) << text.substr(0, 20);
    EXPECT_TRUE(text.ends_with("\n255256257258259260261262263264265"))
        << text.substr(text.size() - 40);
}

}  // namespace
}  // namespace postvane
