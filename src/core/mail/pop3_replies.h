#pragma once

#include <cstddef>
#include <string_view>

namespace postvane {

// Status words of a POP3 reply.
inline constexpr std::string_view kStatusOk = "+OK";
inline constexpr std::string_view kStatusErr = "-ERR";
// A status line is not judged before this many bytes have arrived.
inline constexpr std::size_t kMinStatusBytes = 5;
// Ends of a multi-line data block, in order of preference.
inline constexpr std::string_view kDataBlockTerminators[] = {"\r\n.\r\n", "\n.\n", "\r.\r"};
// Bytes of a block's end that may have arrived before the rest of it: the
// longest terminator, less one.
inline constexpr std::size_t kDataBlockEndOverlap = kDataBlockTerminators[0].size() - 1;

// The reply's first word: leading white space skipped, then the characters up
// to the first space or line end.
std::string_view statusWord(std::string_view reply);

// True when statusWord(reply) is "+OK", compared without regard to case.
bool statusIsOk(std::string_view reply);

// True when the reply's first word is "+OK" or "-ERR", in any case: the
// start of a status line.
bool startsWithStatusWord(std::string_view reply);

// ReplyTest for a status line: 0 (incomplete) below kMinStatusBytes; when the
// reply starts with "+OK" or "-ERR" (any case), its length up to and
// including the first CR LF after the status word, else the first LF, else 0;
// a reply that starts with neither word is complete as it stands.
std::size_t statusLineTest(const char* data, std::size_t length, void* context);

// ReplyTest for a multi-line data block: the length up to and including the
// first "\r\n.\r\n"; failing that the first "\n.\n", then "\r.\r"; else 0.
std::size_t dataBlockTest(const char* data, std::size_t length, void* context);

// The two numbers of a "+OK" reply (STAT: count and size; LIST: number and
// size), each read from the leading digits of its word (0 when there are none
// or the word is missing). Both are 0 unless the status word is exactly "+OK".
struct TwoNumbers {
    long first = 0;
    long second = 0;
};
TwoNumbers parseTwoNumbers(std::string_view reply);

}  // namespace postvane
