#include "browser/queries/update_question_window.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// Each test has its own folder of window endpoints, so no window of a
// program that runs beside the tests can answer.
class UpdateQuestionWindowTest : public ::testing::Test {
  protected:
    TempFolder runtimeFolder;
    ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtimeFolder.path()};
    UpdateQuestionWindow window;
    std::atomic<int> asked{0};
};

// What the other configurator hears is what the checker says: a question
// shown again, or none open.
TEST_F(UpdateQuestionWindowTest, ARequestIsAnsweredByTheCheckersQuestion) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "a question is open" : "no question is open");
        asked = 0;
        ASSERT_TRUE(window.start([this, open] {
            ++asked;
            return open;
        }));
        EXPECT_EQ(bringOtherInstancesQuestionForward(), open);
        EXPECT_EQ(asked, 1);
        window.stop();
    }
}

TEST_F(UpdateQuestionWindowTest, WithoutTheWindowNothingIsBroughtForward) {
    EXPECT_FALSE(bringOtherInstancesQuestionForward());
    ASSERT_TRUE(window.start([] { return true; }));
    window.stop();
    EXPECT_FALSE(bringOtherInstancesQuestionForward());
}

// Every configurator window runs the checker's set-up again; the window made
// by the first stays, with its answerer.
TEST_F(UpdateQuestionWindowTest, ASecondStartKeepsTheWindow) {
    ASSERT_TRUE(window.start([this] {
        ++asked;
        return true;
    }));
    EXPECT_TRUE(window.start([] { return false; }));
    EXPECT_TRUE(bringOtherInstancesQuestionForward());
    EXPECT_EQ(asked, 1);
}

// One window of the class per user: a second instance's cannot be made.
TEST_F(UpdateQuestionWindowTest, AnotherWindowOfTheClassKeepsItsPlace) {
    ASSERT_TRUE(window.start([] { return true; }));
    UpdateQuestionWindow second;
    EXPECT_FALSE(second.start([] { return false; }));
    EXPECT_TRUE(bringOtherInstancesQuestionForward());
}

}  // namespace
}  // namespace quillora
