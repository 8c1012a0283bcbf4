/*
 * Turns HTML into plain text in one pass over a gumbo parse tree. The input is first bounded and
 * parsed; writeTree then walks the nodes and feeds a TextWriter with text pieces and with the
 * opening and closing of elements, which kindOf sorts into a few layout roles. The writer appends
 * to one string and decides on blanks and line breaks from how that string ends, so its calls must
 * come in document order. A blank is only remembered until a word needs it, which is how blanks at
 * line ends vanish. The finished text is trimmed and, if need be, repaired to valid UTF-8.
 */
#include "core/headers/html_text.h"

#include <gumbo.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/headers/bounded_html.h"
#include "core/text/utf8_text.h"

namespace postvane {

namespace {

// Line breaks in a row that make at most one empty line.
constexpr int kMaxLineBreaksInARow = 2;
// U+00A0 in UTF-8. It is two bytes long, so isHtmlSpace cannot test for it and writeText looks for
// it separately.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

enum class TagKind { Other, LineBreak, Line, Paragraph, Cell, ListItem, Preformatted, Hidden };

struct TagRole {
    std::string_view name;
    TagKind kind;
};

// Names are lower case, as gumbo's normalized names are. An element missing here is Other and
// leaves no trace in the layout: `<b>bold</b>er` gives "bolder".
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
    {"script", TagKind::Hidden},   {"style", TagKind::Hidden},
    {"title", TagKind::Hidden},    {"textarea", TagKind::Hidden},
    {"head", TagKind::Hidden},     {"noscript", TagKind::Hidden},
    {"template", TagKind::Hidden},
};

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

TagKind kindOf(const GumboNode& element) {
    const std::string_view name = gumbo_normalized_tagname(element.v.element.tag);
    for (const TagRole& role : kTagRoles) {
        if (role.name == name) return role.kind;
    }
    return TagKind::Other;
}

// The node data is a union, so this may be called only for documents, elements and templates
// (which share the element member). Text nodes have no children to read; writeTree never puts them
// on its path.
const GumboVector& childrenOf(const GumboNode& node) {
    return node.type == GUMBO_NODE_DOCUMENT ? node.v.document.children : node.v.element.children;
}

// The tree must be freed with the same options it was parsed with, since they hold the allocator.
struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};

// The text of a parsed document, written as the walk goes: blanks
// collapsed, line breaks where the blocks are.
class TextWriter {
public:
    // Call last and once: it moves the text out of the writer. Text of nothing but blanks and line
    // breaks becomes empty.
    std::string finished() {
        const std::size_t end = text_.find_last_not_of(" \n");
        text_.resize(end == std::string::npos ? 0 : end + 1);
        return std::move(text_);
    }

    void writeText(std::string_view text) {
        for (std::size_t at = 0; at < text.size();) {
            if (text.substr(at, kNoBreakSpace.size()) == kNoBreakSpace) {
                // The empty word writes out a pending blank first, so an ordinary blank followed
                // by a no-break space gives two blanks.
                writeWord("");
                text_ += ' ';  // a blank that stays
                at += kNoBreakSpace.size();
            } else if (isHtmlSpace(text[at])) {
                writeSpace(text[at]);
                ++at;
            } else {
                // The byte at `at` is already known to be neither kind of blank, so the word has
                // at least one byte and the loop moves on.
                std::size_t end = at;
                while (end < text.size() && !isHtmlSpace(text[end]) &&
                       text.substr(end, kNoBreakSpace.size()) != kNoBreakSpace)
                    ++end;
                writeWord(text.substr(at, end - at));
                at = end;
            }
        }
    }

