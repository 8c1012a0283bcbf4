#include "core/headers/readable_preview.h"

#include <memory>
#include <optional>
#include <vector>

#include "core/headers/body_text.h"
#include "core/headers/flowed_text.h"
#include "core/headers/html_text.h"
#include "core/headers/mime_library.h"
#include "core/headers/white_space.h"
#include "core/text/ascii_case.h"
#include "core/text/utf8_text.h"

namespace postvane {

namespace {

constexpr char kReplacement = '?';
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

// One line of a text and where the next one starts. `text` has no line end.
struct Line {
    std::string_view text;
    std::size_t start = 0;
    std::size_t next = 0;
};

Line lineAt(std::string_view text, std::size_t start) {
    const std::size_t end = text.find('\n', start);
    Line line;
    line.start = start;
    line.next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view content =
        text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    line.text = content;
    return line;
}

std::string lowerTrimmed(std::string_view text) {
    return asciiLowerCase(trimWhiteSpace(text));
}

// The three fields a part's reading depends on, unfolded; the first of each
// counts.
struct PartFields {
    std::optional<std::string> contentType;
    std::string transferEncoding;
    std::string disposition;
};

// A field line: a name of printable characters other than blanks, then ':'.
std::optional<std::size_t> fieldNameLength(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c <= ' ' || c >= 0x7F) return std::nullopt;
    }
    return colon;
}

// Reads the header fields at the start of `entity` and returns where its
// body begins: after the first empty line, or at the first line that is
// neither a field nor the continuation of one (a part cut or written
// without its empty line).
std::size_t readFields(std::string_view entity, PartFields& fields) {
    std::string* open = nullptr;  // the wanted field being read, for its continuations
    std::size_t at = 0;
    while (at < entity.size()) {
        const Line line = lineAt(entity, at);
        if (line.text.empty()) return line.next;
        const bool continuation = line.text[0] == ' ' || line.text[0] == '\t';
        const std::optional<std::size_t> nameLength = fieldNameLength(line.text);
        if (continuation) {
            if (open != nullptr) *open += line.text;
        } else if (!nameLength) {
            return line.start;
        } else {
            const std::string_view name = line.text.substr(0, *nameLength);
            const std::string_view value = line.text.substr(*nameLength + 1);
            open = nullptr;
            if (equalsIgnoringAsciiCase(name, "Content-Type") && !fields.contentType) {
                fields.contentType.emplace(value);
                open = &*fields.contentType;
            } else if (equalsIgnoringAsciiCase(name, "Content-Transfer-Encoding") &&
                       fields.transferEncoding.empty()) {
                fields.transferEncoding = value;
                open = &fields.transferEncoding;
            } else if (equalsIgnoringAsciiCase(name, "Content-Disposition") &&
                       fields.disposition.empty()) {
                fields.disposition = value;
                open = &fields.disposition;
            }
        }
        at = line.next;
    }
    return entity.size();
}

struct ContentType {
    std::string type = "text";
    std::string subtype = "plain";
    std::string charset;
    std::string boundary;
    bool flowed = false;       // format=flowed
    bool deleteSpace = false;  // delsp=yes
};

struct GObjectDeleter {
    const MimeLibrary* mime;
    void operator()(void* object) const { mime->g_object_unref(object); }
};

