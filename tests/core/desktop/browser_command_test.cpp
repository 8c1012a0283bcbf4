#include "core/desktop/browser_command.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace postvane {
namespace {

struct CommandCase {
    std::string_view commandTemplate;
    std::string_view command;
};
constexpr CommandCase kCommandCases[] = {
    {"browser.exe %1", "browser.exe x"},
    {"browser.exe -h %1", "browser.exe x"},         // the address replaces -h, the rest is dropped
    {"browser.exe %L%1", "browser.exe x"},          // the pair %L is dropped
    {"browser.exe %", "browser.exe "},              // a lone % at the end is dropped
    {"\"C:\\b.exe\" \"%1\"", "\"C:\\b.exe\" \"x"},  // no closing quote: the rest is dropped
    {"browser.exe", "browser.exe"},                 // no placeholder: address not passed
    {"b %h tail", "b x"},
    {"xdg-open %1", "xdg-open x"},  // hyphens inside words are kept
    {"firefox-esr --new-window %1", "firefox-esr --new-window x"},
};

TEST(BuildBrowserCommand, FollowsThePlaceholderRules) {
    for (auto [commandTemplate, command] : kCommandCases) {
        EXPECT_EQ(BuildBrowserCommand(commandTemplate, "x"), command) << commandTemplate;
    }
}

using Arguments = std::vector<std::string>;

TEST(BrowserArguments, SplitsTheCommandWithoutLettingTheAddressAddArguments) {
    EXPECT_EQ(browserArguments("xdg-open %1", "http://a.example/"),
              (Arguments{"xdg-open", "http://a.example/"}));
    EXPECT_EQ(browserArguments("\"/opt/My Browser/b\" -nohome \"%1\"", "http://a.example/"),
              (Arguments{"/opt/My Browser/b", "-nohome", "http://a.example/"}));
    // Blanks, quotes and shell characters in the address stay in one argument.
    EXPECT_EQ(browserArguments("b %1", "http://x/ \"y\" ; rm -rf ~"),
              (Arguments{"b", "http://x/ \"y\" ; rm -rf ~"}));
    EXPECT_EQ(browserArguments("b --url=%1", "http://x/"), (Arguments{"b", "--url=http://x/"}));
    EXPECT_EQ(browserArguments("browser", "http://x/"), (Arguments{"browser"}));
    EXPECT_TRUE(browserArguments("", "http://x/").empty());
    // The address never becomes (part of) the program.
    EXPECT_TRUE(browserArguments("%1", "http://x/").empty());
    EXPECT_TRUE(browserArguments("/usr/bin/%1", "http://x/").empty());
}

TEST(BrowserCommandTemplate, ComesFromBrowserVariableWithAPlaceholder) {
    EXPECT_EQ(browserCommandTemplate(std::nullopt), "xdg-open %1");
    EXPECT_EQ(browserCommandTemplate("   "), "xdg-open %1");
    EXPECT_EQ(browserCommandTemplate("firefox"), "firefox %1");
    EXPECT_EQ(browserCommandTemplate("firefox %s"), "firefox %s %1");
    EXPECT_EQ(browserCommandTemplate("links -h"), "links -h");
    EXPECT_EQ(browserCommandTemplate("chromium %h"), "chromium %h");
    EXPECT_EQ(BuildBrowserCommand(browserCommandTemplate("firefox %s"), "x"), "firefox  x");
}

}  // namespace
}  // namespace postvane
