#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// The desktop's opener of files: it starts whatever program the user's
// desktop has for the file's type.
inline constexpr std::string_view kFileOpenerProgram = "xdg-open";

// The arguments that open the file at `path` with kFileOpenerProgram,
// started without a shell: the program, then the path made absolute (against
// the working directory), so that no path can read as an option of the
// opener. Empty for an empty path.
std::vector<std::string> fileOpenerArguments(std::string_view path);

}  // namespace postvane
