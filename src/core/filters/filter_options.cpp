/*
 * Moves the filter options between FilterOptions and the filters group of the extension store.
 * Reading sends each limit through readSizeRule, which checks its range and joins it with its
 * switch. Writing checks nothing, so a limit out of range is caught only when it is next read.
 */
#include "core/filters/filter_options.h"

namespace postvane {
namespace {

// A limit that is there but does not read as one switches its rule off,
// whatever the switch says: a rule must not mark by a limit nobody chose.
SizeRule readSizeRule(const ExtensionStore& store, std::string_view enabledKey,
                      std::string_view limitKey, std::int64_t fallback, std::int64_t maximum) {
    // Lies below the lowest valid limit, so text that is not a number fails the same range test as
    // a 0 does.
    constexpr std::int64_t kUnreadable = -1;
    const bool enabled = store.flag(kFiltersGroup, enabledKey, false);
    // Presence is tested apart from the value because the two cases differ: a missing limit keeps
    // the switch as stored and uses the default, while a bad one turns the rule off. A stored
    // score limit of 100 is accepted; 101 gives a disabled rule with limit 90.
    if (!store.text(kFiltersGroup, limitKey)) return SizeRule{enabled, fallback};
    const std::int64_t limit = store.number(kFiltersGroup, limitKey, kUnreadable);
    if (limit < 1 || limit > maximum) return SizeRule{false, fallback};
    return SizeRule{enabled, limit};
}

}  // namespace

FilterOptions readFilterOptions(const ExtensionStore& store) {
    FilterOptions options;
    options.rulesOnDecodedText = store.flag(kFiltersGroup, kRulesOnDecodedTextKey, false);
    options.markLarger = readSizeRule(store, kMarkLargerKey, kMarkLargerKilobytesKey,
                                      kDefaultLargerThanKilobytes, kMaxLargerThanKilobytes);
    options.protectSmaller = readSizeRule(store, kProtectSmallerKey, kProtectSmallerBytesKey,
                                          kDefaultSmallerThanBytes, kMaxSmallerThanBytes);
    options.markLearned = readSizeRule(store, kMarkLearnedKey, kMarkLearnedScoreKey,
                                       kDefaultLearnedScore, kMaxLearnedScore);
    return options;
}

// Limits are written even for rules that are off. A damaged limit that was read as off with its
// default is replaced in the store by that default.
void writeFilterOptions(ExtensionStore& store, const FilterOptions& options) {
    store.setFlag(kFiltersGroup, kRulesOnDecodedTextKey, options.rulesOnDecodedText);
    store.setFlag(kFiltersGroup, kMarkLargerKey, options.markLarger.enabled);
    store.setNumber(kFiltersGroup, kMarkLargerKilobytesKey, options.markLarger.limit);
    store.setFlag(kFiltersGroup, kProtectSmallerKey, options.protectSmaller.enabled);
    store.setNumber(kFiltersGroup, kProtectSmallerBytesKey, options.protectSmaller.limit);
    store.setFlag(kFiltersGroup, kMarkLearnedKey, options.markLearned.enabled);
    store.setNumber(kFiltersGroup, kMarkLearnedScoreKey, options.markLearned.limit);
}

}  // namespace postvane
