#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/headers/learned_score.h"
#include "core/headers/mark_reason.h"
#include "core/headers/message_date.h"

namespace postvane {

// The longest display text of a sender or subject, cut at a character: more
// than a list's column shows, and a bound on what every summary holds.
inline constexpr std::size_t kMaxDisplayFieldLength = 1024;

// Whether a listed message is to be deleted. Anything but Unmarked counts as
// marked; DeletedOnServer is set just before a deleted message leaves the list.
enum class DeletionMark : std::uint8_t {
    Unmarked = 0,
    MarkedForDeletion = 1,
    DeletedOnServer = 2,
};

// One message waiting on the server, as the list shows it. A field that is
// present but empty gives an empty text; an absent field gives none.
struct MessageSummary {
    std::uint16_t accountId = 0;  // id of the account whose server was listed
    std::int32_t number = 0;      // 1-based message number on the open connection
    MessageDate date;             // from the "Date" field; month 0 when there is none
    std::int32_t size = 0;        // in bytes, as the server's LIST answer gave it
    DeletionMark mark = DeletionMark::Unmarked;
    MarkReason reason;                   // why `mark` is what it is; kept in no file
    std::optional<std::string> sender;   // trimmed "From" value
    std::optional<std::string> subject;  // trimmed "Subject" value
    // The two above as a person reads them (decoded, valid UTF-8, no control
    // characters), made once with them; filters and files use the raw ones.
    std::optional<std::string> displaySender;
    std::optional<std::string> displaySubject;
    std::optional<std::string> bodyPreview;  // first body lines, once fetched for viewing
    std::optional<std::string> headerText;   // the header text as the server sent it
    // The header block outgrew the listing's buffer: `headerText` and the
    // fields are those of its first part, and the filters judged that part.
    bool headerCut = false;
    // The server's unique id of the message (UIDL); none when the server
    // gives none, or none that can be trusted.
    std::optional<std::string> uniqueId;
    // Not listed before from this account: its id is not among those the
    // account's listings have seen. Never set without a uniqueId.
    bool isNew = false;
    // The learned score, set with the filters' judging while a learned
    // model is trained; none otherwise.
    std::optional<LearnedScore> learned;
};

// Builds a summary from the header text of one message: the date, sender,
// subject and header text from parseHeaderText, everything else at its
// default (number, size and account 0, Unmarked, no preview).
std::unique_ptr<MessageSummary> createMessageSummary(std::string_view text,
                                                     Clock clock = systemClock);

// Fills `summary` from `text`: the "Date" field parsed into `date` (all zero
// when there is no such field, the local time of `clock` when no form
// accepts it), "From" into `sender`, "Subject" into `subject` (each left as
// it was when absent, and each as findHeaderField gives it), and all of
// `text`, every byte of it, into `headerText`. The display texts are decoded
// from the whole fields (findWholeHeaderFields), so a subject longer than its
// raw value still shows whole, and cut at a character to
// kMaxDisplayFieldLength bytes. Reads nothing beyond text.size().
void parseHeaderText(MessageSummary& summary, std::string_view text, Clock clock = systemClock);

// The sender and the subject as the list shows them: the display text when
// there is one, else the raw value (a summary made by hand), empty when
// absent.
std::string shownSender(const MessageSummary& summary);
std::string shownSubject(const MessageSummary& summary);

}  // namespace postvane
