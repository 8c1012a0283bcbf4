/*
 * Builds the lines of the deletion log and appends them to its file. A DeletionRecord is taken
 * from the account and the message summary first, and deletionLogLine later stamps it with a time,
 * so the summary need not outlive the record. The text fields are escaped before they are joined
 * with tabs, which keeps one message on one line.
 */
#include "core/session/deletion_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/filters/reason_text.h"
#include "core/text/tab_separated_fields.h"

namespace postvane {
namespace {

constexpr long kSecondsPerMinute = 60;
constexpr long kMinutesPerHour = 60;
// "2026-12-21T09:10:00" and its terminating zero, with room to spare.
constexpr std::size_t kTimeBufferSize = 32;

// "+01:00" for an offset of 3600 seconds east of UTC.
std::string isoOffset(long secondsEast) {
    // The sign is taken first because labs drops it: -12600 gives "-", then 210 minutes, so 3
    // hours and 30 minutes, "-03:30". Seconds beyond a whole minute are cut off.
    std::string offset = secondsEast < 0 ? "-" : "+";
    const long minutes = std::labs(secondsEast) / kSecondsPerMinute;
    const long hours = minutes / kMinutesPerHour;
    const long rest = minutes % kMinutesPerHour;
    // Right for 0 to 99 only, which hours and minutes of a zone offset stay within.
    auto twoDigits = [](long value) {
        return std::string(1, static_cast<char>('0' + value / 10)) +
               static_cast<char>('0' + value % 10);
    };
    offset += twoDigits(hours) + ":" + twoDigits(rest);
    return offset;
}

}  // namespace

std::string deletionReason(const MessageSummary& summary) {
    if (summary.mark == DeletionMark::Unmarked) return {};
    std::string reason = reasonText(summary);
    return reason.empty() ? std::string("marked") : reason;
}

DeletionRecord deletionRecord(const Account& account, const MessageSummary& summary) {
    DeletionRecord record;
    // The id names the account through a new user name or host; the names
    // are there for the reader.
    record.account = std::to_string(account.id) + ' ' + account.userName + '@' + account.host;
    // The summary's plain sender stands in when it has no display form; the subject below works
    // alike.
    record.sender = summary.displaySender ? summary.displaySender : summary.sender;
    record.subject = summary.displaySubject ? summary.displaySubject : summary.subject;
    record.size = summary.size;
    record.reason = deletionReason(summary);
    return record;
}

std::string escapeLogField(std::string_view text) {
    return escapeTsvField(text);
}

std::string localIsoTime(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return {};
    std::array<char, kTimeBufferSize> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local);
    // strftime returns 0 when the text does not fit, and the buffer's content is then unspecified.
    if (length == 0) return {};
    // tm_gmtoff is the offset in force at that moment, so summer and winter times each get their
    // own.
    return std::string(text.data(), length) + isoOffset(local.tm_gmtoff);
}

std::string deletionLogLine(const DeletionRecord& record, std::time_t when) {
    // A time that could not be formed is an empty field, but its tab still follows, so the line
    // keeps six fields.
    std::string line = escapeLogField(localIsoTime(when));
    line += '\t';
    line += escapeLogField(record.account);
    line += '\t';
    line += escapeOptionalTsvField(record.sender);
    line += '\t';
    line += escapeOptionalTsvField(record.subject);
    line += '\t';
    line += std::to_string(record.size);
    line += '\t';
    line += escapeLogField(record.reason);
    line += '\n';
    return line;
}

Attempt appendToLog(const std::string& path, std::string_view text) {
    // The mode counts only when the file is created, less the bits of the umask; an existing log
    // keeps the permissions it has.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                                  static_cast<mode_t>(kDeletionLogMode));
    if (descriptor < 0) return Attempt::failedWithError(errno);
    Attempt result = Attempt::success();
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        // A signal came before any byte was written, so the same text is tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno and would loop forever on the same text, so it ends
            // as EIO.
            result = Attempt::failedWithError(written < 0 ? errno : EIO);
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    // Closes on the failure path too, but an earlier write error is the one reported, not that of
    // close.
    if (::close(descriptor) != 0 && result.succeeded()) result = Attempt::failedWithError(errno);
    return result;
}

}  // namespace postvane
