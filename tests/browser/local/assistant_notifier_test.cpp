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
            const int call = calls++;
            if (auto failure = failures.find(call); failure != failures.end()) {
                return failure->second;
            }
            sent.emplace_back(command, value);
            return error::kSuccess;
        };
    }
};

class AssistantNotifierTest : public ::testing::Test {
  protected:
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
    const Case cases[] = {
        {0, true, error::kSuccess, {{2002, 1}}}, {0, false, error::kSuccess, {{2002, 0}}},
        {1, true, error::kSuccess, {{2001, 1}}}, {1, false, error::kSuccess, {{2001, 0}}},
        {7, true, error::kBadArguments, {}},  // recorded, not sent
        {-1, false, error::kBadArguments, {}},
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
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, true), error::kSuccess);  // empty
    EXPECT_TRUE(recorder.sent.empty());
    ASSERT_EQ(notifier.notify(0, true), error::kSuccess);
    ASSERT_EQ(notifier.notify(1, false), error::kSuccess);
    ASSERT_EQ(notifier.notify(1, true), error::kSuccess);
    recorder.sent.clear();
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), error::kSuccess);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                 {2002, 1}, {2001, 0}, {2001, 1}}));
    EXPECT_EQ(history.entries().size(), 3u);  // a replay records nothing
}

TEST_F(AssistantNotifierTest, ReplayStopsAtTheFirstFailureAndStartsOverNextTime) {
    ASSERT_EQ(notifier.notify(0, true), error::kSuccess);   // call 0
    ASSERT_EQ(notifier.notify(1, true), error::kSuccess);   // call 1
    ASSERT_EQ(notifier.notify(0, false), error::kSuccess);  // call 2
    recorder.sent.clear();
    recorder.failures[4] = error::kNotFound;  // the replay's second send
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), error::kNotFound);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2002, 1}}));
    recorder.sent.clear();
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), error::kSuccess);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                 {2002, 1}, {2001, 1}, {2002, 0}}));
}

TEST_F(AssistantNotifierTest, NoticeThatCouldNotBeDeliveredIsKeptForTheReplay) {
    recorder.failures[0] = error::kFailure;
    EXPECT_EQ(notifier.notify(1, true), error::kFailure);
    EXPECT_TRUE(recorder.sent.empty());
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), error::kSuccess);
    EXPECT_EQ(recorder.sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2001, 1}}));
}

TEST_F(AssistantNotifierTest, ReplayOfAKindWithoutCommandStopsThere) {
    ASSERT_EQ(notifier.notify(9, true), error::kBadArguments);
    ASSERT_EQ(notifier.notify(0, true), error::kSuccess);
    recorder.sent.clear();
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), error::kBadArguments);
    EXPECT_TRUE(recorder.sent.empty());
}

TEST(NotificationHistoryTest, WithoutASenderEverySendFailsButIsRecorded) {
    NotificationHistory history;
    AssistantNotifier notifier(history);
    EXPECT_EQ(notifier.notify(0, true), error::kFailure);
    EXPECT_EQ(notifier.notify(AssistantNotifier::kReplay, false), error::kFailure);
    EXPECT_EQ(history.entries().size(), 1u);
}

TEST(NotificationHistoryTest, NotifiersShareTheProcessWideHistory) {
    NotificationHistory& shared = NotificationHistory::instance();
    const std::size_t before = shared.entries().size();
    AssistantNotifier first;
    AssistantNotifier second;
    (void)first.notify(0, true);
    (void)second.notify(1, false);
    EXPECT_EQ(shared.entries().size(), before + 2);
    EXPECT_EQ(&NotificationHistory::instance(), &shared);
}

}  // namespace
}  // namespace quillora
