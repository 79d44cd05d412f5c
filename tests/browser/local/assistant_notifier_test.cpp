/*
 * Tests the assistant notifier and its history. Each notice is recorded and then sent as a command
 * whose value is the flag, and a replay sends the recorded notices again in order. A recording
 * sender captures commands and can fail chosen calls. This shows that a replay stops at the first
 * failure, and that a notice is recorded even when its send fails or its kind has no command.
 */
#include "browser/local/assistant_notifier.h"

#include <map>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Entry = NotificationHistory::Entry;

// Records every command; the sends numbered in `failures` (from 0) fail with
// the given code.
struct RecordingSender {
    std::vector<std::pair<std::int32_t, std::int32_t>> sent;
    std::map<int, ErrorCode> failures;
    int calls = 0;

    AssistantSender sender() {
        return [this](std::int32_t command, std::int32_t value) {
            // The call is numbered before the failure check, so a failed call still uses up its
            // number; failed calls are not added to `sent`.
            const int call = calls++;
            if (auto failure = failures.find(call); failure != failures.end()) {
                return failure->second;
            }
            sent.emplace_back(command, value);
            return ErrorCode::kSuccess;
        };
    }
};

class AssistantNotifierTest : public ::testing::Test {
  protected:
    // The sender is set on the history, and the notifier built over it sends through that sender.
    AssistantNotifierTest() { history.setSender(recorder.sender()); }

    std::vector<std::pair<std::int32_t, bool>> recorded() {
        std::vector<std::pair<std::int32_t, bool>> result;
        for (const Entry& entry : history.entries()) result.emplace_back(entry.kind, entry.flag);
        return result;
    }

    NotificationHistory history;
    RecordingSender recorder;
    AssistantNotifier notifier{history};
};

TEST_F(AssistantNotifierTest, EachKindSendsItsCommandWithTheFlagAsValue) {
    struct Case {
        std::int32_t kind;
        bool flag;
        ErrorCode code;
        std::vector<std::pair<std::int32_t, std::int32_t>> sent;
    };
    // Kind 0 maps to command 2002 and kind 1 to 2001, with true sent as 1 and false as 0. Other
    // kinds return kBadArguments and send nothing, yet are recorded, as the final history check
    // shows.
    const Case cases[] = {
        {0, true, ErrorCode::kSuccess, {{2002, 1}}}, {0, false, ErrorCode::kSuccess, {{2002, 0}}},
        {1, true, ErrorCode::kSuccess, {{2001, 1}}}, {1, false, ErrorCode::kSuccess, {{2001, 0}}},
        {7, true, ErrorCode::kBadArguments, {}},  // recorded, not sent
        {-1, false, ErrorCode::kBadArguments, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.flag ? " true" : " false"));
        recorder.sent.clear();
        EXPECT_EQ(notifier.notify(c.kind, c.flag), c.code);
        EXPECT_EQ(recorder.sent, c.sent);
    }
    EXPECT_EQ(recorded(),
              (std::vector<std::pair<std::int32_t, bool>>{
                  {0, true}, {0, false}, {1, true}, {1, false}, {7, true}, {-1, false}}));
}

TEST_F(AssistantNotifierTest, ReplaySendsTheHistoryAgainInOrder) {
    // A replay of an empty history succeeds and sends nothing.
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, true), ErrorCode::kSuccess);  // empty
    EXPECT_TRUE(recorder.sent.empty());
    ASSERT_EQ(notifier.notify(0, true), ErrorCode::kSuccess);
    ASSERT_EQ(notifier.notify(1, false), ErrorCode::kSuccess);
    ASSERT_EQ(notifier.notify(1, true), ErrorCode::kSuccess);
    recorder.sent.clear();
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), ErrorCode::kSuccess);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                 {2002, 1}, {2001, 0}, {2001, 1}}));
    EXPECT_EQ(history.entries().size(), 3u);  // a replay records nothing
}

TEST_F(AssistantNotifierTest, ReplayStopsAtTheFirstFailureAndStartsOverNextTime) {
    ASSERT_EQ(notifier.notify(0, true), ErrorCode::kSuccess);   // call 0
    ASSERT_EQ(notifier.notify(1, true), ErrorCode::kSuccess);   // call 1
    ASSERT_EQ(notifier.notify(0, false), ErrorCode::kSuccess);  // call 2
    recorder.sent.clear();
    // The numbering continues from the three notices, so the replay's first send is call 3 and
    // succeeds; it then stops without sending the third entry.
    recorder.failures[4] = ErrorCode::kNotFound;  // the replay's second send
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), ErrorCode::kNotFound);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2002, 1}}));
    recorder.sent.clear();
    // The next replay starts again from the first entry, not from where the failed one stopped.
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), ErrorCode::kSuccess);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                 {2002, 1}, {2001, 1}, {2002, 0}}));
}

TEST_F(AssistantNotifierTest, NoticeThatCouldNotBeDeliveredIsKeptForTheReplay) {
    recorder.failures[0] = ErrorCode::kFailure;
    // The failed send still records the notice, so the replay that follows sends it.
    EXPECT_EQ(notifier.notify(1, true), ErrorCode::kFailure);
    EXPECT_TRUE(recorder.sent.empty());
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), ErrorCode::kSuccess);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2001, 1}}));
}

TEST_F(AssistantNotifierTest, ReplayOfAKindWithoutCommandStopsThere) {
    // Kind 9 is recorded first, so the replay fails on it before reaching kind 0 and sends
    // nothing.
    ASSERT_EQ(notifier.notify(9, true), ErrorCode::kBadArguments);
    ASSERT_EQ(notifier.notify(0, true), ErrorCode::kSuccess);
    recorder.sent.clear();
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), ErrorCode::kBadArguments);
    EXPECT_TRUE(recorder.sent.empty());
}

TEST(NotificationHistoryTest, WithoutASenderEverySendFailsButIsRecorded) {
    NotificationHistory history;
    AssistantNotifier notifier(history);
    // With no sender set, both a notice and a replay return kFailure, yet the notice is recorded.
    EXPECT_EQ(notifier.notify(0, true), ErrorCode::kFailure);
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), ErrorCode::kFailure);
    EXPECT_EQ(history.entries().size(), 1u);
}

TEST(NotificationHistoryTest, NotifiersShareTheProcessWideHistory) {
    NotificationHistory& shared = NotificationHistory::instance();
    // The history is process-wide and may already hold entries, so the count is compared with the
    // size taken here.
    const std::size_t before = shared.entries().size();
    // Notifiers made without a history use NotificationHistory::instance().
    AssistantNotifier first;
    AssistantNotifier second;
    (void)first.notify(0, true);
    (void)second.notify(1, false);
    EXPECT_EQ(shared.entries().size(), before + 2);
    EXPECT_EQ(&NotificationHistory::instance(), &shared);
}

}  // namespace
}  // namespace quillora
