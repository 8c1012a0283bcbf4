/*
 * Builds CheckNews values by hand and compares the summary and body that notificationText makes of
 * them. The tests settle when there is no text at all, how counts are worded, which messages are
 * named, where the junk lines go, and what becomes of characters that could break the layout. The
 * second argument chooses between plain text and markup.
 */
#include "core/desktop/notification_text.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

CheckNews newsOf(int count) {
    CheckNews news;
    for (int index = 1; index <= count; ++index) {
        // The numbers make the order visible: the body must name the messages in the order they
        // were added.
        const std::string number = std::to_string(index);
        news.newKept.push_back({"Sender " + number, "Subject " + number});
    }
    return news;
}

TEST(NotificationText, NothingNewKeptGivesNoNotificationEvenWithJunk) {
    CheckNews news;
    // Junk alone is no reason to notify: without a newly kept message the result is empty,
    // whatever these counts say.
    news.junkSwept = 4;
    news.junkMarked = 2;
    EXPECT_FALSE(notificationText(news, false).has_value());
}

struct CountCase {
    int count;
    const char* account;
    const char* summary;
    const char* body;
};
const CountCase kCountCases[] = {
    {1, "", "1 new message", "Sender 1: Subject 1"},
    {2, "", "2 new messages", "Sender 1: Subject 1\nSender 2: Subject 2"},
    {3, "Home", "3 new messages for Home",
     "Sender 1: Subject 1\nSender 2: Subject 2\nSender 3: Subject 3"},
    // Only the first three are named; the rest are counted.
    {5, "", "5 new messages",
     "Sender 1: Subject 1\nSender 2: Subject 2\nSender 3: Subject 3\nand 2 more"},
    {1, "Work", "1 new message for Work", "Sender 1: Subject 1"},
};

TEST(NotificationText, CountsNamesTheFirstThreeAndTheAccountWhenGiven) {
    for (const CountCase& entry : kCountCases) {
        CheckNews news = newsOf(entry.count);
        news.account = entry.account;
        const std::optional<NotificationText> text = notificationText(news, false);
        ASSERT_TRUE(text.has_value()) << entry.count;
        EXPECT_EQ(text->summary, entry.summary) << entry.count;
        EXPECT_EQ(text->body, entry.body) << entry.count;
    }
}

TEST(NotificationText, JunkCountsFollowTheMessages) {
    CheckNews news = newsOf(1);
    news.junkSwept = 3;
    news.junkMarked = 1;
    EXPECT_EQ(notificationText(news, false)->body,
              "Sender 1: Subject 1\nJunk deleted on the server: 3\nJunk marked for deletion: 1");
}

TEST(NotificationText, HeadersCannotAddLinesOrMarkup) {
    CheckNews news;
    // CR, LF, tab and DEL become one space each, which gives the two spaces before the bold tag
    // and the two at the end.
    news.newKept.push_back({"Ann <ann@example.com>", "a & b\r\n<b>bold</b>\t\x7f"});
    // Plain: the text as it is, control characters as spaces.
    EXPECT_EQ(notificationText(news, false)->body, "Ann <ann@example.com>: a & b  <b>bold</b>  ");
    // Markup: written as entities, so the service shows them as typed.
    EXPECT_EQ(notificationText(news, true)->body,
              "Ann &lt;ann@example.com&gt;: a &amp; b  &lt;b&gt;bold&lt;/b&gt;  ");
}

TEST(NotificationText, DecodedTextPassesUnchanged) {
    CheckNews news;
    // Bytes such as 0x97 and 0x9c are parts of UTF-8 characters here; taken one by one as control
    // codes they would be replaced and the text ruined.
    news.newKept.push_back({"J\xc3\xbcrgen", "\xe6\x97\xa5\xe6\x9c\xac"});
    EXPECT_EQ(notificationText(news, true)->body, "J\xc3\xbcrgen: \xe6\x97\xa5\xe6\x9c\xac");
}

}  // namespace
}  // namespace postvane
