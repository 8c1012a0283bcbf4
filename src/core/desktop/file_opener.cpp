#include "core/desktop/file_opener.h"

#include <filesystem>
#include <system_error>

namespace postvane {

std::vector<std::string> fileOpenerArguments(std::string_view path) {
    if (path.empty()) return {};
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    // Without a working directory a relative path stays relative; "./" keeps
    // it from starting with '-'.
    if (error) absolute = std::filesystem::path(".") / std::filesystem::path(path);
    return {std::string(kFileOpenerProgram), absolute.lexically_normal().string()};
}

}  // namespace postvane
