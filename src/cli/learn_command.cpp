/*
 * Feeds the message headers of a mail archive to the learner in batches and reports the totals.
 * The learned store is opened first, and nothing is read unless the learner can write. The archive
 * reader then calls back once per message, the callback collects lessons, and each full batch is
 * taught at once; the remainder follows after the reading. A failed batch stops all further
 * teaching, and its reason is kept in the running total for the final error line.
 */
#include "cli/learn_command.h"

#include <ctime>
#include <vector>

#include "cli/message_table.h"
#include "core/learn/mail_archive.h"
#include "core/text/own_texts.h"

namespace postvane {
namespace {

constexpr std::string_view kProgramName = "postvane";

// Prints one line, cleaned because paths and system reasons may hold control characters, and
// returns the status so that a caller can fail in a single statement.
ExitStatus failWith(std::ostream& err, std::string_view text) {
    err << kProgramName << ": " << terminalSafeText(text) << '\n' << std::flush;
    return ExitStatus::SettingsProblem;
}

// Teaches `lessons` and adds what it did to `total`; false when it failed.
bool teachBatch(Learner& learner, std::vector<Lesson>& lessons, Teaching teaching,
                TeachOutcome& total) {
    const TeachOutcome outcome = learner.teach(lessons, teaching, std::time(nullptr));
    // The batch is emptied even after a failure, so the caller can go on filling the same vector
    // and no lesson is taught twice.
    lessons.clear();
    // Moved lessons count as learned in the reported total.
    total.learned += outcome.learned + outcome.moved;
    total.skipped += outcome.skipped;
    if (!outcome.attempt.succeeded()) total.attempt = outcome.attempt;
    return outcome.attempt.succeeded();
}

}  // namespace

std::optional<std::string> learnedOpenNote(LearnedOpen outcome, const std::string& path,
                                           const std::string& reason) {
    // Only the last three outcomes deserve a line. Having no default case lets the compiler warn
    // when an outcome is added.
    switch (outcome) {
        case LearnedOpen::Opened:
        case LearnedOpen::Created:
        case LearnedOpen::Missing:
            return std::nullopt;
        case LearnedOpen::Replaced:
            return ownText(OwnText::LearnedStoreReplaced, {path, reason});
        case LearnedOpen::Unreadable:
            return ownText(OwnText::LearnedStoreUnreadable, {path, reason});
        case LearnedOpen::Failed:
            return ownText(OwnText::LearnedStoreFailed, {path, reason});
    }
    return std::nullopt;
}

ExitStatus runLearnCommand(const CommandLineOptions& options, MailSession& mail, std::ostream& out,
                           std::ostream& err) {
    if (!mail.findSettingsPaths(options.configDirectory))
        return failWith(err, ownText(OwnText::NoSettingsDirectory));
    std::string reason;
    const LearnedOpen opened = mail.openLearned(LearnedAccess::ReadWrite, &reason);
    // The returned status is ignored on purpose: a note need not end the run, and the writable
    // check that follows decides that.
    if (std::optional<std::string> note = learnedOpenNote(opened, mail.learnedStorePath(), reason))
        failWith(err, *note);
    if (!mail.learner().writable()) return ExitStatus::SettingsProblem;

    const Teaching teaching =
        options.action == CommandAction::LearnJunk ? Teaching::Junk : Teaching::Good;
    TeachOutcome total;
    std::vector<Lesson> lessons;
    bool written = true;
    const ArchiveRead read =
        readArchiveHeaders(options.learnPath, [&](std::string_view block, std::int64_t size) {
            // The reader goes on calling after a failed batch, so later messages are dropped here.
            if (!written) return;
            if (block.empty()) {
                ++total.skipped;
                return;
            }
            lessons.push_back(lessonOf(block, size));
            if (lessons.size() == kLessonsPerTeaching)
                written = teachBatch(mail.learner(), lessons, teaching, total);
        });
    // Comes before the last partial batch, so those lessons are not taught when reading failed.
    // Full batches were already taught by then and are not taken back.
    if (!read.error.empty()) return failWith(err, read.error);
    // Teaches the remainder: 12000 usable messages make two batches of 5000 in the callback and
    // one of 2000 here.
    if (written && !lessons.empty()) written = teachBatch(mail.learner(), lessons, teaching, total);
    if (!written) {
        return failWith(err, ownText(OwnText::LearnedStoreFailed,
                                     {mail.learnedStorePath(), total.attempt.reason()}));
    }
    // Skipped thus adds up three sources: empty header blocks, lessons the learner skipped and
    // messages the reader could not read.
    total.skipped += read.unreadable;
    out << ownText(OwnText::LearnedFromArchive,
                   {terminalSafeText(options.learnPath), std::to_string(total.learned),
                    ownText(teaching == Teaching::Junk ? OwnText::LearnedAsJunk
                                                       : OwnText::LearnedAsGood),
                    std::to_string(total.skipped)})
        << '\n';
    return out ? ExitStatus::Success : ExitStatus::ServerFailed;
}

}  // namespace postvane
