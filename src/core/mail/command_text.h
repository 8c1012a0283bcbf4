#pragma once

#include <string_view>

namespace postvane {

// What may stand inside one command line sent to the server. A CR or LF
// would end the command early and start another one of the text's choosing;
// a NUL separates the fields of a SASL PLAIN response.

// True when `text` holds no CR, LF or NUL, so that it can be an argument of
// one command line.
bool fitsInCommandLine(std::string_view text);

// `text` without one final line end ("\n" or "\r\n"), as a tool that prints
// or stores a line leaves it; any other end stays.
std::string_view withoutFinalLineEnd(std::string_view text);

}  // namespace postvane
