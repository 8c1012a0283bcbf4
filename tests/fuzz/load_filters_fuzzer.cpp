// Loads arbitrary bytes as a filters file. Whatever loads must judge a message
// without fault, and saving it and loading the result must give the same set.

#include <cstdlib>
#include <vector>

#include "core/filters/filter_evaluation.h"
#include "core/filters/filters_file.h"
#include "fuzz_file.h"

namespace {

using postvane::FilterSet;

// Copies the list so that == can compare two of them by length, order and exact text.
std::vector<std::string> texts(const postvane::StringList& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// The counts are compared first, which keeps every index valid for both sets. Rules are then
// compared by value at the same position, so the same rules in another order count as a
// difference.
bool sameSet(const FilterSet& a, const FilterSet& b) {
    if (a.rules.itemCount() != b.rules.itemCount()) return false;
    for (int i = 0; i < a.rules.itemCount(); ++i) {
        if (!(*a.rules.itemAt(i) == *b.rules.itemAt(i))) return false;
    }
    return texts(a.bannedDomains) == texts(b.bannedDomains) &&
           texts(a.friendlyDomains) == texts(b.friendlyDomains) &&
           a.rulesEnabled == b.rulesEnabled && a.bannedEnabled == b.bannedEnabled &&
           a.friendlyEnabled == b.friendlyEnabled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = postvane::fuzz::scratchPath("input.filters");
    const std::string saved = postvane::fuzz::scratchPath("saved.filters");
    postvane::fuzz::writeWholeFile(input, data, size);

    FilterSet filters = postvane::newFilterSet();
    // Refused input ends the run normally; only a set that loaded has to meet the checks below.
    if (postvane::loadFilters(filters, input) != 1) return 0;

    postvane::MessageSummary summary;
    summary.sender = "Someone <someone@spam.example>";
    summary.subject = "WIN";
    summary.headerText = "From: someone@spam.example\r\nSubject: WIN\r\n";
    // Switched on whatever the input said, so that no part is left out of the evaluation for being
    // disabled. They stay on for the save, so the reloaded set must have all three on as well.
    filters.rulesEnabled = filters.bannedEnabled = filters.friendlyEnabled = true;
    postvane::evaluateFilters(summary, filters);

    if (!postvane::saveFilters(filters, saved).succeeded()) std::abort();
    FilterSet reloaded = postvane::newFilterSet();
    // Here a refusal is a failure, because saveFilters itself wrote this file.
    if (postvane::loadFilters(reloaded, saved) != 1 || !sameSet(filters, reloaded)) std::abort();
    return 0;
}
