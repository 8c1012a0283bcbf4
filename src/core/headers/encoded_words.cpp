#include "core/headers/encoded_words.h"

#include <algorithm>
#include <optional>

#include "core/headers/base64_text.h"
#include "core/headers/charset_conversion.h"

namespace postvane {

namespace {

constexpr std::string_view kWordStart = "=?";
constexpr std::string_view kWordEnd = "?=";
constexpr std::size_t kMaxBase64Padding = 2;

// What may stand between two adjacent words (an unfolded header has no line
// breaks left, but a value made by hand may).
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct EncodedWord {
    std::size_t begin = 0;  // where its "=?" stands
    std::size_t end = 0;    // just past its "?="
    std::string charset;    // as knownCharset names it
    std::string bytes;      // the decoded text, still in its charset
};

// Base64 text that is whole: digits, at most two '=' at the end, and not a
// lone digit left over; blanks inside are allowed (some scripts write them)
// and ignored. Padding may be missing.
bool isBase64Text(std::string_view text) {
    std::size_t digits = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (isBlank(c)) continue;
        if (c == '=') {
            ++padding;
        } else if (!isBase64Digit(c) || padding > 0) {
            return false;
        } else {
            ++digits;
        }
    }
    return padding <= kMaxBase64Padding && digits % 4 != 1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The Q encoding: "_" a blank, "=XX" a byte in hexadecimal. An '=' that
// starts no such pair stays as it is.
std::string decodeQ(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const int high = c == '=' && at + 2 < text.size() ? hexValue(text[at + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[at + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            bytes += c == '_' ? ' ' : c;
        }
    }
    return bytes;
}

// Finds the words of one text, left to right. Where the next "?=" and the
// next "=?" stand is remembered, so that a text full of "=?" that start no
// word is still read in linear time.
class WordScanner {
public:
    explicit WordScanner(std::string_view raw)
        : raw_(raw), closeAt_(raw.find(kWordEnd)), startAt_(raw.find(kWordStart)) {}

    // The first word that starts at or after `from`, if there is one.
    std::optional<EncodedWord> nextWord(std::size_t from) {
        for (std::size_t at = raw_.find(kWordStart, from); at != std::string_view::npos;
             at = raw_.find(kWordStart, at + kWordStart.size())) {
            if (std::optional<EncodedWord> word = wordAt(at)) return word;
            if (nextClose(at) == std::string_view::npos) break;
        }
        return std::nullopt;
    }

private:
    // The word that starts at `at`, when the text there is a whole one with
    // a known charset, a B or Q encoding and good Base64. Its text may hold
    // blanks, as scripts write them and mail readers take them, but not the
    // start of another word, so one broken word never swallows the next.
    std::optional<EncodedWord> wordAt(std::size_t at) {
        const std::size_t charsetBegin = at + kWordStart.size();
        const std::size_t charsetEnd = raw_.find('?', charsetBegin);
        if (charsetEnd == std::string_view::npos) return std::nullopt;
        const std::size_t textBegin = charsetEnd + 3;
        if (textBegin > raw_.size() || raw_[charsetEnd + 2] != '?') return std::nullopt;
        const std::size_t close = nextClose(textBegin);
        if (close == std::string_view::npos) return std::nullopt;
        const std::size_t otherStart = nextStart(textBegin);
        if (otherStart != std::string_view::npos && otherStart + kWordStart.size() <= close)
            return std::nullopt;

        std::optional<std::string> charset =
            knownCharset(raw_.substr(charsetBegin, charsetEnd - charsetBegin));
        if (!charset) return std::nullopt;
        const char encoding = raw_[charsetEnd + 1];
        const std::string_view text = raw_.substr(textBegin, close - textBegin);
        EncodedWord word{at, close + kWordEnd.size(), std::move(*charset), {}};
        if (encoding == 'Q' || encoding == 'q') {
            word.bytes = decodeQ(text);
        } else if ((encoding == 'B' || encoding == 'b') && isBase64Text(text)) {
            word.bytes = decodeBase64(text);
        } else {
            return std::nullopt;
        }
        return word;
    }

    // The first "?=" and the first "=?" at or after `from`. The scan only
    // moves forward, so a place found stays the answer until `from` passes it.
    std::size_t nextClose(std::size_t from) {
        if (closeAt_ < from) closeAt_ = raw_.find(kWordEnd, from);
        return closeAt_;
    }
    std::size_t nextStart(std::size_t from) {
        if (startAt_ < from) startAt_ = raw_.find(kWordStart, from);
        return startAt_;
    }

    std::string_view raw_;
    std::size_t closeAt_;
    std::size_t startAt_;
};

bool isOnlyBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isBlank);
}

}  // namespace

std::string decodeEncodedWords(std::string_view raw) {
    if (raw.find(kWordStart) == std::string_view::npos) return eightBitToUtf8(raw);
    std::string decoded;
    // The run of adjacent words in one charset that is not converted yet.
    std::optional<EncodedWord> run;
    const auto convertRun = [&] {
        if (run) decoded += charsetToUtf8(run->charset, run->bytes);
        run.reset();
    };
    WordScanner scanner(raw);
    std::size_t textBegin = 0;
    while (std::optional<EncodedWord> word = scanner.nextWord(textBegin)) {
        const std::string_view between = raw.substr(textBegin, word->begin - textBegin);
        const bool adjacent = run && isOnlyBlanks(between);
        textBegin = word->end;
        if (adjacent && run->charset == word->charset) {
            run->bytes += word->bytes;
        } else {
            convertRun();
            if (!adjacent) decoded += eightBitToUtf8(between);
            run = std::move(word);
        }
    }
    convertRun();
    decoded += eightBitToUtf8(raw.substr(textBegin));
    return decoded;
}

}  // namespace postvane
