#include "core/mail/unique_ids.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>

namespace postvane {
namespace {

bool validIdCharacter(char character) {
    return character >= '!' && character <= '~';
}

// The number and id of one line without its line end; false when it is no
// "<number> <id>" line.
bool parseLine(std::string_view line, long& number, std::string_view& id) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0) return false;
    const char* first = line.data();
    const char* last = line.data() + space;
    auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || number < 1) return false;
    id = line.substr(space + 1);
    // Some servers pad with a trailing blank; it is no part of the id.
    while (!id.empty() && id.back() == ' ') id.remove_suffix(1);
    return !id.empty() && id.size() <= kMaxUniqueIdLength &&
           std::all_of(id.begin(), id.end(), validIdCharacter);
}

// The next line of `block` without its CR LF (or LF), taken off the front;
// none when no line end is left.
std::optional<std::string_view> nextLine(std::string_view& block) {
    const std::size_t end = block.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

UniqueIds parseUniqueIds(std::string_view block, bool cut) {
    UniqueIds ids;
    std::unordered_set<std::string_view> seen;
    while (std::optional<std::string_view> line = nextLine(block)) {
        if (*line == ".") break;
        long number = 0;
        std::string_view id;
        if (!parseLine(*line, number, id)) {
            return UniqueIds{{}, UidlProblem::Malformed};
        }
        if (!seen.insert(id).second || ids.byNumber.count(number) != 0) {
            return UniqueIds{{}, UidlProblem::Repeated};
        }
        ids.byNumber.emplace(number, std::string(id));
    }
    if (cut) ids.problem = UidlProblem::Cut;
    return ids;
}

}  // namespace postvane
