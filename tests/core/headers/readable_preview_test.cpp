/*
 * Checks that readablePreview turns a message's headers and the body lines of a TOP reply into
 * text a person can read, and names the kind of part it came from. The table follows a body
 * through its stages: dot-stuffing, choice of a MIME part, transfer decoding, charset, then HTML
 * or flowed text. The last test uses nested, oversized and unclosed input to hold the work and the
 * output within bounds.
 */
#include "core/headers/readable_preview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/headers/exact_bytes.h"
#include "core/text/utf8_text.h"

namespace postvane {

namespace {

using test::ExactBytes;

// Both copies are gone when this returns, so the preview has to own its text and must not point
// into the input.
ReadablePreview previewOf(const std::string& headers, const std::string& body) {
    const ExactBytes headerBytes(headers);
    const ExactBytes bodyBytes(body);
    return readablePreview(headerBytes.view(), bodyBytes.view());
}

struct PreviewCase {
    const char* what;
    std::string headers;
    std::string body;  // as the TOP reply sends it
    std::string shown;
    // Separates the two kinds of empty result: a text part with no text yet is PlainText, while a
    // message without a part to show, such as a lone image, is Nothing.
    PreviewSource source;
};

// The boundary needs its quotes, because "=" may not stand in an unquoted MIME parameter. Defined
// ahead of the table, whose entries copy it during initialisation.
const std::string kAlternative = "Content-Type: multipart/alternative; boundary=\"=_alt\"\r\n";

// Bodies may stop anywhere, as TOP sends a limited number of lines. In the cut Base64 case 26
// characters decode to 19 bytes; the last, 0xD1, is half a Cyrillic letter and is dropped, leaving
// the 18 bytes of "Привет, ми". In the continued-parameter case "iso-8859" and "-15" have to be
// joined before the charset is looked up, for 0xA4 is the euro sign there but not in ISO-8859-1.
const PreviewCase kPreviewCases[] = {
    {"base64 plain text in UTF-8",
     "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n",
     "R3LDvMOfZSBhdXMgS8O2bG4NClp3ZWl0ZSBaZWlsZQ0K\r\n.\r\n", "Grüße aus Köln\nZweite Zeile",
     PreviewSource::PlainText},
    {"quoted-printable Latin-1 with a soft line break",
     "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: "
     "Quoted-Printable\r\n",
     "Caf=E9 cr=E8me br=FBl=E9e, on one=\r\n line\r\nnext =3D line\r\n.\r\n",
     "Café crème brûlée, on one line\nnext = line", PreviewSource::PlainText},
    {"the plain alternative, not the HTML one", kAlternative,
     "This is a multi-part message in MIME format.\r\n\r\n--=_alt\r\n"
     "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
     "quoted-printable\r\n\r\n"
     "Gr=C3=BC=C3=9Fe\r\n--=_alt\r\nContent-Type: text/html\r\n\r\n<p>HTML</p>\r\n--=_alt--\r\n"
     ".\r\n",
     "Grüße", PreviewSource::PlainText},
    {"HTML reduced to text when there is no plain part", kAlternative,
     "--=_alt\r\nContent-Type: text/html; charset=windows-1252\r\n\r\n"
     "<html><head><title>T</title><style>p{}</style></head><body><p>Hello&nbsp;\x93you\x94"
     "</p><p>a &amp; b</p></body></html>\r\n--=_alt--\r\n.\r\n",
     "Hello “you”\n\na & b", PreviewSource::Html},
    {"an HTML newsletter with HTML's named references", kAlternative,
     "--=_alt\r\nContent-Type: text/html; charset=\"utf-8\"\r\n"
     "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
     "<table><tr><td><h1>S&atilde;o Paulo &rsaquo; Gen&egrave;ve</h1></td></tr>=\r\n"
     "<tr><td><p>Cr&egrave;me br&ucirc;l&eacute;e &ndash; 20&nbsp;% off</p>"
     "<a href=3D\"https://x.example/?a=3D1&amp;b=3D2\">Read more &raquo;</a></td></tr></table>\r\n"
     "--=_alt--\r\n.\r\n",
     "São Paulo › Genève\n\nCrème brûlée – 20 % off\n\nRead more »", PreviewSource::Html},
    {"ISO-2022-JP with NEC characters, over lines",
     "Content-Type: text/plain; charset=ISO-2022-JP\r\n",
     "\x1B$B-!2q5D$O-j%F%9%H$G\x1B(B\r\n\x1B$B$3$s$K$A$O\x1B(B\r\n.\r\n",
     "①会議は㈱テストで\nこんにちは", PreviewSource::PlainText},
    {"a plain attachment does not hide the HTML body",
     "Content-Type: multipart/mixed; boundary=b\r\n",
     "--b\r\nContent-Type: text/html\r\n\r\n<div>Body</div>\r\n--b\r\nContent-Type: text/plain\r\n"
     "Content-Disposition: attachment; filename=notes.txt\r\n\r\nnotes\r\n--b--\r\n.\r\n",
     "Body", PreviewSource::Html},
    {"depth first through nested multiparts", "Content-Type: multipart/mixed; boundary=outer\r\n",
     "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n--inner\r\n"
     "Content-Type: text/plain\r\n\r\ninner text\r\n--inner--\r\n--outer\r\n"
     "Content-Type: text/plain\r\n\r\nsecond\r\n--outer--\r\n.\r\n",
     "inner text", PreviewSource::PlainText},
    {"the lines stop inside a Base64 part, mid-line and mid-character", kAlternative,
     "--=_alt\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: "
     "base64\r\n"
     "\r\n0J/RgNC40LLQtdGCLCDQvNC40Y",
     "Привет, ми", PreviewSource::PlainText},
    {"the lines stop inside the part's header", kAlternative,
     "--=_alt\r\nContent-Type: text/plain; charset=utf-8\r\n.\r\n", "", PreviewSource::PlainText},
    {"RFC 2231 continued parameters",
     "Content-Type: multipart/alternative;\r\n boundary*0=\"long-\";\r\n boundary*1=\"one\"\r\n",
     "--long-one\r\nContent-Type: text/plain; charset*0=iso-8859; charset*1=\"-15\"\r\n\r\n"
     "Prix: 5 \xA4\r\n--long-one--\r\n.\r\n",
     "Prix: 5 €", PreviewSource::PlainText},
    {"no Content-Type: raw 8-bit read as Windows-1252", "Subject: hi\r\n",
     "\x93quoted\x94 caf\xE9\r\n.\r\n", "“quoted” café", PreviewSource::PlainText},
    {"no Content-Type: raw UTF-8 kept", "",
     "Gr\xC3\xBC\xC3\x9F"
     "e\r\n.\r\n",
     "Grüße", PreviewSource::PlainText},
    {"an unknown charset falls back", "Content-Type: text/plain; charset=x-no-such\r\n",
     "caf\xE9\r\n.\r\n", "café", PreviewSource::PlainText},
    {"an unreadable Content-Type is plain text", "Content-Type: garbage\r\n", "plain\r\n.\r\n",
     "plain", PreviewSource::PlainText},
    {"an unknown transfer encoding leaves the bytes", "Content-Transfer-Encoding: x-unknown\r\n",
     "=E9 as sent\r\n.\r\n", "=E9 as sent", PreviewSource::PlainText},
    {"dot-stuffing undone, nothing after the dot line", "",
     "..leading dot\r\n...two\r\n.\r\nafter\r\n", ".leading dot\n..two", PreviewSource::PlainText},
    {"control characters shown as '?', tabs and line ends kept", "",
     "a\x1B[31mb\tc\x7F\r\nlone\rcr\r\n.\r\n", "a?[31mb\tc?\nlone\ncr", PreviewSource::PlainText},
    {"C1 controls from a charset shown as '?'", "Content-Type: text/plain; charset=utf-8\r\n",
     "a\xC2\x85z\r\n.\r\n", "a?z", PreviewSource::PlainText},
    {"blank lines at either end dropped", "", "\r\n\r\ntext\r\n\r\n  \r\n.\r\n", "text",
     PreviewSource::PlainText},
    {"folded, lower-case field names",
     "content-type: text/plain;\r\n\tcharset=koi8-r\r\ncontent-transfer-encoding:\r\n base64\r\n",
     "0NLJ18XU\r\n.\r\n", "привет", PreviewSource::PlainText},
    {"a header block with its blank and dot lines, as a TOP n 0 reply",
     "Content-Type: text/html\r\n\r\n.\r\n", "<b>bold</b> text\r\n.\r\n", "bold text",
     PreviewSource::Html},
    {"a digest's parts are messages", "Content-Type: multipart/digest; boundary=d\r\n",
     "--d\r\n\r\nFrom: a@example.org\r\n\r\nforwarded\r\n--d--\r\n.\r\n", "",
     PreviewSource::Nothing},
    {"only an image", "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n",
     "iVBORw0KGgo=\r\n.\r\n", "", PreviewSource::Nothing},
    {"a multipart without a boundary shows its text", "Content-Type: multipart/mixed\r\n",
     "just text\r\n.\r\n", "just text", PreviewSource::PlainText},
    {"format=flowed lines joined",
     "Content-Type: text/plain; charset=utf-8; format=flowed; delsp=no\r\n",
     "A paragraph the mailer \r\nbroke in two.\r\n> quoted \r\n> too\r\n.\r\n",
     "A paragraph the mailer broke in two.\n> quoted too", PreviewSource::PlainText},
    {"empty", "", "", "", PreviewSource::PlainText},
};

// The source is compared as well as the text, since an empty text alone would not tell whether a
// part was chosen.
TEST(ReadablePreview, ShowsTheTextOfEachMessage) {
    for (const auto& [what, headers, body, shown, source] : kPreviewCases) {
        const ReadablePreview preview = previewOf(headers, body);
        EXPECT_EQ(preview.text, shown) << what;
        EXPECT_EQ(preview.source, source) << what;
    }
}

// Parts nested `depth` deep, the innermost one plain text.
std::string nestedBody(int depth) {
    // Part b1 is a multipart with boundary b2, and so on down to the plain part. For depth 3 that
    // is b1, b2, then text under b3; for depth 1 the loop does not run and the text sits directly
    // under b1. The caller's headers must announce b1. No boundary is closed, as in a body cut
    // short.
    std::string body;
    for (int level = 1; level < depth; ++level) {
        body += "--b" + std::to_string(level) + "\r\nContent-Type: multipart/mixed; boundary=b" +
                std::to_string(level + 1) + "\r\n\r\n";
    }
    return body + "--b" + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\ndeep\r\n";
}

template <typename Work>
double secondsFor(Work work) {
    // Steady time cannot jump when the system clock is set, but it does include waits for a
    // processor, so limits checked against it need room to spare.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ReadablePreview, HostileBodiesEndQuicklyWithValidText) {
    const std::string outer = "Content-Type: multipart/mixed; boundary=b1\r\n";
    // Nesting is followed as deep as kMaxMimeDepth allows, and no deeper.
    EXPECT_EQ(previewOf(outer, nestedBody(kMaxMimeDepth)).text, "deep");
    // One level too many gives Nothing, not the raw text of the deepest multipart that was
    // reached.
    EXPECT_EQ(previewOf(outer, nestedBody(kMaxMimeDepth + 1)).source, PreviewSource::Nothing);

    // "Q" is a Base64 digit, so the line really decodes, and at twice the input limit it cannot be
    // taken in whole. It serves again below as one endless header field.
    std::string huge = std::string(kMaxPreviewInput * 2, 'Q') + "\r\n";
    // The text alone fills the input limit, so the second delimiter lies beyond it, and no closing
    // "--b1--" follows.
    const std::string neverClosed = "--b1\r\nContent-Type: text/plain\r\n\r\n" +
                                    std::string(kMaxPreviewInput, 'x') + "\r\n--b1\r\n";
    std::string tags;
    // Nine bytes for every eight of the limit, so the tags run about an eighth past it, with a
    // quote opening or closing in each piece.
    for (std::size_t i = 0; i < kMaxPreviewInput / 8; ++i) tags += "<p><a x='";
    const struct {
        const char* what;
        std::string headers;
        std::string body;
    } hostile[] = {
        {"a thousand levels of nesting", outer, nestedBody(1000)},
        {"a huge Base64 line", "Content-Transfer-Encoding: base64\r\n", huge},
        {"a boundary that never closes", outer, neverClosed},
        {"a boundary that never comes", outer, std::string(kMaxPreviewInput * 2, '-')},
        {"unclosed tags and quotes", "Content-Type: text/html\r\n", tags},
        {"a header of one endless field", "Content-Type: text/plain;" + huge, "x\r\n"},
    };
    // Named fields, not a structured binding: clang before 16 lets no lambda capture one.
    for (const auto& each : hostile) {
        // Declared outside the lambda so that the result outlives the timing and can be checked
        // afterwards.
        ReadablePreview preview;
        const double seconds = secondsFor([&] { preview = previewOf(each.headers, each.body); });
        // A generous wall-clock bound, meant to catch work that grows out of proportion to the
        // input rather than to measure speed.
        EXPECT_LT(seconds, 2.0) << each.what;
        EXPECT_TRUE(isValidUtf8(preview.text)) << each.what;
        // The limit holds for the output too, although decoding can lengthen text: the single
        // Windows-1252 byte 0x93 becomes three bytes in UTF-8.
        EXPECT_LE(preview.text.size(), kMaxPreviewInput) << each.what;
    }
}

}  // namespace
}  // namespace postvane
