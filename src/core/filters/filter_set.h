#pragma once

#include <memory>

#include "core/filters/filter_options.h"
#include "core/filters/rejection_rule.h"
#include "core/learn/learned_model.h"
#include "core/settings/item_list.h"

namespace postvane {

inline constexpr int kFilterListInitialCapacity = 10;
inline constexpr int kFilterListGrowthStep = 5;

// The rules list of a filter set: written and read with writeRule/readRule.
using RuleList = ItemList<RejectionRule>;

// Everything the junk filters use: the rules in the user's order (also the
// order of evaluation), the banned and friendly domains in ascending byte
// order, and one switch per filter. The set owns its lists and they own their
// items; destroying the set releases all of them. The options are not part of
// the filters file: they live in the extension store.
struct FilterSet {
    RuleList rules{kFilterListInitialCapacity, kFilterListGrowthStep,
                   [](RecordFile& file, const RejectionRule& rule) { writeRule(file, rule); },
                   [](RecordFile& file) { return readRule(file); }};
    StringList bannedDomains =
        createStringList(kFilterListInitialCapacity, kFilterListGrowthStep, false);
    StringList friendlyDomains =
        createStringList(kFilterListInitialCapacity, kFilterListGrowthStep, false);
    bool rulesEnabled = false;
    bool bannedEnabled = false;
    bool friendlyEnabled = false;
    FilterOptions options;
    // The model the learned scores come from; none (no scores) until the
    // front end opens the learned store.
    std::shared_ptr<const LearnedModel> learned;
};

// An empty filter set with every filter off.
FilterSet newFilterSet();

}  // namespace postvane
