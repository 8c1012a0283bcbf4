/*
 * Checks the parts of a POP3 APOP login: MD5 in hexadecimal, the timestamp cut from the server's
 * greeting, and the joining of timestamp and password. The last two tests sit at the length
 * limits, where the timestamp is shortened but the password is dropped whole.
 */
#include "core/mail/apop.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

TEST(Md5Hex, MatchesRfc1321AndTheRfc1939ApopExample) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(apopDigest("<1896.697170952@dbc.mtview.ca.us>", "tanstaaf"),
              "c4c9334bac560ecc979e58001b3e22fb");
}

TEST(ApopTimestamp, RunsFromTheFirstOpenAngleToTheNextCloseOrTheEnd) {
    struct Case {
        std::string_view greeting;
        // Empty only when the greeting has no '<'; a missing '>' still gives a timestamp.
        std::optional<std::string> timestamp;
    };
    const Case cases[] = {
        {"+OK ready <1896.697170952@dbc.mtview.ca.us>\r\n", "<1896.697170952@dbc.mtview.ca.us>"},
        {"+OK <a<b>c> x\r\n", "<a<b>"},
        {"+OK hello <1896.x\r\n", "<1896.x\r\n"},  // no '>': to the end of the greeting
        {"+OK no stamp here\r\n", std::nullopt},
        {"+OK stray > then <s>\r\n", "<s>"},
    };
    for (const Case& c : cases) EXPECT_EQ(apopTimestamp(c.greeting), c.timestamp) << c.greeting;
}

TEST(ApopTimestamp, TakesAtMost199Characters) {
    // With its brackets the stamp is 302 characters long, so the cut falls among the letters and
    // the '>' is lost.
    std::string greeting = "+OK <" + std::string(300, 'x') + ">\r\n";
    std::optional<std::string> timestamp = apopTimestamp(greeting);
    ASSERT_TRUE(timestamp);
    EXPECT_EQ(timestamp->size(), kMaxApopTimestamp);
    EXPECT_EQ(timestamp->front(), '<');
}

TEST(ApopDigestInput, DropsThePasswordFrom198CombinedCharactersOn) {
    std::string timestamp = "<" + std::string(98, 't') + ">";  // 100 characters
    // 100 + 97 makes 197 characters, which still fit; one more letter reaches 198.
    EXPECT_EQ(apopDigestInput(timestamp, std::string(97, 'p')), timestamp + std::string(97, 'p'));
    EXPECT_EQ(apopDigestInput(timestamp, std::string(98, 'p')), timestamp);
    EXPECT_EQ(apopDigestInput(timestamp, std::string(150, 'p')), timestamp);
}

}  // namespace
}  // namespace postvane
