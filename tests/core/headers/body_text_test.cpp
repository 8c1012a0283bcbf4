/*
 * Checks the two conversions that make a message body readable: decodeTransferEncoding undoes
 * Base64 or quoted-printable, and bodyTextToUtf8 turns bytes of a named charset into UTF-8. Each
 * has its own table and is tested apart from the other. Damaged, cut or unknown input still has to
 * give text.
 */
#include "core/headers/body_text.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {

namespace {

struct TransferCase {
    const char* what;
    std::string encoding;
    std::string bytes;
    std::string decoded;
};

// Encoding names match in any case and with blanks around them. In "SGVsbG8gd2" the last two
// characters carry 12 bits, enough for one more byte, the "w". The "=E9" of the quoted-printable
// case stays the byte 0xE9, since no charset is applied here.
const TransferCase kTransferCases[] = {
    {"Base64 over lines", "base64", "SGVs\r\nbG8=\r\n", "Hello"},
    {"Base64 cut inside a group of four", "BASE64", "SGVsbG8gd29y", "Hello wor"},
    {"Base64 cut after two characters of a group", " base64 ", "SGVsbG8gd2", "Hello w"},
    {"Base64 with characters outside its alphabet", "base64", "SGV#s*bG8=", "Hello"},
    {"quoted-printable", "quoted-printable", "a=3Db=\r\nc =E9", "a=bc \xE9"},
    {"quoted-printable cut after '='", "Quoted-Printable", "abc=", "abc"},
    {"7bit untouched", "7bit", "=E9 SGVs", "=E9 SGVs"},
    {"no encoding untouched", "", "=E9", "=E9"},
    {"unknown encoding untouched", "x-uuencode", "begin 644", "begin 644"},
};

TEST(DecodeTransferEncoding, UndoesEachEncodingAsFarAsItGoes) {
    for (const auto& [what, encoding, bytes, decoded] : kTransferCases) {
        EXPECT_EQ(decodeTransferEncoding(bytes, encoding), decoded) << what;
    }
}

struct CharsetCase {
    const char* what;
    std::string charset;
    std::string bytes;
    std::string text;
};

// A bad byte inside the text becomes U+FFFD, but a character cut off at the end is dropped.
// Without a known charset, valid UTF-8 is read as such and other bytes as Windows-1252. Literals
// such as "\x9F" "e" are split because a hexadecimal escape would take the "e" as a further digit.
const CharsetCase kCharsetCases[] = {
    {"UTF-8", "utf-8",
     "Gr\xC3\xBC\xC3\x9F"
     "e",
     "Grüße"},
    {"Latin-1 read as Windows-1252", "ISO-8859-1",
     "\x93"
     "caf\xE9\x94",
     "“café”"},
    {"US-ASCII read as Windows-1252", "us-ascii", "\x96", "–"},
    {"an alias of Latin-1", "latin1", "\xE9", "é"},
    {"KOI8-R", "koi8-r", "\xD0\xD2\xC9\xD7\xC5\xD4", "привет"},
    {"ISO-2022-JP, a charset with state", "iso-2022-jp", "\x1B$B$3$s$K$A$O\x1B(B", "こんにちは"},
    {"ISO-2022-JP with NEC characters, then more text", "iso-2022-jp",
     "\x1B$B-!2q5D$O-j\x1B(B\r\n\x1B$B$3$s$K$A$O\x1B(B", "①会議は㈱\r\nこんにちは"},
    {"Shift_JIS as Windows writes it, cut inside a pair", " Shift_JIS ", "\x87\x40\xFB\xFC\x87",
     "①髙"},
    {"a bad byte in UTF-8", "UTF-8", "a\xFFz", "a\xEF\xBF\xBDz"},
    {"a character cut at the end", "utf-8", "ab\xC3", "ab"},
    {"no charset, UTF-8 bytes", "", "\xC3\xA9", "é"},
    {"no charset, other bytes", "", "\xE9\x80", "é€"},
    {"an unknown charset", "x-no-such", "\xE9", "é"},
    {"a byte Windows-1252 has no character for", "", "\x81", "\xEF\xBF\xBD"},
};

TEST(BodyTextToUtf8, GivesUtf8ForEachCharset) {
    for (const auto& [what, charset, bytes, text] : kCharsetCases) {
        EXPECT_EQ(bodyTextToUtf8(bytes, charset), text) << what;
    }
}

}  // namespace
}  // namespace postvane
