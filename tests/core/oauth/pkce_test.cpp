/*
 * Checks the text encoding and the challenge against published vectors, then the freshly made
 * pairs and states. Random values have no expected text, so those are judged by their length, by
 * the challenge matching its verifier, and by two draws being different.
 */
#include "core/oauth/pkce.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace postvane {
namespace {

// RFC 7636 appendix B: the octets behind the verifier, the verifier, and
// its S256 challenge.
constexpr std::array<unsigned char, 32> kAppendixBOctets = {
    116, 24,  223, 180, 151, 153, 224, 37,  79, 250, 96, 125, 216, 173, 187, 186,
    22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
constexpr std::string_view kAppendixBVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
constexpr std::string_view kAppendixBChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

TEST(Pkce, AppendixBVectorGivesItsVerifierAndChallenge) {
    EXPECT_EQ(base64UrlText(kAppendixBOctets), kAppendixBVerifier);
    EXPECT_EQ(pkceChallenge(kAppendixBVerifier), kAppendixBChallenge);
}

TEST(Pkce, Base64UrlHasNoPaddingAndTheUrlAlphabet) {
    // The two bytes fb ff show both special characters: their bits split into 111110, 111111 and
    // 1111, which with two zero bits added are 62, 63 and 60, written "-", "_" and "8". Ordinary
    // base64 would give "+/8=".
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // RFC 4648's vectors for each remainder, and bytes that need "-" and "_".
    constexpr Case kCases[] = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"\xfb\xff", "-_8"},
        {"\xff\xff\xff", "____"},
    };
    for (const auto& [bytes, text] : kCases) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        // The length is passed along with the pointer, so the bytes are not read as text that ends
        // at a zero.
        EXPECT_EQ(base64UrlText({data, bytes.size()}), text) << text;
    }
}

TEST(Pkce, FreshPairsAndStatesAreLongEnoughAndNeverRepeat) {
    const std::optional<PkcePair> first = makePkcePair();
    const std::optional<PkcePair> second = makePkcePair();
    ASSERT_TRUE(first && second);
    // 32 bytes are 43 characters, the RFC's recommended length (43 to 128).
    EXPECT_EQ(first->verifier.size(), 43U);
    EXPECT_EQ(first->challenge, pkceChallenge(first->verifier));
    // With 32 random bytes behind a verifier, two equal ones point to a broken random source and
    // not to chance.
    EXPECT_NE(first->verifier, second->verifier);
    const std::optional<std::string> state = makeState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->size(), 43U);
    EXPECT_NE(state, makeState());
}

}  // namespace
}  // namespace postvane
