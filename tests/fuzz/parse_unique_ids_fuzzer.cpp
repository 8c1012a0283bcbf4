// Any bytes as the block of a UIDL answer, whole or cut. Besides the
// sanitizers' checks: every id kept is one the state file can hold, no two
// messages share one, and an untrusted answer keeps none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/mail/unique_ids.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool cut = (data[0] & 1) != 0;
    const std::string_view block(reinterpret_cast<const char*>(data) + 1, size - 1);
    const postvane::UniqueIds ids = postvane::parseUniqueIds(block, cut);
    const bool untrusted = ids.problem == postvane::UidlProblem::Malformed ||
                           ids.problem == postvane::UidlProblem::Repeated;
    if (untrusted) check(ids.byNumber.empty());
    check((ids.problem == postvane::UidlProblem::Cut) == (cut && !untrusted));
    std::set<std::string> distinct;
    for (const auto& [number, id] : ids.byNumber) {
        check(number >= 1);
        check(!id.empty() && id.size() <= postvane::kMaxUniqueIdLength);
        for (char c : id) check(c >= '!' && c <= '~');
        check(distinct.insert(id).second);
    }
    return 0;
}
