#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings/record_file.h"

namespace postvane {

// Most items a list holds (its slot count never exceeds it either).
inline constexpr int kMaxListItems = 16380;

// A growable list of owned items. Slots grow by a fixed step, not by doubling;
// the list keeps at least one spare slot below kMaxListItems items. Items are
// released when the list lets go of them (clearList, replaceAt, destruction),
// except removeAt, which hands the item back to the caller.
template <typename Item>
class ItemList {
public:
    // Writes one item to a file; may be empty for lists that are never stored.
    using WriteItem = std::function<void(RecordFile&, const Item&)>;
    // Reads one item from a file and returns it newly made; null skips it.
    using ReadItem = std::function<std::unique_ptr<Item>(RecordFile&)>;

    // Reserves `initialCapacity` slots at once (at most kMaxListItems); the
    // list grows by `growthStep` slots (at least 1) whenever it needs room.
    ItemList(int initialCapacity, int growthStep, WriteItem write = {}, ReadItem read = {})
        : growthStep_(std::max(growthStep, 1)), write_(std::move(write)), read_(std::move(read)) {
        slots_.resize(static_cast<std::size_t>(std::clamp(initialCapacity, 0, kMaxListItems)));
    }

    int itemCount() const { return count_; }
    // Number of slots reserved.
    int capacity() const { return static_cast<int>(slots_.size()); }
    int growthStep() const { return growthStep_; }

    // The item at `index`, or null when the index lies outside 0..count-1.
    Item* itemAt(int index) const {
        return index >= 0 && index < count_ ? slots_[static_cast<std::size_t>(index)].get()
                                            : nullptr;
    }

    // Inserts `item` at `index`, moving the items from there up one slot, and
    // takes ownership. Returns the index, or -1 when index < 0, index > count
    // or the list is full; `item` is then left untouched with the caller.
    int insertAt(int index, std::unique_ptr<Item>&& item) {
        if (index < 0 || index > count_ || count_ >= kMaxListItems) return -1;
        if (count_ + 1 >= capacity()) resize(capacity() + growthStep_);
        auto at = slots_.begin() + index;
        std::move_backward(at, slots_.begin() + count_, slots_.begin() + count_ + 1);
        *at = std::move(item);
        ++count_;
        return index;
    }

    // insertAt with index = count.
    int append(std::unique_ptr<Item>&& item) { return insertAt(count_, std::move(item)); }

    // Takes the item at `index` out of the list and hands it to the caller;
    // the items above move down one slot. Null when the index is outside.
    std::unique_ptr<Item> removeAt(int index) {
        if (index < 0 || index >= count_) return nullptr;
        auto at = slots_.begin() + index;
        std::unique_ptr<Item> removed = std::move(*at);
        std::move(at + 1, slots_.begin() + count_, at);
        --count_;
        return removed;
    }

    // Releases the item at `index` and puts `item` in its slot. Returns 1, or
    // 0 when the index is outside (`item` then stays with the caller).
    int replaceAt(int index, std::unique_ptr<Item>&& item) {
        if (index < 0 || index >= count_) return 0;
        slots_[static_cast<std::size_t>(index)] = std::move(item);
        return 1;
    }

    // Releases every item in index order; the slots stay reserved.
    void clearList() {
        for (int i = 0; i < count_; ++i) slots_[static_cast<std::size_t>(i)].reset();
        count_ = 0;
    }

    // Writes the count as a 2-byte number, then every item through the write
    // callback in index order. Returns the number of items written.
    int writeAll(RecordFile& file) const {
        file.writeInt16(static_cast<std::int16_t>(count_));
        if (!write_) return 0;
        for (int i = 0; i < count_; ++i) write_(file, *slots_[static_cast<std::size_t>(i)]);
        return count_;
    }

    // Reads a 2-byte count n and appends up to n items through the read
    // callback. Reading stops at the end of the file, so a damaged count never
    // yields items the file does not hold. Returns the count announced (0 for
    // a count of 0 or less).
    int readAll(RecordFile& file) {
        const int announced = std::max<int>(file.readInt16(), 0);
        if (!read_) return announced;
        for (int i = 0; i < announced && !file.atEnd(); ++i) {
            if (auto item = read_(file)) append(std::move(item));
        }
        return announced;
    }

