/*
 * Checks shellNotifyIcon with no session bus, where icons added and removed and balloons are
 * reported on standard error. The fixture points descriptor 2 at a file in its own temp folder for
 * each test and reads that file back.
 */
#include "platform/notify/notify_icon.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// Standard error goes to a file for the fixture's life. Without a session
// bus, balloons must land there.
class NotifyIconTest : public ::testing::Test {
  protected:
    // temp_ and the environment members are built before this body, so the folder exists; flushing
    // first keeps earlier buffered output out of the file.
    NotifyIconTest() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int file = ::open((temp_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::close(file);
    }
    // Runs before the members are destroyed, so descriptor 2 is restored while the temp folder
    // still exists.
    ~NotifyIconTest() override {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    std::string errors() const { return testing::readFile(temp_ / "stderr"); }

    // The tip doubles as the balloon title; szInfo is not set here, so kNifInfo alone shows no
    // balloon.
    static NotifyIconData record(std::uint32_t id, std::u16string_view tip) {
        NotifyIconData data;
        data.cbSize = kNotifyIconDataSize;
        data.uID = id;
        data.uFlags = kNifMessage | kNifTip | kNifInfo;
        std::copy(tip.begin(), tip.end(), data.szTip);
        std::copy(tip.begin(), tip.end(), data.szInfoTitle);
        return data;
    }

    TempFolder temp_;
    ScopedEnv noBus_{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
    int saved_ = -1;
};

TEST_F(NotifyIconTest, IconsFollowTheAddModifyDeleteRules) {
    const NotifyIconData icon = record(7, u"Tip");
    const struct {
        std::uint32_t message;
        bool result;
    } steps[] = {
        {kNimModify, false}, {kNimSetVersion, false}, {kNimAdd, true},
        {kNimAdd, false},    {kNimModify, true},      {kNimSetVersion, true},
        {kNimDelete, true},  {kNimDelete, false},     {kNimModify, false},
    };
    // Modify and SetVersion fail unless the icon exists, Add fails if it does, Delete fails if it
    // does not; only Add and Delete write a line.
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        EXPECT_EQ(shellNotifyIcon(s.message, icon), s.result);
    }
    EXPECT_EQ(errors(), "tray: icon 7 added: Tip\ntray: icon 7 removed\n");
}

TEST_F(NotifyIconTest, WithoutASessionBusBalloonsGoToStandardError) {
    NotifyIconData icon = record(8, u"Caf\u00e9 title");
    ASSERT_TRUE(shellNotifyIcon(kNimAdd, icon));  // empty szInfo: no balloon
    const std::u16string text = u"Rotate \u00fcber";
    std::copy(text.begin(), text.end(), icon.szInfo);
    ASSERT_TRUE(shellNotifyIcon(kNimModify, icon));
    icon.uFlags &= ~kNifInfo;  // without the flag the text is not shown again
    ASSERT_TRUE(shellNotifyIcon(kNimModify, icon));
    const std::string expected =
        "tray: icon 8 added: Caf\u00e9 title\nCaf\u00e9 title: Rotate \u00fcber\n";
    // The balloon comes from the UTF-16 title and text as UTF-8 and may be written late, hence the
    // polling.
    EXPECT_TRUE(testing::eventually([&] { return errors() == expected; })) << errors();
}

}  // namespace
}  // namespace quillora::platform
