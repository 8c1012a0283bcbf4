#include "core/text/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

TEST(MessageText, FormatsWithPrintfRules) {
    EXPECT_EQ(formatMessageTextF("%d messages are marked. Delete them?", 3),
              "3 messages are marked. Delete them?");
    // A "%" inside an argument is text, not a directive.
    EXPECT_EQ(formatMessageTextF("%s - %s", "100%d", "x"), "100%d - x");
}

TEST(MessageText, CutsALongTextToTheBufferWithoutOverflow) {
    const std::string huge(3 * kMessageBufferSize, 'x');
    const std::string text = formatMessageTextF("%s!", huge.c_str());
    EXPECT_EQ(text, std::string(kMessageBufferSize - 1, 'x'));
}

TEST(MessageText, NeverCutsAUtf8CharacterInTwo) {
    const std::string eAcute = "\xC3\xA9";
    const std::string fits(kMessageBufferSize - 3, 'x');       // é fills the last two bytes
    const std::string straddles(kMessageBufferSize - 2, 'x');  // é would need one more
    EXPECT_EQ(formatMessageTextF("%s%s", fits.c_str(), eAcute.c_str()), fits + eAcute);
    EXPECT_EQ(formatMessageTextF("%s%s", straddles.c_str(), eAcute.c_str()), straddles);
}

}  // namespace
}  // namespace postvane
