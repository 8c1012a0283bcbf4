#include "core/settings/text_cipher.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

using namespace std::string_literals;

std::string ciphered(std::string data, std::string_view key) {
    applyTextCipher(data, key);
    return data;
}

// Key streams worked out by hand (zero data bytes show the stream itself):
//  "AB":  W = 41 42. t0 = 41, W0 = 83; t1 = 83 ^ 42 = C1, W1 = 42 + 83 = C5;
//         t2 = 83, W0 = 83 + C5 = 48; t3 = 48 ^ C5 = 8D, W1 = C5 + 48 = 0D;
//         t4 = 48, W0 = 55; t5 = 55 ^ 0D = 58.
//  90 10 07: t0 = 90, W0 = A0; t1 = A0 ^ 10 = B0, W1 = 17; t2 = (A0*2 mod 256) ^ 07
//         = 47, W2 = 07 + A0 = A7; t3 = A0, W0 = B7; t4 = B7 ^ 17 = A0, W1 = BE;
//         t5 = (B7*2 mod 256) ^ A7 = 6E ^ A7 = C9.
//  03:    the working byte doubles and is t itself: 03 06 0C 18 30 60 C0 80 00.
TEST(TextCipher, MatchesHandWorkedKeyStreams) {
    struct Case {
        std::string key, data, expected;
    };
    const Case cases[] = {
        {"AB", std::string(6, '\0'), "\x41\xC1\x83\x8D\x48\x58"s},
        {"AB", "secret", "\x32\xA4\xE0\xFF\x2D\x2C"s},
        {"\x90\x10\x07", std::string(6, '\0'), "\x90\xB0\x47\xA0\xA0\xC9"s},
        {"\x03", std::string(9, '\0'), "\x03\x06\x0C\x18\x30\x60\xC0\x80\x00"s},
        {"AB", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ciphered(c.data, c.key), c.expected) << c.key;
}

TEST(TextCipher, TwiceRestoresAndEveryCallStartsFromTheKey) {
    const std::string key = "Kp7-rW2x!Lm9#Vq4Zt";
    std::string all(600, '\0');
    for (int i = 0; i < 600; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    const std::string once = ciphered(all, key);
    EXPECT_NE(once, all);
    EXPECT_EQ(ciphered(all, key), once);
    EXPECT_EQ(ciphered(once, key), all);
    EXPECT_EQ(ciphered(all.substr(0, 10), key), once.substr(0, 10));
}

TEST(TextCipher, KeyBytesPast120AreIgnored) {
    const std::string base(120, 'q');
    const std::string data(300, 'p');  // long enough to reach every key byte
    EXPECT_EQ(ciphered(data, base + "X"), ciphered(data, base + "Y"));
    EXPECT_NE(ciphered(data, base.substr(0, 119) + "X"), ciphered(data, base.substr(0, 119) + "Y"));
}

}  // namespace
}  // namespace postvane
