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
    const char* what;
    std::string raw;
    std::string shown;
};

const DecodingCase kSubjectCases[] = {
    {"Base64 word", "=?UTF-8?B?w4RyZ2VyIMO8YmVyIGRlbiBaw6Ruaw==?=", "Ärger über den Zänk"},
    {"Q word with blanks as underscores", "=?iso-8859-1?Q?Caf=E9_au_lait?=", "Café au lait"},
    {"lower-case encodings", "=?utf-8?b?w6k=?= =?ISO-8859-1?q?=E9?=", "éé"},
    {"adjacent words joined over the blank", "=?UTF-8?Q?Hello?= =?UTF-8?Q?_world?=", "Hello world"},
    {"adjacent words without a blank", "=?UTF-8?Q?ab?==?UTF-8?Q?cd?=", "abcd"},
    {"blank kept between a word and plain text", "Re: =?UTF-8?Q?caf=C3=A9?= time", "Re: café time"},
    {"character split across two words", "=?UTF-8?Q?=C3?= =?UTF-8?Q?=A9t=C3=A9?=", "été"},
    {"unknown charset shown as written", "a =?x-no-such-charset?Q?abc=E9?= b",
     "a =?x-no-such-charset?Q?abc=E9?= b"},
    {"damaged Base64 shown as written", "=?UTF-8?B?###?=", "=?UTF-8?B?###?="},
    {"unfinished word shown as written", "=?UTF-8?Q?abc", "=?UTF-8?Q?abc"},
    {"good words beside a damaged one",
     "=?UTF-8?Q?ok?= =?UTF-8?B?#?= =?UTF-8?Q?fine?=", "ok =?UTF-8?B?#?= fine"},
    {"raw UTF-8",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xF0\x9F\x93\xAC",
     "Grüße 📬"},
    {"raw Latin-1", "Caf\xE9 cr\xE8me", "Café crème"},
    // Latin-1 reads every byte, so its C1 controls show as any control does.
    {"raw 8-bit read as Latin-1 first", "\x93quoted\x94 \xA9", "?quoted? ©"},
    {"control characters from a word", "=?UTF-8?Q?a=01b=7Fc=C2=85d?=", "a?b?c?d"},
    {"control characters in raw text", "a\tb\x1B[31mc"s + '\0' + "d", "a?b?[31mc?d"},
    {"plain ASCII unchanged", "Quarterly figures, second draft", "Quarterly figures, second draft"},
    {"empty", "", ""},
};

TEST(DecodeUnstructuredText, ShowsEachSubjectAsWritten) {
    for (const auto& [what, raw, shown] : kSubjectCases) {
        EXPECT_EQ(decodeUnstructuredText(raw), shown) << what;
    }
}

const DecodingCase kSenderCases[] = {
    {"encoded display name", "=?UTF-8?B?w4RubmU=?= <anne@example.org>", "Änne <anne@example.org>"},
    {"display name of two words",
     "=?ISO-8859-1?Q?Jos=E9?= =?ISO-8859-1?Q?_Mar=EDa?= <jm@example.org>",
     "José María <jm@example.org>"},
    {"encoded word inside the address left alone", "Ann <=?UTF-8?Q?ann?=@example.org>",
     "Ann <=?UTF-8?Q?ann?=@example.org>"},
    {"bare address left alone", "=?UTF-8?Q?ann?=@example.org", "=?UTF-8?Q?ann?=@example.org"},
    {"quoted string kept, word beside it decoded",
     "\"=?UTF-8?Q?not?=\" =?UTF-8?Q?J=C3=B6rg?= <j@example.org>",
     "\"=?UTF-8?Q?not?=\" Jörg <j@example.org>"},
    {"quoted string with an escaped quote and a '<'",
     "\"A \\\"<b>\\\" =?UTF-8?Q?x?=\" <a@example.org>",
     "\"A \\\"<b>\\\" =?UTF-8?Q?x?=\" <a@example.org>"},
    {"each address of a list",
     "=?UTF-8?Q?=C3=85sa?= <a@example.org>, \"B, C\" <b@example.org>, "
     "=?UTF-8?Q?D=C3=BC?= <d@example.org>",
     "Åsa <a@example.org>, \"B, C\" <b@example.org>, Dü <d@example.org>"},
    {"raw Latin-1 display name", "J\xF6rg <j@example.org>", "Jörg <j@example.org>"},
    {"raw UTF-8 address", "J\xC3\xB6rg <j\xC3\xB6rg@example.org>", "Jörg <jörg@example.org>"},
    {"unknown charset in the name", "=?x-none?Q?a?= <a@example.org>",
     "=?x-none?Q?a?= <a@example.org>"},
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

TEST(DisplayDecoding, AHeaderOfTwentyThousandBytesOfWordsDecodesInBoundedTime) {
    constexpr std::size_t kHeaderBytes = 20000;
    const std::string word = "=?UTF-8?Q?=C3=A9?= ";
    std::string raw;
    while (raw.size() + word.size() <= kHeaderBytes) raw += word;
    const std::size_t words = raw.size() / word.size();
    raw.pop_back();  // no blank after the last word
    const std::string shortWord = "=?UTF-8?B?#?=";
    const std::string names = "\"q\" =?UTF-8?Q?a?= <b@c>, ";

    const auto started = std::chrono::steady_clock::now();
    const std::string subject = decodeUnstructuredText(raw);
    std::string damaged;
    while (damaged.size() < kHeaderBytes) damaged += shortWord;
    const std::string damagedShown = decodeUnstructuredText(damaged);
    std::string senders;
    while (senders.size() < kHeaderBytes) senders += names;
    const std::string sendersShown = decodeAddressText(senders);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    std::string expected;
    for (std::size_t i = 0; i < words; ++i) expected += "é";
    EXPECT_EQ(subject, expected);
    EXPECT_EQ(damagedShown, damaged);
    EXPECT_TRUE(isValidUtf8(sendersShown));
    // Far above the few milliseconds this takes; quadratic work would not fit.
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

}  // namespace

}  // namespace postvane
