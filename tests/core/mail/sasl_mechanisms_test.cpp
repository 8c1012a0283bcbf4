/*
 * Checks the encoding layer of SASL sign-in: strict base64, the responses built for each
 * mechanism, and the status read from an OAuth error challenge. The base64 cases come first
 * because the later tests decode responses and encode challenges with the same functions.
 */
#include "core/mail/sasl_mechanisms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/mail/base64.h"

namespace postvane {
namespace {

using namespace std::string_literals;

// Both are std::string because the bytes may hold NULs; the s suffix in the table keeps them,
// where a plain literal would end at the first.
struct Base64Case {
    std::string bytes;
    std::string text;
};

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    const Base64Case cases[] = {
        {"", ""},
        {"\x01", "AQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"\0bob\0secret"s, "AGJvYgBzZWNyZXQ="},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
}

// Wrong lengths, misplaced padding, foreign characters and line ends are all refused, never
// skipped over.
TEST(Base64, RefusesWhatIsNotPaddedBase64) {
    for (const char* text :
         {"A", "AQ=", "AQ==AQ==", "A=Q=", " AQ=", "AQ\r\n", "AQ?=", "====", "YWJj YWJj"}) {
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
    }
}

TEST(SaslResponses, CarryTheUserAndTheSecretInEachMechanismsForm) {
    EXPECT_EQ(base64Decode(plainResponse("bob", "secret")), "\0bob\0secret"s);
    // The literal is split after \x01 because a hex escape would take the "a" of "auth" as another
    // digit.
    EXPECT_EQ(base64Decode(xoauth2Response("bob@example.com", "ya29.tok")),
              "user=bob@example.com\x01"
              "auth=Bearer ya29.tok\x01\x01"s);
    // The GS2 header escapes ',' and '=' in the name.
    EXPECT_EQ(base64Decode(oauthbearerResponse("b=ob,", "tok", "pop.example.com", 995)),
              "n,a=b=3Dob=2C,\x01host=pop.example.com\x01port=995\x01"
              "auth=Bearer tok\x01\x01"s);
    EXPECT_EQ(base64Decode(kOauthbearerDummyResponse), "\x01");
}

TEST(OAuthChallenge, StatusIsReadFromTheJsonOfTheChallenge) {
    struct Case {
        std::string json;
        std::optional<std::string> status;
    };
    // A number without quotes is read as text, while an empty or missing status gives no value.
    // The ESC stands outside the raw strings, which do not process escapes.
    const Case cases[] = {
        {R"({"status":"401","schemes":"bearer","scope":"mail"})", "401"},
        {R"({"schemes":"bearer", "status" : "invalid_token"})", "invalid_token"},
        {R"({"status": 400})", "400"},
        {R"({"status":"bad)"
         "\x1b"
         R"([2J"})",
         "bad[2J"},  // no terminal controls
        {R"({"scope":"mail"})", std::nullopt},
        {R"({"status":""})", std::nullopt},
        {R"("status")", std::nullopt},
    };
    for (const auto& [json, status] : cases) {
        EXPECT_EQ(oauthChallengeStatus(base64Encode(json)), status) << json;
    }
    EXPECT_EQ(oauthChallengeStatus("not base64!"), std::nullopt);
    const std::string longStatus(500, 'x');
    // A status of 500 characters is cut to the limit, not refused.
    EXPECT_EQ(oauthChallengeStatus(base64Encode(R"({"status":")" + longStatus + "\"}"))->size(),
              kMaxChallengeStatus);
}

}  // namespace
}  // namespace postvane
