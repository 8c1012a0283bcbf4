/*
 * Checks which removed messages become junk lessons. A round is noteMarked with the listing and
 * then noteDeletion with the numbers the server accepted; messages that pass both wait as pending.
 * teachAfterQuit then teaches the waiting ones to the learner, or discards them when the QUIT was
 * not accepted. The learner works on a file in a temporary directory, so its message counts start
 * at zero in a test and show exactly what was taught.
 */
#include "core/session/removal_lessons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace postvane {
namespace {

constexpr std::time_t kNow = 1'700'000'000;

// Three listed messages, the first two marked.
MessageList listed() {
    MessageList messages = newMessageList();
    for (int number = 1; number <= 3; ++number) {
        auto summary = std::make_unique<MessageSummary>();
        summary->number = number;
        summary->mark = number < 3 ? DeletionMark::MarkedForDeletion : DeletionMark::Unmarked;
        summary->headerText = "Message-ID: <" + std::to_string(number) + "@spam.biz>\r\n";
        messages.append(std::move(summary));
    }
    return messages;
}

DeletionOutcome acceptedOnly(std::vector<std::int32_t> numbers) {
    DeletionOutcome outcome;
    // Counted before the move below, which may leave numbers empty.
    outcome.deleted = static_cast<int>(numbers.size());
    outcome.accepted = std::move(numbers);
    return outcome;
}

class RemovalLessonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        learner.open(dir.file("postvane-learned.sqlite"), LearnedAccess::ReadWrite);
    }
    QuitOutcome quit(bool accepted) {
        QuitOutcome outcome;
        outcome.accepted = accepted;
        return outcome;
    }
    // Declared before the learner, so it is destroyed after it and the directory outlives the open
    // learned file.
    test::TempDir dir;
    Learner learner;
    RemovalLessons lessons;
};

TEST_F(RemovalLessonsTest, OnlyRemovalsTheServerAcceptedAndQuitMadeRealAreJunk) {
    const MessageList messages = listed();
    lessons.noteMarked(messages);
    lessons.noteDeletion(acceptedOnly({1}));  // the DELE of 2 was refused
    EXPECT_EQ(lessons.pending(), 1u);
    const TeachOutcome taught = lessons.teachAfterQuit(quit(true), learner, kNow);
    EXPECT_TRUE(taught.attempt.succeeded());
    EXPECT_EQ(taught.learned, 1);
    EXPECT_EQ(learner.model()->messages(), (TokenCounts{1, 0}));
    EXPECT_EQ(lessons.pending(), 0u);
}

TEST_F(RemovalLessonsTest, TwoRoundsBeforeOneQuitBothCount) {
    MessageList messages = listed();
    lessons.noteMarked(messages);
    lessons.noteDeletion(acceptedOnly({1}));
    // Index 2 is message 3. Message 1 is still marked in this list and is noted a second time, yet
    // the total below is 2, not 3: noting it again does not count it twice.
    messages.itemAt(2)->mark = DeletionMark::MarkedForDeletion;
    lessons.noteMarked(messages);
    lessons.noteDeletion(acceptedOnly({3}));
    EXPECT_EQ(lessons.teachAfterQuit(quit(true), learner, kNow).learned, 2);
}

TEST_F(RemovalLessonsTest, NothingIsLearnedWithoutTheQuitOrAfterADropOrAnUndo) {
    const MessageList messages = listed();
    lessons.noteMarked(messages);
    lessons.noteDeletion(acceptedOnly({1, 2}));
    EXPECT_EQ(lessons.teachAfterQuit(quit(false), learner, kNow).learned, 0);
    EXPECT_EQ(lessons.pending(), 0u);  // and forgotten: a later QUIT teaches nothing

    lessons.noteMarked(messages);
    DeletionOutcome dropped = acceptedOnly({1, 2});
    dropped.dropped = true;
    lessons.noteDeletion(dropped);
    EXPECT_EQ(lessons.pending(), 0u);

    lessons.noteMarked(messages);
    lessons.noteDeletion(acceptedOnly({1, 2}));
    lessons.forget();  // Undo Removals
    EXPECT_EQ(lessons.teachAfterQuit(quit(true), learner, kNow).learned, 0);
    // One learner served the three rounds above, so zero counts here cover them together.
    EXPECT_EQ(learner.model()->messages(), TokenCounts{});
}

}  // namespace
}  // namespace postvane
