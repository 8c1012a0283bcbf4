/*
 * Decodes ISO-2022-JP in one forward pass, with the current mode deciding whether bytes are read
 * singly or in pairs. Single bytes go straight to the output, while two-byte characters gather as
 * Shift_JIS in `pairs_` and are converted a run at a time. That run must be flushed by endPairs
 * before anything else is written, or the text would come out of order. Each step moves `at_`
 * forward by at least one byte, so broken input cannot stall the loop.
 */
#include "core/headers/iso_2022_jp_text.h"

#include "core/text/utf8_text.h"

namespace postvane {

namespace {

constexpr char kEscape = '\x1B';
constexpr unsigned char kFirstGraphic = 0x21;
constexpr unsigned char kLastGraphic = 0x7E;
constexpr char32_t kYenSign = 0xA5;
constexpr char32_t kOverline = 0x203E;
constexpr char32_t kFirstHalfWidthKatakana = 0xFF61;
// Bytes 0x21 to 0x5F map in order onto U+FF61 to U+FF9F.
constexpr unsigned char kLastKatakanaByte = 0x5F;

enum class Mode { Ascii, Roman, Katakana, TwoByte };

bool isGraphic(unsigned char byte) {
    return byte >= kFirstGraphic && byte <= kLastGraphic;
}

// The mode an escape sequence of three bytes at `at` selects, if it is one.
bool escapeMode(std::string_view bytes, std::size_t at, Mode& mode) {
    // On failure `mode` is left alone, so the reader carries on in the mode it had.
    if (at + 2 >= bytes.size()) return false;
    const std::string_view sequence = bytes.substr(at + 1, 2);
    if (sequence == "(B") {
        mode = Mode::Ascii;
    } else if (sequence == "(J") {
        mode = Mode::Roman;
    } else if (sequence == "(I") {
        mode = Mode::Katakana;
    } else if (sequence == "$@" || sequence == "$B") {
        mode = Mode::TwoByte;
    } else {
        return false;
    }
    return true;
}

// The Shift_JIS pair of the JIS X 0208 row and cell bytes `high` and `low`.
void appendShiftJis(std::string& pairs, unsigned char high, unsigned char low) {
    constexpr unsigned char kLastLowRow = 0x5E;
    // Two rows share one lead byte. Rows up to 0x5E give leads 0x81 to 0x9F, later ones 0xE0 to
    // 0xEF, stepping over the single-byte katakana range between.
    const unsigned rowBase = high <= kLastLowRow ? 0x70U : 0xB0U;
    const unsigned lead = ((high + 1U) >> 1U) + rowBase;
    unsigned trail = 0;
    if ((high & 1U) != 0) {
        // Odd rows take the lower trail bytes, 0x40 to 0x9E, and the extra one from 0x60 on skips
        // 0x7F. Even rows take 0x9F to 0xFC: 0x24 0x22 becomes 0x82 0xA0.
        trail = low + (low >= 0x60 ? 0x20U : 0x1FU);
    } else {
        trail = low + 0x7EU;
    }
    pairs += static_cast<char>(lead);
    pairs += static_cast<char>(trail);
}

class Iso2022JpReader {
public:
    Iso2022JpReader(std::string_view bytes, bool dropCutEnd, ShiftJisPairsToUtf8 pairsToUtf8)
        : bytes_(bytes), dropCutEnd_(dropCutEnd), pairsToUtf8_(pairsToUtf8) {}

    std::string read() {
        while (at_ < bytes_.size()) {
            const auto byte = static_cast<unsigned char>(bytes_[at_]);
            if (byte == kEscape) {
                readEscape();
            } else if (byte == '\n' || byte == '\r') {
                endPairs();
                // Every mode ends with the line, Roman and katakana included.
                mode_ = Mode::Ascii;
                text_ += static_cast<char>(byte);
                ++at_;
            } else if (mode_ == Mode::TwoByte) {
                readPair(byte);
            } else {
                readSingle(byte);
            }
        }
        endPairs();
        return std::move(text_);
    }

private:
    void readEscape() {
        endPairs();
        if (escapeMode(bytes_, at_, mode_)) {
            at_ += 3;
            return;
        }
        // With fewer than three bytes left, the whole rest counts as one cut sequence. Otherwise
        // only ESC is consumed and the bytes after it are read as text.
        const bool cut = at_ + 3 > bytes_.size();
        if (!(cut && dropCutEnd_)) text_ += kReplacementCharacter;
        at_ = cut ? bytes_.size() : at_ + 1;
    }

    void readPair(unsigned char high) {
        if (!isGraphic(high)) {
            replace();
            return;
        }
        if (at_ + 1 == bytes_.size()) {
            endPairs();
            if (!dropCutEnd_) text_ += kReplacementCharacter;
            ++at_;
            return;
        }
        const auto low = static_cast<unsigned char>(bytes_[at_ + 1]);
        // Leaving the low byte unread lets an ESC or line end in its place still work: 0x24
        // followed by ESC ( B gives one U+FFFD and then ASCII.
        if (!isGraphic(low)) {
            replace();  // the low byte is read again in the mode it finds
            return;
        }
        appendShiftJis(pairs_, high, low);
        at_ += 2;
    }

    // `pairs_` is empty here, because each way out of two-byte mode flushes it, so writing to
    // `text_` directly keeps the order.
    void readSingle(unsigned char byte) {
        // Bytes with the high bit set, and the shift-out and shift-in controls, are errors in
        // every single-byte mode.
        if (byte >= 0x80 || byte == 0x0E || byte == 0x0F) {
            replace();
            return;
        }
        if (mode_ == Mode::Katakana) {
            if (isGraphic(byte) && byte <= kLastKatakanaByte) {
                appendUtf8(text_, kFirstHalfWidthKatakana + (byte - kFirstGraphic));
            } else {
                text_ += kReplacementCharacter;
            }
        } else if (mode_ == Mode::Roman && byte == 0x5C) {
            appendUtf8(text_, kYenSign);
        } else if (mode_ == Mode::Roman && byte == 0x7E) {
            appendUtf8(text_, kOverline);
        } else {
            text_ += static_cast<char>(byte);
        }
        ++at_;
    }

    void replace() {
        endPairs();
        text_ += kReplacementCharacter;
        ++at_;
    }

    // Does nothing when no pairs wait, so callers need not check the mode first.
    void endPairs() {
        if (pairs_.empty()) return;
        text_ += pairsToUtf8_(pairs_);
        pairs_.clear();
    }

    std::string_view bytes_;
    bool dropCutEnd_;
    ShiftJisPairsToUtf8 pairsToUtf8_;
    std::size_t at_ = 0;
    Mode mode_ = Mode::Ascii;
    std::string pairs_;  // two-byte text not converted yet
    std::string text_;
};

}  // namespace

std::string iso2022JpToUtf8(std::string_view bytes, bool dropCutEnd,
                            ShiftJisPairsToUtf8 pairsToUtf8) {
    return Iso2022JpReader(bytes, dropCutEnd, pairsToUtf8).read();
}

}  // namespace postvane
