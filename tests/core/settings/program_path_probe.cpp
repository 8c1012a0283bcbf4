// Prints ProgramFilePath(argv[1]) and a newline, so a test can see what a
// program placed in a directory of its choosing gets.
#include <cstdio>

#include "core/settings/program_path.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto path = postvane::ProgramFilePath(argv[1]);
    if (!path) return 1;
    std::printf("%s\n", path->c_str());
    return 0;
}
