/*
 * Checks how charset labels are resolved and how bytes are converted to UTF-8. knownCharset turns
 * a label from a message into a charset name, or into nothing, and charsetToUtf8 takes that name.
 * The table of conversions runs twice: directly, then through the subject decoder and the body
 * decoder, which have to agree on the same bytes. Further tests cover a character cut off at the
 * end and 8-bit text that names no charset.
 */
#include "core/headers/charset_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "core/headers/body_text.h"
#include "core/headers/display_decoding.h"

namespace postvane {

namespace {

struct LabelCase {
    std::string_view label;
    // Empty when the label names no charset that can be read.
    std::optional<std::string> name;
};

// Labels match in any case, and the names come back in lower case. Several labels give a wider
// charset than they say: ISO-8859-1 and us-ascii become windows-1252, gb2312 becomes gbk. A label
// with a blank or a '/' inside is refused, the latter because iconv would take a suffix such as
// "//TRANSLIT" as an instruction.
const LabelCase kLabelCases[] = {
    {"ISO-8859-1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"L1", "windows-1252"},
    {"cp819", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"UTF8", "utf-8"},
    {"utf-8*en", "utf-8"},  // an RFC 2231 language
    {"Shift_JIS", "shift_jis"},
    {"sjis", "shift_jis"},
    {"windows-31j", "shift_jis"},
    {"gb2312", "gbk"},
    {"GB_2312-80", "gbk"},
    {"ks_c_5601-1987", "euc-kr"},
    {"windows-949", "euc-kr"},
    {"iso-8859-9", "windows-1254"},
    {"csISO2022JP", "iso-2022-jp"},
    {"koi8_r", "koi8-r"},
    {"utf-16", "utf-16le"},
    // Outside the standard's table but known to iconv: read all the same.
    {"UTF-7", "utf-7"},
    {"x-no-such-charset", std::nullopt},
    {"", std::nullopt},
    {"utf 8", std::nullopt},
    {"UTF-8//TRANSLIT", std::nullopt},
};

TEST(KnownCharset, ReadsEachLabelAsTheEncodingStandardDoes) {
    for (const auto& [label, name] : kLabelCases) {
        EXPECT_EQ(knownCharset(label), name) << label;
    }
}

struct ConversionCase {
    const char* what;
    std::string_view charset;  // a label
    std::string bytes;
    std::string text;
};

// Each case holds no control and ends on a whole character, so that a
// subject and a body of these bytes read the same.
const ConversionCase kConversionCases[] = {
    {"Windows-1252 punctuation under a Latin-1 label", "iso-8859-1",
     "\x93"
     "caf\xE9\x94 \x80",
     "“café” €"},
    {"a byte Windows-1252 has no character for", "us-ascii", "a\x81z", "a\uFFFDz"},
    {"a bad byte in UTF-8", "utf-8", "a\xFFz", "a\uFFFDz"},
    {"a sequence broken off in UTF-8, one U+FFFD", "utf-8", "a\xE2\x82z", "a\uFFFDz"},
    {"KOI8-R", "koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
    {"Shift_JIS as Windows writes it: NEC and IBM rows", "shift_jis",
     "\x87\x40\x87\x8A\xFB\xFC\x8B\xB4", "①㈱髙橋"},
    {"a pair Shift_JIS has no character for", "sjis", "\x81\xAD\x82\xA0", "\uFFFDあ"},
    {"ISO-2022-JP with NEC characters", "iso-2022-jp", "\x1B$B-!2q5D$O-j%F%9%H$G\x1B(B",
     "①会議は㈱テストで"},
    {"ISO-2022-JP: a bad pair keeps the pairs after it aligned", "ISO-2022-JP",
     "\x1B$B\"/$3$s\x1B(B!", "\uFFFDこん!"},
    {"ISO-2022-JP: JIS X 0201 Roman and katakana", "iso-2022-jp", "\x1B(J\\~\x1B(I12\x1B(Bok",
     "¥‾ｱｲok"},
    {"ISO-2022-JP: an unknown escape costs its ESC", "iso-2022-jp", "a\x1B$Zb", "a\uFFFD$Zb"},
    {"ISO-2022-JP: 8-bit bytes", "iso-2022-jp", "a\xA4\xA2", "a\uFFFD\uFFFD"},
    {"GBK under the GB2312 label", "gb2312", "\xD6\xD0\xCE\xC4\xE9\x46", "中文镕"},
    {"windows-949 under the KS C 5601 label", "ks_c_5601-1987", "\xB0\xA1\x8C\x63", "가똠"},
    {"a bad pair in a double-byte charset costs both bytes", "euc-kr", "\xB0\xA1\xC9\xA1\xB0\xA1",
     "가\uFFFD가"},
    {"a bad lead before ASCII costs itself alone", "euc-kr",
     "\xC9"
     "ab",
     "\uFFFDab"},
    {"Big5", "big5", "\xA4\xA4\xA4\xE5", "中文"},
    {"EUC-JP with a NEC character", "euc-jp", "\xA4\xA2\xAD\xA1", "あ①"},
    {"UTF-16", "utf-16le", std::string("h\0i\0", 4), "hi"},
};

TEST(CharsetToUtf8, ConvertsEachCharsetWithOneReplacementPerBadSequence) {
    for (const auto& [what, label, bytes, text] : kConversionCases) {
        const std::optional<std::string> charset = knownCharset(label);
        // An ASSERT, not an EXPECT: the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(charset) << what;
        EXPECT_EQ(charsetToUtf8(*charset, bytes), text) << what;
    }
}

// The bytes in Q encoding, every byte as "=XX".
std::string qEncoded(std::string_view bytes) {
    std::string encoded;
    for (const char c : bytes) {
        constexpr std::string_view kHex = "0123456789ABCDEF";
        // Where char is signed, 0xE9 would be -23 and the shift would give a negative index. As an
        // unsigned byte it gives 14 and 9, hence "=E9".
        const auto byte = static_cast<unsigned char>(c);
        encoded += '=';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0xF];
    }
    return encoded;
}

TEST(CharsetToUtf8, ASubjectAndABodyOfTheSameBytesReadTheSame) {
    for (const auto& [what, label, bytes, text] : kConversionCases) {
        // With every byte written as "=XX", bytes that happen to be '?', '=' or a blank cannot end
        // or break the encoded word.
        const std::string subject = "=?" + std::string(label) + "?Q?" + qEncoded(bytes) + "?=";
        EXPECT_EQ(decodeUnstructuredText(subject), text) << what;
        EXPECT_EQ(bodyTextToUtf8(bytes, label), text) << what;
    }
}

TEST(CharsetToUtf8, ACutCharacterIsReplacedOrDroppedAsAsked) {
    struct CutCase {
        std::string_view charset;
        std::string_view bytes;
        std::string_view replaced;
        std::string_view dropped;
    };
    // Each text ends partway: two bytes of a three-byte UTF-8 character, a lone Shift_JIS lead
    // byte, half of an ISO-2022-JP pair, and an escape sequence short of its last byte. However
    // many bytes are left over, Replace gives one U+FFFD for them, and Drop gives nothing.
    constexpr CutCase kCases[] = {
        {"utf-8", "ab\xE2\x82", "ab\uFFFD", "ab"},
        {"shift_jis", "\x82\xA0\x82", "あ\uFFFD", "あ"},
        {"iso-2022-jp", "\x1B$B$\"$", "あ\uFFFD", "あ"},
        {"iso-2022-jp", "a\x1B$", "a\uFFFD", "a"},
    };
    for (const auto& [charset, bytes, replaced, dropped] : kCases) {
        EXPECT_EQ(charsetToUtf8(charset, bytes, CutEnd::Replace), replaced) << charset;
        EXPECT_EQ(charsetToUtf8(charset, bytes, CutEnd::Drop), dropped) << charset;
    }
}

// The whole text decides how it is read: "caf\xC3\xA9" is valid UTF-8, while the 0xE9 followed by
// a blank in the second case is not, so that text is read as Windows-1252. There 0x80 is the euro
// sign and 0x81 has no character. In the last case 0xE9 0x80 could also open a three-byte UTF-8
// character.
TEST(EightBitToUtf8, ReadsUtf8AsItIsAndOtherBytesAsWindows1252) {
    EXPECT_EQ(eightBitToUtf8("caf\xC3\xA9"), "café");
    EXPECT_EQ(eightBitToUtf8("caf\xE9 \x80"), "café €");
    EXPECT_EQ(eightBitToUtf8("\x81"), "\uFFFD");
    // UTF-8 cut inside its last character is still UTF-8 ...
    EXPECT_EQ(eightBitToUtf8("caf\xC3\xA9 \xE2\x82", CutEnd::Drop), "café ");
    // ... but two 8-bit bytes alone at the end are Windows-1252.
    EXPECT_EQ(eightBitToUtf8("caf\xE9\x80"), "café€");
}

}  // namespace

}  // namespace postvane
