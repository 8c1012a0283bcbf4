/*
 * Tests a bounded list that owns its items, its sorted string form, and how lists are stored in a
 * record file. Items go in as unique_ptr: an accepted item belongs to the list, a refused one
 * stays with the caller and the call reports it by its return value. Capacity grows in fixed steps
 * up to kMaxListItems. In a file, a list is a 16-bit count, low byte first, followed by the items
 * in list order, each handled by the list's own write and read functions.
 */
#include "core/settings/item_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace postvane {
namespace {

std::vector<std::string> texts(const StringList& list) {
    std::vector<std::string> out;
    for (const std::string& text : list) out.push_back(text);
    return out;
}

std::unique_ptr<std::string> text(std::string_view value) {
    return std::make_unique<std::string>(value);
}

// Items are stored as 16-bit values, so an int outside -32768 to 32767 would not survive being
// written and read back.
ItemList<int> intList(int capacity, int step) {
    return ItemList<int>(
        capacity, step,
        [](RecordFile& file, const int& v) { file.writeInt16(static_cast<std::int16_t>(v)); },
        [](RecordFile& file) { return std::make_unique<int>(file.readInt16()); });
}

TEST(ItemList, GrowsByItsStepWhenTheLastSpareSlotWouldBeUsed) {
    ItemList<int> list = intList(20, 5);
    struct Step {
        int itemsInserted;
        int capacity;
    };
    // The list keeps one slot free. With capacity 20 and step 5, 19 items still fit, but the 20th
    // would take the last slot, so the capacity becomes 25; the 25th item raises it to 30 in the
    // same way.
    const Step steps[] = {{19, 20}, {20, 25}, {24, 25}, {25, 30}};
    // Carries on from step to step, since all steps fill the same list.
    int inserted = 0;
    for (auto [items, capacity] : steps) {
        while (inserted < items) list.append(std::make_unique<int>(inserted++));
        EXPECT_EQ(list.capacity(), capacity) << items << " items";
    }
}

TEST(ItemList, InsertAtRefusesOutsideIndexesAndLeavesTheItemWithTheCaller) {
    ItemList<int> list = intList(2, 1);
    EXPECT_EQ(list.insertAt(0, std::make_unique<int>(2)), 0);
    EXPECT_EQ(list.insertAt(0, std::make_unique<int>(1)), 0);
    EXPECT_EQ(list.insertAt(2, std::make_unique<int>(3)), 2);  // index = count appends
    // std::move only offers the pointer; it is emptied when the list really takes it. That is why
    // the same pointer can be offered twice and still hold 9 afterwards.
    auto refused = std::make_unique<int>(9);
    EXPECT_EQ(list.insertAt(4, std::move(refused)), -1);   // count + 1
    EXPECT_EQ(list.insertAt(-1, std::move(refused)), -1);  // NOLINT(bugprone-use-after-move)
    // A refused insert leaves the item with the caller.
    ASSERT_NE(refused, nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(*refused, 9);       // NOLINT(bugprone-use-after-move)
    ASSERT_EQ(list.itemCount(), 3);
    EXPECT_EQ(*list.itemAt(0), 1);
    EXPECT_EQ(*list.itemAt(1), 2);
    EXPECT_EQ(*list.itemAt(2), 3);
    EXPECT_EQ(list.itemAt(3), nullptr);
}

TEST(ItemList, HoldsAtMost16380ItemsAndRefusesTheNext) {
    // Growing by 5000 gives 10, 5010, 10010 and 15010; the next step would be 20010 and is cut to
    // kMaxListItems. At that limit the list may fill its last slot.
    ItemList<int> list = intList(10, 5000);
    for (int i = 0; i < kMaxListItems; ++i) ASSERT_EQ(list.append(std::make_unique<int>(i)), i);
    EXPECT_EQ(list.capacity(), kMaxListItems);
    auto extra = std::make_unique<int>(-1);
    EXPECT_EQ(list.append(std::move(extra)), -1);
    EXPECT_EQ(list.insertAt(0, std::move(extra)), -1);
    EXPECT_NE(extra, nullptr);
    EXPECT_EQ(list.itemCount(), kMaxListItems);
    EXPECT_EQ(*list.itemAt(0), 0);
}

TEST(ItemList, RemoveAtHandsTheItemBackAndReplaceAtReleasesTheOld) {
    ItemList<std::string> list(4, 2);
    for (auto name : {"a", "b", "c"}) list.append(text(name));
    std::unique_ptr<std::string> removed = list.removeAt(1);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(*removed, "b");
    EXPECT_EQ(list.itemCount(), 2);
    EXPECT_EQ(*list.itemAt(1), "c");
    // Two items are left, so index 2 is one past the end and gives null.
    EXPECT_EQ(list.removeAt(2), nullptr);
    EXPECT_EQ(list.removeAt(-1), nullptr);

    // The use count shows when the list destroys an item: the copy held by the list makes it 2,
    // and it falls back to 1 once that copy is gone.
    auto weak = std::make_shared<int>(0);
    ItemList<std::shared_ptr<int>> owners(2, 1);
    owners.append(std::make_unique<std::shared_ptr<int>>(weak));
    EXPECT_EQ(weak.use_count(), 2);
    EXPECT_EQ(owners.replaceAt(0, std::make_unique<std::shared_ptr<int>>()), 1);
    EXPECT_EQ(weak.use_count(), 1);  // the old item was released
    auto kept = std::make_unique<std::shared_ptr<int>>(weak);
    // An index equal to the count is refused here, while insertAt accepts it and appends. The 0
    // means that nothing was replaced and the new item stays with the caller.
    EXPECT_EQ(owners.replaceAt(1, std::move(kept)), 0);
    EXPECT_NE(kept, nullptr);

    list.clearList();
    EXPECT_EQ(list.itemCount(), 0);
    EXPECT_EQ(list.capacity(), 4);
}

TEST(SortedItemList, FindAndAddSortedUseTheFirstPositionNotBelowTheKey) {
    StringList list = createStringList(10, 5, /*allowDuplicates=*/true);
    for (auto name : {"c", "b", "a", "b"}) list.addSorted(text(name));
    ASSERT_EQ(texts(list), (std::vector<std::string>{"a", "b", "b", "c"}));
    EXPECT_EQ(list.find("b"), 1);
    // The search for "bb" ends at position 3, where "c" stands. The item there has to equal the
    // key, so the result is -1 and not the position.
    EXPECT_EQ(list.find("bb"), -1);
    EXPECT_EQ(list.find("a"), 0);
    EXPECT_EQ(list.find("c"), 3);
    EXPECT_EQ(list.find("B"), -1);  // case counts
    EXPECT_EQ(list.addSorted(text("bb")), 3);
    // The list is now a, b, b, bb, c. The first position not below "b" is 1, so among equal items
    // the newest comes first.
    EXPECT_EQ(list.addSorted(text("b")), 1);  // before the equal items
}

TEST(SortedItemList, RefusedDuplicateLeavesListAndItemAlone) {
    StringList list = createStringList(10, 5, /*allowDuplicates=*/false);
    list.addSorted(text("example.com"));
    // Differs only in case, so it is no duplicate. It sorts first because "E" (0x45) is below "e"
    // (0x65).
    list.addSorted(text("Example.com"));
    auto again = text("example.com");
    EXPECT_EQ(list.addSorted(std::move(again)), -1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Example.com", "example.com"}));
}

TEST(StringList, ComparesBytesAsUnsignedValues) {
    struct Case {
        std::string_view a, b;
        int result;
    };
    // Were char compared as signed, 0xe9 would be -23 and sort before "a". A text that is the
    // beginning of another sorts before it, and the result is exactly -1, 0 or 1.
    const Case cases[] = {
        {"a", "b", -1}, {"b", "a", 1},  {"ab", "abc", -1}, {"abc", "ab", 1},    {"", "", 0},
        {"", "a", -1},  {"Z", "a", -1}, {"a", "\xe9", -1}, {"\xff", "\x7f", 1}, {"same", "same", 0},
    };
    for (auto [a, b, result] : cases) EXPECT_EQ(compareTexts(a, b), result) << a << " vs " << b;
}

TEST(ItemList, WriteAllThenReadAllKeepsTheOrder) {
    test::TempDir dir;
    const std::string path = dir.file("list");
    StringList out = createStringList(10, 5, false);
    for (auto name : {"b.org", "a.com", "c.net"}) out.addSorted(text(name));
    auto writer = RecordFile::openForWriting(path);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(out.writeAll(*writer), 3);
    // Closed before the bytes are checked, so that nothing is still waiting in a buffer.
    ASSERT_TRUE(writer->close());
    // Two bytes of count and three times two bytes of length plus five of text make 23. The size
    // is passed because the data contains zero bytes. The literal is split after each \x00 because
    // a following "a", "b" or "c" would be read as another hex digit.
    EXPECT_EQ(test::readFileBytes(path), std::string("\x03\x00\x05\x00"
                                                     "a.com\x05\x00"
                                                     "b.org\x05\x00"
                                                     "c.net",
                                                     23));

    StringList in = createStringList(10, 5, false);
    auto reader = RecordFile::openForReading(path);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(in.readAll(*reader), 3);
    EXPECT_EQ(texts(in), texts(out));
}

TEST(ItemList, ReadAllStopsAtTheStoredCountOrTheEndOfTheFile) {
    // announced is what readAll returns: the stored count, with a negative one taken as 0. It can
    // exceed the number of items read, as with 32767 announced and two present, so itemCount is
    // the figure to rely on.
    struct Case {
        std::string bytes;
        int announced;
        std::vector<int> items;
    };
    const Case cases[] = {
        {std::string("\x00\x00\x07\x00", 4), 0, {}},
        {std::string("\xff\xff\x07\x00", 4), 0, {}},                  // negative count
        {std::string("\x01\x00\x07\x00\x08\x00", 6), 1, {7}},         // stops at the count
        {std::string("\xff\x7f\x07\x00\x08\x00", 6), 32767, {7, 8}},  // stops at the end
        {std::string("\x02\x00\x07", 3), 2, {0}},                     // a cut item reads as 0
        {std::string(), 0, {}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("list");
        test::writeFileBytes(path, c.bytes);
        ItemList<int> list = intList(10, 5);
        auto reader = RecordFile::openForReading(path);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(list.readAll(*reader), c.announced);
        std::vector<int> items(list.begin(), list.end());
        EXPECT_EQ(items, c.items) << c.announced;
    }
}

}  // namespace
}  // namespace postvane
