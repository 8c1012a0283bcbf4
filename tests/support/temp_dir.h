#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace postvane::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Whole-file helpers for golden-byte comparisons.
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, std::string_view bytes);

// The path of `relative` under the test data (POSTVANE_TEST_DATA, else
// tests/data from where the test runs).
std::string testDataFile(std::string_view relative);

}  // namespace postvane::test
