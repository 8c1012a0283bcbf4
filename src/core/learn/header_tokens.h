#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// How many pairs of neighbouring field names, from the top of the block,
// stand for the order of the header: the order a sending program writes its
// fields in is a signature of that program.
inline constexpr std::size_t kOrderTokens = 6;
// At most this many Received fields (the newest first) are read.
inline constexpr std::size_t kMaxReceivedFields = 6;
// At most this many words of a field without a reading of its own count.
inline constexpr std::size_t kMaxWordsPerField = 12;

// The tokens of a message's header block (the answer to TOP n 0, or the
// header of a message in an archive), each once, as "kind:value": the From
// display name's words (fn) and address (fl local part, fd domain and its
// parents), the Subject's words (s) and shape, the names of the fields (h),
// their order (o), the Received hosts (rh), address prefixes (ri) and
// protocols (rw), the domains of Message-ID (mi), Return-Path (rp) and
// Reply-To (rt), List-Id (li), X-Mailer (xm) and User-Agent (ua),
// Content-Type (ct, cs for its charset, cb for its boundary's shape), the
// authentication results (ar), the charsets of encoded words (ew), the size
// bucket (sz, from `size` in bytes), and the words of every other field by
// its name (g). Bounded as headerFields and TokenSink say, so any block
// costs bounded time.
std::vector<std::string> headerTokens(std::string_view block, std::int64_t size);

// The tokenHash of each of headerTokens, in the same order, made without
// the texts (what scoring needs).
std::vector<std::uint64_t> headerTokenHashes(std::string_view block, std::int64_t size);

}  // namespace postvane