    // What an element does to the text where it opens or closes.
    void actOnTag(TagKind kind, bool closing) {
        switch (kind) {
            case TagKind::LineBreak:
                // The walk reports a closing for <br> too; acting on both would double each break.
                if (closing) break;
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
                // Set on opening and closing alike, yet neighbouring cells get a single blank, and
                // the first cell of a row none, because writeWord drops it after a line break.
                pendingBlank_ = true;
                break;
            case TagKind::ListItem:
                breakLine(1);
                if (!closing) writeWord("• ");
                break;
            case TagKind::Preformatted:
                breakLine(kMaxLineBreaksInARow);
                // A depth rather than a flag, so that the end of an inner <pre> does not end the
                // outer one.
                preformatted_ = std::max(0, preformatted_ + (closing ? -1 : 1));
                break;
            case TagKind::Hidden:
            case TagKind::Other:
                break;
        }
    }

private:
    // Each line break is written only after a check of this count, so a run never exceeds
    // kMaxLineBreaksInARow and the scan stays short.
    int lineBreaksAtEnd() const {
        int count = 0;
        for (auto it = text_.rbegin(); it != text_.rend() && *it == '\n'; ++it) ++count;
        return count;
    }

    void writeWord(std::string_view word) {
        if (pendingBlank_ && !text_.empty() && text_.back() != '\n') text_ += ' ';
        pendingBlank_ = false;
        text_ += word;
    }

    // Inside <pre> blanks are kept as they are, except that carriage returns are dropped and line
    // breaks stay capped.
    void writeSpace(char c) {
        if (preformatted_ == 0) {
            pendingBlank_ = true;
        } else if (c == '\n') {
            if (lineBreaksAtEnd() < kMaxLineBreaksInARow) text_ += '\n';
        } else if (c != '\r') {
            text_ += c;
        }
    }

    // Ends the line unless it is empty, and leaves `breaks` line breaks at
    // the end at most; nothing before the first text.
    void breakLine(int breaks) {
        // Only the missing breaks are added: after a paragraph has left two, a following division
        // asks for one and changes nothing.
        pendingBlank_ = false;
        if (text_.empty()) return;
        while (!text_.empty() && text_.back() == ' ') text_.pop_back();
        while (lineBreaksAtEnd() < breaks) text_ += '\n';
    }

    std::string text_;
    bool pendingBlank_ = false;
    int preformatted_ = 0;
};

// Walks the tree depth first without recursion: a document may nest its
// elements as deep as its length allows.
void writeTree(const GumboNode& root, TextWriter& writer) {
    // An element stays on the path until its children are done; `nextChild` is where to resume
    // after a child's subtree.
    struct Step {
        const GumboNode* node;
        unsigned int nextChild;
    };
    std::vector<Step> path{{&root, 0}};
    while (!path.empty()) {
        Step& step = path.back();
        const GumboVector& children = childrenOf(*step.node);
        if (step.nextChild == children.length) {
            // The root is the document node, which has no tag to act on.
            if (step.node->type == GUMBO_NODE_ELEMENT) writer.actOnTag(kindOf(*step.node), true);
            path.pop_back();
            continue;
        }
        // Advance the index before the push_back below, which may move the vector's storage and
        // leave `step` dangling.
        const auto* child = static_cast<const GumboNode*>(children.data[step.nextChild++]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA) {
            writer.writeText(child->v.text.text);
        } else if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
            const TagKind kind = kindOf(*child);
            // The subtree is never entered, so a hidden element gets neither an opening nor a
            // closing action.
            if (kind == TagKind::Hidden) continue;
            writer.actOnTag(kind, false);
            path.push_back({child, 0});
        }
    }
}

}  // namespace

std::string htmlToText(std::string_view html) {
    // gumbo's tree keeps pointers into the parsed buffer; declared before `output`, this string
    // outlives it.
    const std::string bounded = boundedHtml(html);
    const std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, bounded.data(), bounded.size()));
    if (!output) return {};
    TextWriter writer;
    writeTree(*output->document, writer);
    // gumbo turns a numeric reference too large for any character into bytes
    // that are no UTF-8 (`&#0222...2;`); what it gives is not taken on trust.
    std::string text = writer.finished();
    if (!isValidUtf8(text)) text = utf8WithReplacement(text);
    return text;
}

}  // namespace postvane
