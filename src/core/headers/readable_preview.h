#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postvane {

// The most of a header block and of the body lines a preview reads; the
// rest is left out. The POP3 client's TOP buffer is smaller, so this only
// bounds the work on other input.
inline constexpr std::size_t kMaxPreviewInput = 65536;
// The longest text a preview gives; longer text is cut at a character. Some
// charsets make several characters of one byte, so the text can outgrow its
// input.
inline constexpr std::size_t kMaxPreviewText = 4 * kMaxPreviewInput;
// How deep multiparts are followed; parts nested deeper are not looked at.
inline constexpr int kMaxMimeDepth = 16;

// Which part of the message the readable text came from.
enum class PreviewSource {
    PlainText,  // the first text/plain part that is not an attachment
    Html,       // no such part: the first text/html one, reduced to text
    Nothing,    // neither came before the lines ended: the text is empty
};

struct ReadablePreview {
    std::string text;
    PreviewSource source = PreviewSource::Nothing;
};

// The readable text of a message from what a `TOP n lines` reply holds:
// `headerBlock`, the message's header fields as the server sent them
// (anything after their first empty line is ignored, so a whole TOP n 0
// reply will do), and `bodyLines`, the lines after that empty line, as sent:
// dot-stuffed, and ending with the "." line unless the reply was cut.
//
// The part shown is the first text/plain part that is not an attachment,
// else the first text/html one reduced to text (see htmlToText), looked
// for depth first through multiparts; a message without a Content-Type, or
// with one that cannot be read, is plain text. The part's transfer encoding
// and charset (RFC 2231 parameters included) are decoded, and format=flowed
// lines joined as unflowedText says. The lines end
// where the server stopped, so a multipart without its closing boundary, a
// part cut in its header or a Base64 text cut mid-line are normal: what
// decodes is shown. Never fails. The text is valid UTF-8, its lines end in
// LF, trailing blank lines are dropped and every control character other
// than LF and TAB is shown as '?'; it holds at most kMaxPreviewText bytes.
// Takes time and memory in proportion to the input, at most
// kMaxPreviewInput bytes of each.
ReadablePreview readablePreview(std::string_view headerBlock, std::string_view bodyLines);

}  // namespace postvane
