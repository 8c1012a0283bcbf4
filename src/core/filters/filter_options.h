#pragma once

#include <cstdint>
#include <string_view>

#include "core/settings/extension_store.h"

namespace postvane {

// The largest limits the size rules take: a message size is a 32-bit count of
// bytes, and a limit beyond it could never be passed.
inline constexpr std::int64_t kMaxLargerThanKilobytes = 2097151;  // (2^31 - 1) / 1024
inline constexpr std::int64_t kMaxSmallerThanBytes = 2147483647;
inline constexpr std::int64_t kKilobyte = 1024;
// The limits a size rule starts with when the user first switches it on.
inline constexpr std::int64_t kDefaultLargerThanKilobytes = 1024;
inline constexpr std::int64_t kDefaultSmallerThanBytes = 2048;
// The learned rule's limit: a score from 1 to 100.
inline constexpr std::int64_t kDefaultLearnedScore = 90;
inline constexpr std::int64_t kMaxLearnedScore = 100;

// A size limit and whether it is applied; the limit is kept while it is off,
// so that switching the rule on again brings back what the user chose.
struct SizeRule {
    bool enabled = false;
    std::int64_t limit = 0;

    bool operator==(const SizeRule&) const = default;
};

// How the filters judge beyond what the filters file holds. Every default is
// the judging the filters file alone gives.
struct FilterOptions {
    // A From or Subject rule matches the decoded text as well as the raw one.
    bool rulesOnDecodedText = false;
    // Marks a message larger than `limit` kilobytes (of 1024 bytes).
    SizeRule markLarger{false, kDefaultLargerThanKilobytes};
    // Applies no rejection rule to a message smaller than `limit` bytes.
    SizeRule protectSmaller{false, kDefaultSmallerThanBytes};
    // Marks a message whose learned score is at least `limit` (1..100).
    SizeRule markLearned{false, kDefaultLearnedScore};

    bool operator==(const FilterOptions&) const = default;
};

// The keys of the options in the store's kFiltersGroup.
inline constexpr std::string_view kRulesOnDecodedTextKey = "rules-on-decoded-text";
inline constexpr std::string_view kMarkLargerKey = "mark-larger";
inline constexpr std::string_view kMarkLargerKilobytesKey = "mark-larger-kb";
inline constexpr std::string_view kProtectSmallerKey = "protect-smaller";
inline constexpr std::string_view kProtectSmallerBytesKey = "protect-smaller-bytes";
inline constexpr std::string_view kMarkLearnedKey = "mark-learned";
inline constexpr std::string_view kMarkLearnedScoreKey = "mark-learned-score";

// The options as `store` holds them. A missing key reads as its default; a
// limit that does not parse, or is below 1 or above its maximum, reads as the
// default limit with the rule off, so that a damaged value never marks
// anything.
FilterOptions readFilterOptions(const ExtensionStore& store);

// Puts every option into `store` (not saved here).
void writeFilterOptions(ExtensionStore& store, const FilterOptions& options);

}  // namespace postvane
