#include "core/headers/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace postvane {

namespace {

// Longest name of a character reference we look up, and most digits of a
// numeric one; anything longer is shown as written.
constexpr std::size_t kMaxEntityNameLength = 8;
constexpr std::size_t kMaxEntityDigits = 8;
constexpr char32_t kReplacementCodePoint = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
// Line breaks in a row that make at most one empty line.
constexpr int kMaxLineBreaksInARow = 2;

struct NamedEntity {
    std::string_view name;
    std::string_view text;
};

constexpr NamedEntity kNamedEntities[] = {
    {"amp", "&"},    {"lt", "<"},     {"gt", ">"},     {"quot", "\""},  {"apos", "'"},
    {"nbsp", " "},   {"shy", ""},     {"zwnj", ""},    {"zwj", ""},     {"copy", "©"},
    {"reg", "®"},    {"trade", "™"},  {"hellip", "…"}, {"mdash", "—"},  {"ndash", "–"},
    {"lsquo", "‘"},  {"rsquo", "’"},  {"sbquo", "‚"},  {"ldquo", "“"},  {"rdquo", "”"},
    {"bdquo", "„"},  {"laquo", "«"},  {"raquo", "»"},  {"bull", "•"},   {"middot", "·"},
    {"euro", "€"},   {"pound", "£"},  {"yen", "¥"},    {"cent", "¢"},   {"sect", "§"},
    {"deg", "°"},    {"plusmn", "±"}, {"times", "×"},  {"divide", "÷"}, {"para", "¶"},
    {"iexcl", "¡"},  {"iquest", "¿"}, {"auml", "ä"},   {"ouml", "ö"},   {"uuml", "ü"},
    {"Auml", "Ä"},   {"Ouml", "Ö"},   {"Uuml", "Ü"},   {"szlig", "ß"},  {"aacute", "á"},
    {"eacute", "é"}, {"iacute", "í"}, {"oacute", "ó"}, {"uacute", "ú"}, {"Eacute", "É"},
    {"agrave", "à"}, {"egrave", "è"}, {"ograve", "ò"}, {"acirc", "â"},  {"ecirc", "ê"},
    {"ocirc", "ô"},  {"ccedil", "ç"}, {"Ccedil", "Ç"}, {"ntilde", "ñ"}, {"Ntilde", "Ñ"},
    {"aring", "å"},  {"Aring", "Å"},  {"aelig", "æ"},  {"oslash", "ø"}, {"Oslash", "Ø"},
    {"rarr", "→"},   {"larr", "←"},   {"hearts", "♥"},
};

// The names a reference may use without its ';', as old pages do.
constexpr std::string_view kLegacyEntities[] = {"amp", "lt", "gt", "quot", "nbsp", "copy", "reg"};

// What browsers show for references to the C1 range: Windows-1252's
// characters (0 where that set has none).
constexpr std::array<char32_t, 32> kWindows1252C1 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

enum class TagKind { Other, LineBreak, Line, Paragraph, Cell, ListItem, Preformatted, RawText };

struct TagRole {
    std::string_view name;
    TagKind kind;
};

constexpr TagRole kTagRoles[] = {
    {"br", TagKind::LineBreak},    {"div", TagKind::Line},
    {"tr", TagKind::Line},         {"dt", TagKind::Line},
    {"dd", TagKind::Line},         {"section", TagKind::Line},
    {"article", TagKind::Line},    {"header", TagKind::Line},
    {"footer", TagKind::Line},     {"nav", TagKind::Line},
    {"center", TagKind::Line},     {"form", TagKind::Line},
    {"address", TagKind::Line},    {"caption", TagKind::Line},
    {"figure", TagKind::Line},     {"p", TagKind::Paragraph},
    {"h1", TagKind::Paragraph},    {"h2", TagKind::Paragraph},
    {"h3", TagKind::Paragraph},    {"h4", TagKind::Paragraph},
    {"h5", TagKind::Paragraph},    {"h6", TagKind::Paragraph},
    {"table", TagKind::Paragraph}, {"ul", TagKind::Paragraph},
    {"ol", TagKind::Paragraph},    {"dl", TagKind::Paragraph},
    {"hr", TagKind::Paragraph},    {"blockquote", TagKind::Paragraph},
    {"td", TagKind::Cell},         {"th", TagKind::Cell},
    {"li", TagKind::ListItem},     {"pre", TagKind::Preformatted},
    {"script", TagKind::RawText},  {"style", TagKind::RawText},
    {"title", TagKind::RawText},   {"textarea", TagKind::RawText},
};

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = lowerCase(c);
    return lower;
}

