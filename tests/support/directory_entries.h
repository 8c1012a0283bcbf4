#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace postvane::test {

// The names in `directory`, sorted: shows what a failed save left behind.
inline std::vector<std::string> directoryEntries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace postvane::test