std::string_view textOf(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

std::string parameterOf(const MimeLibrary& mime, GMimeContentType* type, const char* name) {
    return std::string(textOf(mime.g_mime_content_type_get_parameter(type, name)));
}

// GMime reads the parameters, RFC 2231's encoded and continued ones too. A
// value without a type and subtype is plain text, as MIME says.
ContentType parseContentType(std::string value) {
    ContentType parsed;
    if (value.substr(0, value.find(';')).find('/') == std::string::npos) return parsed;
    for (char& c : value) {
        if (c == '\0') c = ' ';  // GMime reads C strings
    }
    const MimeLibrary* mime = mimeLibrary();
    if (mime == nullptr) return parsed;
    const std::unique_ptr<GMimeContentType, GObjectDeleter> type(
        mime->g_mime_content_type_parse(mime->g_mime_parser_options_get_default(), value.c_str()),
        GObjectDeleter{mime});
    if (!type) return parsed;
    parsed.type = lowerTrimmed(textOf(mime->g_mime_content_type_get_media_type(type.get())));
    parsed.subtype = lowerTrimmed(textOf(mime->g_mime_content_type_get_media_subtype(type.get())));
    parsed.charset = parameterOf(*mime, type.get(), "charset");
    parsed.boundary = parameterOf(*mime, type.get(), "boundary");
    parsed.flowed = lowerTrimmed(parameterOf(*mime, type.get(), "format")) == "flowed";
    parsed.deleteSpace = lowerTrimmed(parameterOf(*mime, type.get(), "delsp")) == "yes";
    return parsed;
}

bool isAttachment(std::string_view disposition) {
    return lowerTrimmed(disposition.substr(0, disposition.find(';'))) == "attachment";
}

// A delimiter line of `boundary`: "--boundary", or "--boundary--" for the
// last, with blanks allowed after it.
enum class Delimiter { None, Next, Last };

Delimiter delimiterKind(std::string_view line, std::string_view boundary) {
    if (line.size() < boundary.size() + 2 || line.substr(0, 2) != "--" ||
        line.substr(2, boundary.size()) != boundary)
        return Delimiter::None;
    std::string_view rest = line.substr(boundary.size() + 2);
    const bool last = rest.substr(0, 2) == "--";
    if (last) rest.remove_prefix(2);
    if (rest.find_first_not_of(" \t") != std::string_view::npos) return Delimiter::None;
    return last ? Delimiter::Last : Delimiter::Next;
}

// The body parts of a multipart body: the text between its delimiter lines,
// without the line end before each delimiter. A part the lines stop in runs
// to their end.
std::vector<std::string_view> multipartParts(std::string_view body, std::string_view boundary) {
    std::vector<std::string_view> parts;
    std::optional<std::size_t> partStart;
    for (std::size_t at = 0; at < body.size();) {
        const Line line = lineAt(body, at);
        const Delimiter kind = delimiterKind(line.text, boundary);
        if (kind != Delimiter::None) {
            if (partStart) {
                std::size_t end = std::max(*partStart, line.start);
                if (end > *partStart && body[end - 1] == '\n') --end;
                if (end > *partStart && body[end - 1] == '\r') --end;
                parts.push_back(body.substr(*partStart, end - *partStart));
            }
            if (kind == Delimiter::Last) return parts;
            partStart = line.next;
        }
        at = line.next;
    }
    if (partStart) parts.push_back(body.substr(*partStart));
    return parts;
}

// A part that can be shown, and how to read it.
struct Candidate {
    ContentType type;
    std::string transferEncoding;
    std::string_view body;
};

struct Search {
    std::optional<Candidate> plain;
    std::optional<Candidate> html;
};

void searchEntity(const PartFields& fields, std::string_view body, bool digestPart, int depth,
                  Search& found);

void searchMultipart(const ContentType& type, std::string_view body, int depth, Search& found) {
    if (depth >= kMaxMimeDepth) return;
    const bool digest = type.subtype == "digest";
    for (const std::string_view part : multipartParts(body, type.boundary)) {
        PartFields partFields;
        const std::size_t bodyStart = readFields(part, partFields);
        searchEntity(partFields, part.substr(bodyStart), digest, depth + 1, found);
        if (found.plain) return;
    }
}

// Looks through one entity, depth first, for the first plain-text part and
// the first HTML one.
void searchEntity(const PartFields& fields, std::string_view body, bool digestPart, int depth,
                  Search& found) {
    // A digest's parts are messages unless they say otherwise; those are
    // attachments to a preview.
    if ((digestPart && !fields.contentType) || isAttachment(fields.disposition)) return;
    const ContentType type = parseContentType(fields.contentType.value_or(std::string()));
    if (type.type == "multipart" && !type.boundary.empty()) {
        searchMultipart(type, body, depth, found);
        return;
    }
    // A multipart without a boundary cannot be split: its text is shown.
    const bool plain = type.type == "multipart" || (type.type == "text" && type.subtype == "plain");
    const Candidate candidate{type, fields.transferEncoding, body};
    if (plain) {
        found.plain = candidate;
    } else if (type.type == "text" && type.subtype == "html" && !found.html) {
        found.html = candidate;
    }
}

// The body lines without the POP3 framing: the "." line and what follows it
// dropped, the extra dot taken off each dot-stuffed line.
std::string unstuffed(std::string_view lines) {
    std::string body;
    body.reserve(lines.size());
    for (std::size_t at = 0; at < lines.size();) {
        const Line line = lineAt(lines, at);
        if (line.text == ".") break;
        const std::size_t skip = line.text.starts_with("..") ? 1 : 0;
        body.append(lines.substr(line.start + skip, line.next - line.start - skip));
        at = line.next;
    }
    return body;
}

std::size_t utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Valid UTF-8 in; the same with LF line ends, no empty lines at either end,
// and every control character but LF and TAB as '?'.
std::string shownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = std::min(utf8Length(lead), text.size() - at);
        char32_t codePoint = lead;
        if (length == 2) {
            codePoint = (static_cast<char32_t>(lead & 0x1F) << 6) |
                        (static_cast<unsigned char>(text[at + 1]) & 0x3F);
        }
        if (lead == '\r') {
            shown += '\n';
            if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
        } else if (lead == '\n' || lead == '\t') {
            shown += static_cast<char>(lead);
        } else if (codePoint < 0x20 || codePoint == 0x7F ||
                   (length == 2 && codePoint >= kFirstC1 && codePoint <= kLastC1)) {
            shown += kReplacement;
        } else {
            shown.append(text.substr(at, length));
        }
        at += length;
    }
    const std::size_t end = shown.find_last_not_of(" \t\n");
    shown.resize(end == std::string::npos ? 0 : end + 1);
    const std::size_t firstLine = shown.find_first_not_of('\n');
    shown.erase(0, firstLine == std::string::npos ? shown.size() : firstLine);
    return shown;
}

std::string candidateText(const Candidate& candidate) {
    return bodyTextToUtf8(decodeTransferEncoding(candidate.body, candidate.transferEncoding),
                          candidate.type.charset);
}

}  // namespace

ReadablePreview readablePreview(std::string_view headerBlock, std::string_view bodyLines) {
    PartFields fields;
    readFields(headerBlock.substr(0, kMaxPreviewInput), fields);
    const std::string body = unstuffed(bodyLines.substr(0, kMaxPreviewInput));
    Search found;
    searchEntity(fields, body, false, 0, found);
    ReadablePreview preview;
    if (found.plain) {
        preview.source = PreviewSource::PlainText;
        std::string text = candidateText(*found.plain);
        if (found.plain->type.flowed) text = unflowedText(text, found.plain->type.deleteSpace);
        preview.text = shownText(text);
    } else if (found.html) {
        preview.source = PreviewSource::Html;
        preview.text = shownText(htmlToText(candidateText(*found.html)));
    }
    if (!isValidUtf8(preview.text)) preview.text.assign(preview.text.size(), kReplacement);
    preview.text.resize(utf8CutLength(preview.text, kMaxPreviewText));
    return preview;
}

}  // namespace postvane
