#pragma once

#include <string_view>

namespace postvane {

// How the bytes of an encoding make characters, which decides how much a
// byte that does not convert takes with it.
enum class CharsetShape {
    Utf8,        // read by our own UTF-8 reader
    SingleByte,  // one byte, one character
    DoubleByte,  // a lead byte from 0x81 takes the byte after it
    Utf16,       // two bytes a unit
    Iso2022Jp,   // escape sequences switch between ASCII and JIS X 0208
    Other,       // a name outside the table that iconv knows
};

// One encoding of the WHATWG Encoding Standard, as mail and web pages label
// it, and the iconv converter that reads it the way browsers do.
struct CharsetEncoding {
    std::string_view name;       // the standard's name, in lower case
    std::string_view converter;  // iconv's name for the decoder
    CharsetShape shape;
};

// The encoding a label names (ASCII case already folded, blanks already
// trimmed), or nullptr for a label the standard does not list. So
// "iso-8859-1", "latin1", "l1", "cp819" and "us-ascii" all name
// windows-1252, "shift_jis" Windows-31J, "gb2312" GBK, and
// "ks_c_5601-1987" windows-949 (the standard's euc-kr).
const CharsetEncoding* encodingOfLabel(std::string_view lowerLabel);

// The encoding called `name` (a CharsetEncoding::name), or nullptr.
const CharsetEncoding* encodingNamed(std::string_view name);

}  // namespace postvane
