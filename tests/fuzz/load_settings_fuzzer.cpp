// Loads arbitrary bytes as an accounts file. Whatever loads must survive a
// save and a second load unchanged.

#include <cstdlib>

#include "core/settings/accounts_file.h"
#include "fuzz_file.h"

namespace {

using postvane::Settings;

// Equal counts come first, so that each index is valid in both lists. Accounts are compared by
// value and in order, which matters because currentAccount is compared too.
bool sameSettings(const Settings& a, const Settings& b) {
    if (a.accounts.itemCount() != b.accounts.itemCount()) return false;
    for (int i = 0; i < a.accounts.itemCount(); ++i) {
        if (!(*a.accounts.itemAt(i) == *b.accounts.itemAt(i))) return false;
    }
    return a.displayLines == b.displayLines && a.currentAccount == b.currentAccount &&
           a.showAboutAtStart == b.showAboutAtStart && a.maxMessages == b.maxMessages &&
           a.useApop == b.useApop;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = postvane::fuzz::scratchPath("input.cnf");
    const std::string saved = postvane::fuzz::scratchPath("saved.cnf");
    // Each run uses the same two paths again, and truncation keeps a longer earlier input from
    // leaving its tail behind.
    postvane::fuzz::writeWholeFile(input, data, size);

    Settings settings = postvane::newSettings();
    if (postvane::loadSettings(input, settings) != 1) return 0;
    if (!postvane::saveSettings(saved, settings).succeeded()) std::abort();
    Settings reloaded = postvane::newSettings();
    // The second load starts from fresh settings, so a value missing from the saved file can't be
    // hidden by the first load's result.
    if (postvane::loadSettings(saved, reloaded) != 1 || !sameSettings(settings, reloaded)) {
        std::abort();
    }
    return 0;
}
