/*
 * Turns sizes, dates, marks, filter switches and listing results into the strings shown to the
 * user. The functions keep no state between calls and can be called in any order. Words and
 * sentence formats come from the text tables through textEntry and ownText, while the size and
 * date layouts are spelled out here.
 */
#include "core/session/display_texts.h"

#include <cstring>

#include "core/text/message_text.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

constexpr int kTenths = 10;

}  // namespace

// The remainder is at most 1023, and 1023 * 10 / 1024 is 9, so the tenth stays a single digit. For
// 1536 bytes the whole part is 1 and the remainder 512 gives 5120 / 1024 = 5, hence "1.5 Kb".
std::string sizeCellText(std::int32_t size) {
    const long bytes = size;
    if (bytes < kBytesPerKilobyte) return formatMessageTextF("%ld b", bytes);
    const long whole = bytes / kBytesPerKilobyte;
    const long tenths = (bytes % kBytesPerKilobyte) * kTenths / kBytesPerKilobyte;
    return formatMessageTextF("%ld.%ld Kb", whole, tenths);
}

std::string dateCellText(const MessageDate& date) {
    // Checked before the month becomes an array index: month 0 would wrap around in the unsigned
    // subtraction below.
    if (date.month < 1 || date.month > kMonthsPerYear) return textEntry(Text::NoDate);
    const std::string_view month = kMonthNames[date.month - 1u];
    // The month name is a string_view, which need not end in a null character, so its length goes
    // along as the precision of %.*s.
    return formatMessageTextF("%d %.*s %d - %d:%d:%d", int{date.day}, int(month.size()),
                              month.data(), int{date.year}, int{date.hour}, int{date.minute},
                              int{date.second});
}

std::string markCellText(DeletionMark mark) {
    return textEntry(mark != DeletionMark::Unmarked ? Text::Marked : Text::Unmarked);
}

std::string optionalCellText(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

std::string windowCaptionText(std::string_view title, const std::optional<std::string>& host) {
    std::string caption(title);
    caption += " - ";
    caption += host ? std::string_view(*host) : std::string_view(textEntry(Text::NotConnected));
    return caption;
}

std::string filterLabelText(const FilterSet& filters) {
    auto word = [](bool on) { return textEntry(on ? Text::FilterOn : Text::FilterOff); };
    return formatMessageTextF(textEntry(Text::FilterLabelFormat), word(filters.friendlyEnabled),
                              word(filters.bannedEnabled), word(filters.rulesEnabled));
}

std::string saveFailedText(std::string_view path, const Attempt& save) {
    // The temporary strings behind both c_str() calls live until the full return expression has
    // been evaluated, so the pointers stay valid while the text is formatted.
    return formatMessageTextF(textEntry(Text::SaveFailedFormat), std::string(path).c_str(),
                              save.reason().c_str());
}

std::string messageCountText(bool connectionOpen, int count) {
    if (!connectionOpen) return {};
    return formatMessageTextF(textEntry(Text::MessageCountFormat), count);
}

std::string messageCountText(bool connectionOpen, int count, int newCount) {
    std::string text = messageCountText(connectionOpen, count);
    // An empty text means the connection is closed; it must stay empty even when newCount is
    // positive.
    if (text.empty() || newCount <= 0) return text;
    return ownText(OwnText::CountWithNew, {text, std::to_string(newCount)});
}

int countNew(const MessageList& messages) {
    int fresh = 0;
    for (const MessageSummary& summary : messages) {
        if (summary.isNew) ++fresh;
    }
    return fresh;
}

std::string newsNoteText(NewsNote note, std::string_view seenPath) {
    switch (note) {
        case NewsNote::NoUniqueIds:
            return ownText(OwnText::NoteNoUniqueIds);
        case NewsNote::UidlRefused:
            return ownText(OwnText::NoteUidlRefused);
        case NewsNote::UidlCut:
            return ownText(OwnText::NoteUidlCut);
        case NewsNote::UidlMalformed:
            return ownText(OwnText::NoteUidlMalformed);
        case NewsNote::UidlRepeated:
            return ownText(OwnText::NoteUidlRepeated);
        case NewsNote::SeenUnreadable:
            return ownText(OwnText::NoteSeenUnreadable, {std::string(seenPath)});
        case NewsNote::AllSeenGone:
            return ownText(OwnText::NoteAllSeenGone);
    }
    // Reached only by a value outside the enumerators above; a new note needs its own case, or it
    // shows as an empty line.
    return {};
}

}  // namespace postvane
