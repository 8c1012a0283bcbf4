#include "core/headers/bounded_html.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/text/ascii_case.h"

namespace postvane {

namespace {

// Elements that open nothing a later tag must close: void ones, and those
// whose end tag HTML lets the next tag imply.
constexpr std::array<std::string_view, 30> kUncounted = {
    "area", "base",   "br",    "col",    "dd",       "dt", "embed", "hr", "img",   "input",
    "li",   "link",   "meta",  "option", "optgroup", "p",  "param", "rb", "rp",    "rt",
    "rtc",  "source", "tbody", "td",     "tfoot",    "th", "thead", "tr", "track", "wbr",
};
// The formatting elements, whose end tag closes only themselves; the end
// tag of any other element closes everything opened after it, too.
constexpr std::array<std::string_view, 14> kFormatting = {
    "a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u",
};
// Elements that hide what was opened before them from an end tag.
constexpr std::array<std::string_view, 6> kScopeBoundaries = {
    "applet", "caption", "marquee", "object", "table", "template",
};
// Block elements HTML calls special: their end tag closes what was opened
// inside them. The list need not be whole: a special element missing from
// it is only taken to close less.
constexpr std::array<std::string_view, 40> kSpecial = {
    "address", "applet",   "article", "aside", "blockquote", "body",   "button",   "caption",
    "center",  "colgroup", "details", "dir",   "div",        "dl",     "fieldset", "figcaption",
    "figure",  "footer",   "form",    "h1",    "h2",         "h3",     "h4",       "h5",
    "h6",      "header",   "hgroup",  "html",  "iframe",     "main",   "marquee",  "menu",
    "nav",     "object",   "ol",      "pre",   "section",    "select", "table",    "ul",
};
// Inline elements that are neither special nor formatting. Any element not
// known is taken to be special where that makes an end tag close less.
constexpr std::array<std::string_view, 18> kPhrasing = {
    "abbr",  "bdi",  "bdo",    "cite", "data", "del",  "dfn", "ins", "kbd",
    "label", "mark", "output", "q",    "samp", "span", "sub", "sup", "var",
};
// Elements whose contents are text up to their end tag and never shown.
constexpr std::array<std::string_view, 6> kHiddenText = {
    "noscript", "script", "style", "textarea", "title", "xmp",
};

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

template <std::size_t Count>
bool isOneOf(std::string_view name, const std::array<std::string_view, Count>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A start or end tag as HTML's tokenizer reads it.
struct Tag {
    std::string name;  // lower case
    bool closing = false;
    bool selfClosing = false;
    std::size_t end = 0;  // just past its '>'
};

// Just past the attributes of the tag whose name ends at `at`, at its '>',
// as HTML's tokenizer reads them (a quote matters only at the start of a
// value); npos when the text ends first.
std::size_t attributesEnd(std::string_view html, std::size_t at) {
    while (at < html.size()) {
        const char c = html[at];
        if (c == '>') return at;
        if (c == '=') {
            ++at;
            while (at < html.size() && isHtmlSpace(html[at])) ++at;
            if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
                const std::size_t close = html.find(html[at], at + 1);
                if (close == std::string_view::npos) return close;
                at = close + 1;
            }
            continue;
        }
        ++at;
    }
    return std::string_view::npos;
}

// The tag at `at` (its '<', followed by a letter or "/" and a letter).
std::optional<Tag> tagAt(std::string_view html, std::size_t at) {
    Tag tag;
    std::size_t nameBegin = at + 1;
    tag.closing = html[nameBegin] == '/';
    if (tag.closing) ++nameBegin;
    std::size_t nameEnd = nameBegin;
    while (nameEnd < html.size() && !isHtmlSpace(html[nameEnd]) && html[nameEnd] != '/' &&
           html[nameEnd] != '>')
        ++nameEnd;
    const std::size_t close = attributesEnd(html, nameEnd);
    if (close == std::string_view::npos) return std::nullopt;
    tag.name = asciiLowerCase(html.substr(nameBegin, nameEnd - nameBegin));
    tag.selfClosing = html[close - 1] == '/';
    tag.end = close + 1;
    return tag;
}

bool startsTag(std::string_view html, std::size_t at) {
    if (at + 1 >= html.size()) return false;
    if (isAsciiLetter(html[at + 1])) return true;
    return html[at + 1] == '/' && at + 2 < html.size() && isAsciiLetter(html[at + 2]);
}

// Where the hidden element `name`'s text ends: at its end tag, or the end.
std::size_t hiddenTextEnd(std::string_view html, std::size_t from, std::string_view name) {
    for (std::size_t at = html.find("</", from); at != std::string_view::npos;
         at = html.find("</", at + 2)) {
        if (startsWithIgnoringAsciiCase(html.substr(at + 2), name)) return at;
    }
    return html.size();
}

// The elements a document has open, as far as a linear reading can tell
// without HTML's tree builder. It may count more open than the builder
// does, never many fewer, so bounding it bounds the builder's depth.
class OpenElements {
public:
    bool isFull() const { return names_.size() == kMaxOpenElements; }

    void open(std::string name) { names_.push_back(std::move(name)); }

    // An end tag closes the latest element of its name, unless an element
    // opened after that one hides it, and HTML then ignores the tag: a scope
    // boundary hides it from every end tag, any special element from the end
    // tag of an inline one.
    void close(std::string_view name) {
        const bool formatting = isOneOf(name, kFormatting);
        const bool special = isOneOf(name, kSpecial);
        for (std::size_t i = names_.size(); i-- > 0;) {
            const std::string& opened = names_[i];
            if (opened == name) {
                if (formatting) {
                    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    names_.resize(i);
                }
                return;
            }
            if (isOneOf(opened, kScopeBoundaries)) return;
            const bool openedInline = isOneOf(opened, kFormatting) || isOneOf(opened, kPhrasing);
            if (!formatting && !special && !openedInline) return;
        }
    }

private:
    std::vector<std::string> names_;
};

}  // namespace

std::string boundedHtml(std::string_view html) {
    std::string bounded;
    bounded.reserve(html.size());
    OpenElements open;
    std::size_t at = 0;
    while (at < html.size()) {
        const std::size_t next = html.find('<', at);
        bounded.append(html.substr(at, next == std::string_view::npos ? next : next - at));
        if (next == std::string_view::npos) break;
        at = next;
        if (html.substr(at, 4) == "<!--") {
            // "<!-->" and "<!--->" are whole comments, as HTML reads them.
            const std::size_t from = html.substr(at, 5) == "<!-->" ? at + 2 : at + 3;
            const std::size_t close = html.find("-->", std::min(from, html.size()));
            const std::size_t end = close == std::string_view::npos ? html.size() : close + 3;
            bounded.append(html.substr(at, end - at));
            at = end;
            continue;
        }
        if (!startsTag(html, at)) {
            bounded += '<';
            ++at;
            continue;
        }
        const std::optional<Tag> tag = tagAt(html, at);
        if (!tag) break;  // cut inside the tag
        at = tag->end;
        const bool counted = !tag->selfClosing && !isOneOf(tag->name, kUncounted);
        if (tag->closing) {
            if (counted) open.close(tag->name);
            bounded += "</" + tag->name + '>';
            continue;
        }
        if (counted && open.isFull()) continue;
        if (counted) open.open(tag->name);
        bounded += '<' + tag->name + (tag->selfClosing ? "/>" : ">");
        if (isOneOf(tag->name, kHiddenText) && !tag->selfClosing)
            at = hiddenTextEnd(html, at, tag->name);
    }
    return bounded;
}

}  // namespace postvane
