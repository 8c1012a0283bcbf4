// Build-time encoder of the text table: reads the plain texts and writes the
// C++ source of their enciphered form.
//
//   text_table_encoder <texts.txt> <output.cpp>
//
// Exits with 1 and a message naming the line when the source is not valid,
// so a bad text fails the build rather than the program.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "text_source.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: text_table_encoder <texts.txt> <output.cpp>\n";
        return 1;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream source;
    source << input.rdbuf();

    std::string error;
    auto entries = postvane::text_source::parseTextSource(source.str(), error);
    if (!entries) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }

    std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output << postvane::text_source::generateTableSource(*entries);
        if (!output.flush()) {
            std::cerr << temporary << ": cannot be written\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": cannot be replaced\n";
        return 1;
    }
    return 0;
}
