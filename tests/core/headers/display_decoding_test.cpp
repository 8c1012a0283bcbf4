/*
 * Checks how raw subjects and senders become text fit for display. decodeUnstructuredText decodes
 * encoded words anywhere in a value, while decodeAddressText follows the structure of an address
 * list and leaves the addresses themselves as sent. Two tables give raw values and the text
 * expected. The last test feeds both functions long values made of repeated awkward pieces, checks
 * the results and then the time: hardValues builds the input, decodeAll runs it, and
 * fastestDecoding measures it.
 */
#include "core/headers/display_decoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "core/text/utf8_text.h"

namespace postvane {

namespace {

using namespace std::string_literals;

struct DecodingCase {
    // Names the case in a failure message, where the raw bytes would say little.
    const char* what;
    std::string raw;
    std::string shown;
};

// Adjacent words in one charset have their bytes joined before conversion, so "=C3" and
// "=A9t=C3=A9" give "été", even when one is Base64 and the other Q. The blanks between two decoded
// words vanish; those beside plain text or an undecodable word stay. A word that cannot be decoded
// is shown exactly as written. Control characters are replaced after decoding, one '?' per
// character: "=C2=85" is the single character U+0085. In "=E9F" the plain "F" is the second byte
// of a GBK pair.
const DecodingCase kSubjectCases[] = {
    {"Base64 word", "=?UTF-8?B?w4RyZ2VyIMO8YmVyIGRlbiBaw6Ruaw==?=", "Ärger über den Zänk"},
    {"Q word with blanks as underscores", "=?iso-8859-1?Q?Caf=E9_au_lait?=", "Café au lait"},
    {"lower-case encodings", "=?utf-8?b?w6k=?= =?ISO-8859-1?q?=E9?=", "éé"},
    {"lower-case hexadecimal in Q", "=?UTF-8?Q?caf=c3=a9?=", "café"},
    {"'=' that starts no byte kept in Q", "=?UTF-8?Q?a=Zb=?=", "a=Zb="},
    {"adjacent words joined over the blank", "=?UTF-8?Q?Hello?= =?UTF-8?Q?_world?=", "Hello world"},
    {"adjacent words without a blank", "=?UTF-8?Q?ab?==?UTF-8?Q?cd?=", "abcd"},
    {"adjacent words over tabs and a line break", "=?UTF-8?Q?ab?=\t\r\n =?UTF-8?Q?cd?=", "abcd"},
    {"adjacent words in two charsets",
     "=?ISO-8859-1?Q?Caf=E9?= =?UTF-8?Q?_cr=C3=A8me?=", "Café crème"},
    {"blank kept between a word and plain text", "Re: =?UTF-8?Q?caf=C3=A9?= time", "Re: café time"},
    {"word against plain text", "Re:=?UTF-8?Q?caf=C3=A9?=!", "Re:café!"},
    {"character split across two Q words", "=?UTF-8?Q?=C3?= =?UTF-8?Q?=A9t=C3=A9?=", "été"},
    {"character split across two Base64 words", "=?UTF-8?B?ww==?= =?UTF-8?B?qQ==?=", "é"},
    {"character split across a Base64 and a Q word", "=?UTF-8?B?w6nD?= =?utf-8?Q?=A9?=", "éé"},
    {"emoji split across three words", "=?UTF-8?Q?=F0?= =?UTF-8?Q?=9F?==?UTF-8?B?k6w=?=", "📬"},
    {"two-byte charset split across two words", "=?gb2312?Q?=D6?= =?GB2312?Q?=D0=CE=C4?=", "中文"},
    {"character cut off at the end", "=?UTF-8?B?w6nD?=", "é\uFFFD"},
    {"byte the charset has no character for", "=?UTF-8?Q?Caf=E9?=", "Caf\uFFFD"},
    {"single-byte charset", "=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?=", "Привет"},
    {"stateful charset, its shifts split across two words",
     "=?ISO-2022-JP?B?GyRCJUYl?= =?ISO-2022-JP?B?OSVIGyhC?=", "テスト"},
    {"language after the charset", "=?UTF-8*de?Q?Gr=C3=BC=C3=9Fe?=", "Grüße"},
    {"ISO-8859-1 labels read as Windows-1252",
     "=?iso-8859-1?Q?=93Hi=94?= =?LATIN1?Q?_=80?=", "“Hi” €"},
    {"Base64 without its padding", "=?UTF-8?B?SGVsbG8gV29ybGQ?=", "Hello World"},
    {"Base64 one short of its padding", "=?UTF-8?B?SGVsbG8gV29ybA=?=", "Hello Worl"},
    {"blanks inside a Q word", "=?UTF-8?Q?caf=C3=A9 au lait?= ok", "café au lait ok"},
    {"blanks inside a Base64 word", "=?UTF-8?B?SGVs bG8=?=", "Hello"},
    {"a word with a blank never swallows the next",
     "=?UTF-8?Q?a b =?UTF-8?Q?c?=", "=?UTF-8?Q?a b c"},
    {"ISO-2022-JP with NEC characters",
     "=?ISO-2022-JP?B?GyRCLSEycTVEJE8taiVGJTklSCRHGyhC?=", "①会議は㈱テストで"},
    {"Shift_JIS as Windows writes it", "=?Shift_JIS?B?h0CHiu7gi7Q=?=", "①㈱髙橋"},
    {"GB2312 label read as GBK", "=?gb2312?Q?=D6=EC=E9F=BB=F9?=", "朱镕基"},
    {"KS C 5601 label read as windows-949", "=?ks_c_5601-1987?Q?=8Cc?=", "똠"},
    {"the Latin-1 labels of the standard",
     "=?l1?Q?=80?= =?cp819?Q?=93?= =?us-ascii?Q?=94?=", "€“”"},
    {"unknown charset shown as written", "a =?x-no-such-charset?Q?abc=E9?= b",
     "a =?x-no-such-charset?Q?abc=E9?= b"},
    {"empty charset shown as written", "=??Q?abc?=", "=??Q?abc?="},
    // iconv would read "//TRANSLIT" and the like as orders of its own.
    {"charset with a '/' shown as written", "=?UTF-8//IGNORE?Q?abc?=", "=?UTF-8//IGNORE?Q?abc?="},
    {"unknown encoding shown as written", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
    {"damaged Base64 shown as written", "=?UTF-8?B?###?=", "=?UTF-8?B?###?="},
    {"unfinished word shown as written", "=?UTF-8?Q?abc", "=?UTF-8?Q?abc"},
    {"good words beside a damaged one",
     "=?UTF-8?Q?ok?= =?UTF-8?B?#?= =?UTF-8?Q?fine?=", "ok =?UTF-8?B?#?= fine"},
    {"raw UTF-8",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xF0\x9F\x93\xAC",
     "Grüße 📬"},
    {"raw Latin-1", "Caf\xE9 cr\xE8me", "Café crème"},
    {"raw Latin-1 beside a word", "Caf\xE9 =?UTF-8?Q?=C3=A9?=", "Café é"},
    // Windows-1252 gives 0x80 to 0x9F the punctuation senders meant; its
    // unused bytes are all that stays unreadable.
    {"raw 8-bit read as Windows-1252", "\x93quoted\x94 \x80 \xA9 \x81", "“quoted” € © \uFFFD"},
    {"control characters from a word", "=?UTF-8?Q?a=01b=7Fc=C2=85d?=", "a?b?c?d"},
    {"line breaks and NUL from a word", "=?UTF-8?Q?a=0D=0Ab=00c=E2=80=A8d?=", "a??b?c?d"},
    {"control characters in raw text", "a\tb\x1B[31mc"s + '\0' + "d", "a?b?[31mc?d"},
    {"plain ASCII unchanged", "Quarterly figures, second draft", "Quarterly figures, second draft"},
    {"empty", "", ""},
};

TEST(DecodeUnstructuredText, ShowsEachSubjectAsWritten) {
    for (const auto& [what, raw, shown] : kSubjectCases) {
        EXPECT_EQ(decodeUnstructuredText(raw), shown) << what;
    }
}

// Words are decoded in display names, quoted strings and comments, but not in an address, with or
// without brackets. A quoted string is part of an address when an '@' follows it, as in
// "\"=?UTF-8?Q?a?=\"@example.org". A '<' within quotes or a comment opens no address. Structure is
// read from the raw value, so a comma that comes out of a decoded word, as in "Doe, Jürgen", does
// not split the list.
const DecodingCase kSenderCases[] = {
    {"encoded display name", "=?UTF-8?B?w4RubmU=?= <anne@example.org>", "Änne <anne@example.org>"},
    {"display name of two words",
     "=?ISO-8859-1?Q?Jos=E9?= =?ISO-8859-1?Q?_Mar=EDa?= <jm@example.org>",
     "José María <jm@example.org>"},
    {"encoded word inside the address left alone", "Ann <=?UTF-8?Q?ann?=@example.org>",
     "Ann <=?UTF-8?Q?ann?=@example.org>"},
    {"bare address left alone", "=?UTF-8?Q?ann?=@example.org", "=?UTF-8?Q?ann?=@example.org"},
    {"quoted string kept, words in and beside it decoded",
     "\"=?UTF-8?Q?not?=\" =?UTF-8?Q?J=C3=B6rg?= <j@example.org>", "\"not\" Jörg <j@example.org>"},
    {"quoted string with an escaped quote and a '<'",
     "\"A \\\"<b>\\\" =?UTF-8?Q?x?=\" <a@example.org>", "\"A \\\"<b>\\\" x\" <a@example.org>"},
    {"quoted display name of one Base64 word", "\"=?UTF-8?B?5byg5LiJ?=\" <zhangsan@example.cn>",
     "\"张三\" <zhangsan@example.cn>"},
    {"quoted local part of a bare address left alone", "\"=?UTF-8?Q?a?=\"@example.org",
     "\"=?UTF-8?Q?a?=\"@example.org"},
    {"quoted local part inside the brackets left alone",
     "=?UTF-8?Q?Ann?= <\"=?UTF-8?Q?a?=\"@example.org>", "Ann <\"=?UTF-8?Q?a?=\"@example.org>"},
    {"each address of a list",
     "=?UTF-8?Q?=C3=85sa?= <a@example.org>, \"B, C\" <b@example.org>, "
     "=?UTF-8?Q?D=C3=BC?= <d@example.org>",
     "Åsa <a@example.org>, \"B, C\" <b@example.org>, Dü <d@example.org>"},
    {"raw Latin-1 display name", "J\xF6rg <j@example.org>", "Jörg <j@example.org>"},
    {"raw UTF-8 address", "J\xC3\xB6rg <j\xC3\xB6rg@example.org>", "Jörg <jörg@example.org>"},
    {"unknown charset in the name", "=?x-none?Q?a?= <a@example.org>",
     "=?x-none?Q?a?= <a@example.org>"},
    {"display name decoded to a comma", "=?UTF-8?Q?Doe=2C_J=C3=BCrgen?= <j@example.org>",
     "Doe, Jürgen <j@example.org>"},
    {"quoted display name in raw UTF-8", "\"M\xC3\xBCller, Hans\" <h@example.org>",
     "\"Müller, Hans\" <h@example.org>"},
    {"comment after a bare address decoded", "j@example.org (=?UTF-8?Q?J=C3=B6rg?= (home))",
     "j@example.org (Jörg (home))"},
    {"'<' in a comment is no address", "=?UTF-8?Q?J=C3=B6rg?= (<old>) <j@example.org>",
     "Jörg (<old>) <j@example.org>"},
    {"control characters",
     "A\x01"
     "B <a@example.org\x7F>",
     "A?B <a@example.org?>"},
};

TEST(DecodeAddressText, ShowsTheDisplayNameDecodedAndTheAddressAsSent) {
    for (const auto& [what, raw, shown] : kSenderCases) {
        EXPECT_EQ(decodeAddressText(raw), shown) << what;
    }
}

// Values of one piece repeated, shaped to make a careless scan go back over
// the rest of the value for every "=?" in it.
struct HardValues {
    // joined splits a character over each pair of words, and twoCharsets changes charset at every
    // word. damaged and unknown hold complete words that cannot be decoded, neverClosed has
    // openings without any "?=", and blankInside has a single "?=" at its very end.
    std::string joined, twoCharsets, damaged, unknown, neverClosed, blankInside;
    std::string senders, comments;
};

// Adds whole pieces while they fit, so a value ends up slightly short of the limit: 606 pieces of
// 33 bytes make 19998 of 20000. The "?=" added to blankInside comes on top of that.
HardValues hardValues(std::size_t bytes) {
    const auto repeated = [bytes](std::string_view piece) {
        std::string text;
        while (text.size() + piece.size() <= bytes) text += piece;
        return text;
    };
    // The initializers are matched to the members by position, so their order has to follow the
    // declaration in HardValues.
    return {repeated("=?UTF-8?Q?=C3?= =?UTF-8?B?qQ==?= "),
            repeated("=?UTF-8?Q?=C3=A9?= =?koi8-r?Q?=F0?= "),
            repeated("=?UTF-8?B?#?="),
            repeated("=?x-none?Q?a?= "),
            repeated("=?a?Q?x"),
            repeated("=?UTF-8?Q?a b") + "?=",
            repeated("\"q\" =?UTF-8?Q?a?= (c) <b@c>, "),
            repeated("(=?UTF-8?Q?a?=")};
}

struct ShownValues {
    // Named after the raw values they come from, so that each result can be compared with its own
    // input.
    std::string joined, twoCharsets, damaged, unknown, neverClosed, blankInside;
    std::string senders, comments;
};

// senders and comments go through decodeAddressText because their quotes, brackets and parentheses
// mean something there; the other six are decoded as plain header text.
ShownValues decodeAll(const HardValues& raw) {
    return {decodeUnstructuredText(raw.joined),      decodeUnstructuredText(raw.twoCharsets),
            decodeUnstructuredText(raw.damaged),     decodeUnstructuredText(raw.unknown),
            decodeUnstructuredText(raw.neverClosed), decodeUnstructuredText(raw.blankInside),
            decodeAddressText(raw.senders),          decodeAddressText(raw.comments)};
}

// The fastest of a few runs of decoding `raw` `times` times over.
std::chrono::steady_clock::duration fastestDecoding(const HardValues& raw, int times) {
    constexpr int kRuns = 3;
    // Other load on the machine can only lengthen a run, so the shortest is the closest to the
    // real cost. Starting from the maximum lets the first run replace it.
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < kRuns; ++run) {
        // A steady clock is not moved by changes to the system time.
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < times; ++i) decodeAll(raw);
        fastest = std::min(fastest, std::chrono::steady_clock::now() - started);
    }
    return fastest;
}

TEST(DisplayDecoding, AHeaderOfTwentyThousandBytesOfWordsDecodesInLinearTime) {
    const HardValues raw = hardValues(20000);
    const ShownValues shown = decodeAll(raw);
    // Whole values are compared with == so that a failure does not print them.
    const auto times = [](std::size_t count, std::string_view piece) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += piece;
        return text;
    };
    // Each 33-byte piece gives one "é": 0xC3 from the Q word, 0xA9 from the Base64 word. The
    // blanks between words vanish, and just the one after the last word remains.
    EXPECT_TRUE(shown.joined == times(raw.joined.size() / 33, "é") + " ");
    // A piece of 36 bytes gives "é" from UTF-8 and "П" from KOI8-R. The change of charset forces a
    // conversion at each word but keeps no blank.
    EXPECT_TRUE(shown.twoCharsets == times(raw.twoCharsets.size() / 36, "éП") + " ");
    EXPECT_TRUE(shown.damaged == raw.damaged);
    EXPECT_TRUE(shown.unknown == raw.unknown);
    EXPECT_TRUE(shown.neverClosed == raw.neverClosed);
    // Only the last piece closes; the others each hold the next one's "=?".
    const std::string lastPiece = "=?UTF-8?Q?a b?=";
    // All but the last 15 bytes come back as written, and those 15 become "a b".
    EXPECT_TRUE(shown.blankInside ==
                raw.blankInside.substr(0, raw.blankInside.size() - lastPiece.size()) + "a b");
    EXPECT_TRUE(isValidUtf8(shown.senders));
    // Each 14-byte piece opens a comment that is never closed, so the nesting deepens to the end
    // of the value. The words inside are decoded all the same, which leaves "(a" per piece.
    EXPECT_TRUE(shown.comments == times(raw.comments.size() / 14, "(a"));

    // Ten values of a tenth of the length take as long as one whole value
    // when the work is linear, and ten times less when it is quadratic.
    const auto whole = fastestDecoding(raw, 1);
    const auto tenths = fastestDecoding(hardValues(2000), 10);
    // The factor 4 lies between the ratio of about 1 for linear work and 10 for quadratic work,
    // which leaves room for noise in the measurement on either side.
    EXPECT_LT(whole, tenths * 4);
    // Far above the few milliseconds it takes, under sanitizers too.
    EXPECT_LT(whole, std::chrono::milliseconds(500));
}

}  // namespace

}  // namespace postvane