TagKind kindOf(std::string_view lowerName) {
    for (const TagRole& role : kTagRoles) {
        if (role.name == lowerName) return role.kind;
    }
    return TagKind::Other;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

char32_t shownCodePoint(std::uint32_t value) {
    constexpr std::uint32_t kFirstC1 = 0x80;
    constexpr std::uint32_t kLastC1 = 0x9F;
    if (value >= kFirstC1 && value <= kLastC1) {
        const char32_t mapped = kWindows1252C1[value - kFirstC1];
        return mapped != 0 ? mapped : kReplacementCodePoint;
    }
    if (value == 0 || value > kLastCodePoint ||
        (value >= kFirstSurrogate && value <= kLastSurrogate))
        return kReplacementCodePoint;
    return static_cast<char32_t>(value);
}

// One pass over the document, writing the text as it goes.
class HtmlReader {
public:
    explicit HtmlReader(std::string_view html) : html_(html) {}

    std::string read() {
        while (at_ < html_.size()) {
            const char c = html_[at_];
            if (c == '<') {
                readMarkup();
            } else if (c == '&') {
                readReference();
            } else if (isHtmlSpace(c)) {
                readSpace(c);
            } else {
                writeText(std::string_view(&html_[at_], 1));
                ++at_;
            }
        }
        const std::size_t end = text_.find_last_not_of(" \n");
        text_.resize(end == std::string::npos ? 0 : end + 1);
        return std::move(text_);
    }

private:
    std::string_view html_;
    std::size_t at_ = 0;
    std::string text_;
    bool pendingBlank_ = false;
    int preformatted_ = 0;

    int lineBreaksAtEnd() const {
        int count = 0;
        for (auto it = text_.rbegin(); it != text_.rend() && *it == '\n'; ++it) ++count;
        return count;
    }

    void writeText(std::string_view text) {
        if (pendingBlank_ && !text_.empty() && text_.back() != '\n') text_ += ' ';
        pendingBlank_ = false;
        text_ += text;
    }

    // Ends the line unless it is empty, and leaves `breaks` line breaks at
    // the end at most; nothing before the first text.
    void breakLine(int breaks) {
        pendingBlank_ = false;
        if (text_.empty()) return;
        while (!text_.empty() && text_.back() == ' ') text_.pop_back();
        while (lineBreaksAtEnd() < breaks) text_ += '\n';
    }

    void readSpace(char c) {
        ++at_;
        if (preformatted_ == 0) {
            pendingBlank_ = true;
        } else if (c == '\n') {
            if (lineBreaksAtEnd() < kMaxLineBreaksInARow) text_ += '\n';
        } else if (c != '\r') {
            text_ += c;
        }
    }

    void readReference() {
        const std::size_t start = at_ + 1;
        if (start < html_.size() && html_[start] == '#') {
            readNumericReference(start + 1);
            return;
        }
        std::size_t end = start;
        while (end < html_.size() && end - start < kMaxEntityNameLength &&
               (isAsciiLetter(html_[end]) || isAsciiDigit(html_[end])))
            ++end;
        const std::string_view name = html_.substr(start, end - start);
        const bool closed = end < html_.size() && html_[end] == ';';
        const bool legacy = std::find(std::begin(kLegacyEntities), std::end(kLegacyEntities),
                                      name) != std::end(kLegacyEntities);
        for (const NamedEntity& entity : kNamedEntities) {
            if (entity.name != name || !(closed || legacy)) continue;
            if (name == "nbsp") {
                writeText("");
                text_ += ' ';
            } else {
                writeText(entity.text);
            }
            at_ = closed ? end + 1 : end;
            return;
        }
        writeText("&");
        ++at_;
    }

    void readNumericReference(std::size_t digitsStart) {
        const bool hex = digitsStart < html_.size() && (html_[digitsStart] | 0x20) == 'x';
        std::size_t end = hex ? digitsStart + 1 : digitsStart;
        const std::size_t first = end;
        std::uint32_t value = 0;
        while (end < html_.size() && end - first < kMaxEntityDigits) {
            const char c = lowerCase(html_[end]);
            std::uint32_t digit = 0;
            if (isAsciiDigit(c)) {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            } else {
                break;
            }
            value = value * (hex ? 16U : 10U) + digit;
            ++end;
        }
        if (end == first) {
            writeText("&");
            ++at_;
            return;
        }
        std::string shown;
        appendUtf8(shown, shownCodePoint(value));
        writeText(shown);
        at_ = end < html_.size() && html_[end] == ';' ? end + 1 : end;
    }

    // Skips to just past `terminator` from `from`, or to the end.
    void skipPast(std::string_view terminator, std::size_t from) {
        const std::size_t found = html_.find(terminator, from);
        at_ = found == std::string_view::npos ? html_.size() : found + terminator.size();
    }

    // The index of the '>' that ends the tag starting at `from`, outside
    // quoted attribute values; npos when the document is cut first.
    std::size_t tagEnd(std::size_t from) const {
        char quote = 0;
        for (std::size_t i = from; i < html_.size(); ++i) {
            const char c = html_[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i;
            }
        }
        return std::string_view::npos;
    }

    void readMarkup() {
        const std::size_t next = at_ + 1;
        if (html_.substr(at_, 4) == "<!--") {
            skipPast("-->", at_ + 4);
            return;
        }
        if (next < html_.size() && (html_[next] == '!' || html_[next] == '?')) {
            skipPast(">", next);
            return;
        }
        const bool closing = next < html_.size() && html_[next] == '/';
        const std::size_t nameStart = closing ? next + 1 : next;
        std::size_t nameEnd = nameStart;
        while (nameEnd < html_.size() &&
               (isAsciiLetter(html_[nameEnd]) || isAsciiDigit(html_[nameEnd])))
            ++nameEnd;
        if (nameEnd == nameStart || !isAsciiLetter(html_[nameStart])) {
            writeText("<");  // not a tag: a lone '<' in the text
            ++at_;
            return;
        }
        const std::size_t end = tagEnd(nameEnd);
        if (end == std::string_view::npos) {
            at_ = html_.size();  // cut inside the tag
            return;
        }
        at_ = end + 1;
        const std::string name = lowerCase(html_.substr(nameStart, nameEnd - nameStart));
        const bool selfClosing = html_[end - 1] == '/';
        actOnTag(name, kindOf(name), closing, selfClosing);
    }

    void actOnTag(const std::string& name, TagKind kind, bool closing, bool selfClosing) {
        switch (kind) {
            case TagKind::LineBreak:
                pendingBlank_ = false;
                if (lineBreaksAtEnd() < kMaxLineBreaksInARow && !text_.empty()) text_ += '\n';
                break;
            case TagKind::Line:
                breakLine(1);
                break;
            case TagKind::Paragraph:
                breakLine(kMaxLineBreaksInARow);
                break;
            case TagKind::Cell:
                pendingBlank_ = true;
                break;
            case TagKind::ListItem:
                breakLine(1);
                if (!closing) writeText("• ");
                break;
            case TagKind::Preformatted:
                breakLine(kMaxLineBreaksInARow);
                preformatted_ = std::max(0, preformatted_ + (closing ? -1 : 1));
                break;
            case TagKind::RawText:
                if (!closing && !selfClosing) skipRawText(name);
                break;
            case TagKind::Other:
                break;
        }
    }

    // Skips the contents of a script or style element and its end tag.
    void skipRawText(const std::string& name) {
        const std::string endTag = "</" + name;
        for (std::size_t found = html_.find("</", at_); found != std::string_view::npos;
             found = html_.find("</", found + 2)) {
            if (lowerCase(html_.substr(found, endTag.size())) == endTag) {
                skipPast(">", found);
                return;
            }
        }
        at_ = html_.size();
    }
};

}  // namespace

std::string htmlToText(std::string_view html) {
    return HtmlReader(html).read();
}

}  // namespace postvane