    // Iteration over the items, in index order, as references.
    template <typename Slot, typename Ref>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = std::remove_reference_t<Ref>*;
        using reference = Ref;
        Iterator() = default;
        explicit Iterator(Slot* slot) : slot_(slot) {}
        Ref operator*() const { return **slot_; }
        pointer operator->() const { return slot_->get(); }
        Iterator& operator++() {
            ++slot_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++slot_;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Slot* slot_ = nullptr;
    };
    using iterator = Iterator<std::unique_ptr<Item>, Item&>;
    using const_iterator = Iterator<const std::unique_ptr<Item>, const Item&>;

    iterator begin() { return iterator(slots_.data()); }
    iterator end() { return iterator(slots_.data() + count_); }
    const_iterator begin() const { return const_iterator(slots_.data()); }
    const_iterator end() const { return const_iterator(slots_.data() + count_); }

private:
    // Resizes the slots to `wanted`, never below count nor above kMaxListItems.
    void resize(int wanted) {
        const int size = std::min(std::max(wanted, count_), kMaxListItems);
        if (size != capacity()) slots_.resize(static_cast<std::size_t>(size));
    }

    std::vector<std::unique_ptr<Item>> slots_;
    int count_ = 0;
    int growthStep_;
    WriteItem write_;
    ReadItem read_;
};

// An ItemList kept in ascending key order, searched by binary search.
template <typename Item, typename Key = const Item&>
class SortedItemList {
public:
    using Compare = std::function<int(Key, Key)>;
    using KeyOf = std::function<Key(const Item&)>;

    SortedItemList(int initialCapacity, int growthStep, bool allowDuplicates, Compare compare,
                   KeyOf key, typename ItemList<Item>::WriteItem write = {},
                   typename ItemList<Item>::ReadItem read = {})
        : items_(initialCapacity, growthStep, std::move(write), std::move(read)),
          allowDuplicates_(allowDuplicates),
          compare_(std::move(compare)),
          key_(std::move(key)) {}

    int itemCount() const { return items_.itemCount(); }
    Item* itemAt(int index) const { return items_.itemAt(index); }
    const ItemList<Item>& items() const { return items_; }

    // Index of the first item whose key equals `key`, or -1.
    int find(Key key) const {
        const auto [position, found] = search(key);
        return found ? position : -1;
    }

    // Inserts `item` before any items of equal key and returns its index.
    // Returns -1 when an equal key is present and duplicates are refused, or
    // the list is full; `item` then stays with the caller.
    int addSorted(std::unique_ptr<Item>&& item) {
        const auto [position, found] = search(key_(*item));
        if (found && !allowDuplicates_) return -1;
        return items_.insertAt(position, std::move(item));
    }

    std::unique_ptr<Item> removeAt(int index) { return items_.removeAt(index); }
    void clearList() { items_.clearList(); }
    int writeAll(RecordFile& file) const { return items_.writeAll(file); }
    // Reads the items in the stored order, neither sorting nor checking for
    // duplicates: the file is trusted to hold them as they were written.
    int readAll(RecordFile& file) { return items_.readAll(file); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    // The first position whose key is not less than `key`, and whether an
    // equal key was met on the way.
    std::pair<int, bool> search(Key key) const {
        int low = 0;
        int high = items_.itemCount() - 1;
        bool found = false;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const int r = compare_(key_(*items_.itemAt(mid)), key);
            if (r < 0) {
                low = mid + 1;
            } else {
                high = mid - 1;
                if (r == 0) found = true;
            }
        }
        return {low, found};
    }

    ItemList<Item> items_;
    bool allowDuplicates_;
    Compare compare_;
    KeyOf key_;
};

// A sorted list of owned texts in ascending byte order.
using StringList = SortedItemList<std::string, std::string_view>;

// Longest text kept when a string list reads its items, plus one.
inline constexpr int kStringListTextMaximum = 4096;

// Compares two texts byte by byte as unsigned values: -1 when the first
// differing byte of `a` is smaller (or `a` is a prefix of `b`), 1 when larger,
// 0 when equal. Letter case counts.
int compareTexts(std::string_view a, std::string_view b);

// A string list whose items are written with writeText and read back with
// maximum kStringListTextMaximum.
StringList createStringList(int initialCapacity, int growthStep, bool allowDuplicates);

}  // namespace postvane
