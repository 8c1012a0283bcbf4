/*
 * Feeds unflowedText format=flowed bodies, with deleteSpace on and off, and compares the joined
 * text, in which the CR LF line ends have become bare LFs.
 */
#include "core/headers/flowed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {

namespace {

struct FlowedCase {
    const char* what;
    std::string text;
    bool deleteSpace;
    std::string unflowed;
};

// A blank before the line end marks a soft break: "gesetzt " and "und" give "gesetztund" once
// deleteSpace drops it. ">> deeper " keeps both blank and break because the next line has another
// quote depth.
const FlowedCase kFlowedCases[] = {
    {"soft breaks joined, hard ones kept", "One long \r\nparagraph.\r\nNext line.\r\n", false,
     "One long paragraph.\nNext line.\n"},
    {"delsp=yes takes the blank of the break", "Zusammen\r\ngesetzt \r\nund fertig.\r\n", true,
     "Zusammen\ngesetztund fertig.\n"},
    {"the signature separator is never joined", "Bye \r\nnow\r\n-- \r\nAnna\r\n", false,
     "Bye now\n-- \nAnna\n"},
    {"quoted lines joined at their depth only",
     "> quoted \r\n> text\r\n>> deeper \r\nnot quoted\r\n", false,
     "> quoted text\n>> deeper \nnot quoted\n"},
    {"space-stuffing taken off", "  indented\r\n >From here\r\n", false, " indented\n>From here\n"},
    {"a soft last line ends the text", "cut here \r\n", false, "cut here \n"},
    {"empty", "", false, ""},
};

TEST(UnflowedText, JoinsTheLinesTheSendersMailerBroke) {
    for (const auto& [what, text, deleteSpace, unflowed] : kFlowedCases) {
        EXPECT_EQ(unflowedText(text, deleteSpace), unflowed) << what;
    }
}

}  // namespace
}  // namespace postvane
