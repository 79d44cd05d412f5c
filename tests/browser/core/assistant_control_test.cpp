/*
 * Tests how the browser starts the assistant and sends it commands. The fixture sandboxes the
 * registry, points XDG_RUNTIME_DIR at a temporary folder, and can install the argument_recorder
 * program under InstallPath so that each start adds a line to arguments.txt.
 * ensureAssistantRunning and launchAssistant are checked for the error each missing piece yields,
 * for starting the program, and for doing nothing while a process named QuilloraAssistant runs.
 * sendAssistantCommand is checked against a test window that receives WM_COPYDATA.
 */
#include "browser/core/assistant_control.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/assistant_command.h"
#include "common/processes.h"
#include "common/registry.h"
#include "platform/window_messages.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_thread.h"

namespace quillora {
namespace {

using testing::RegistrySandbox;
using testing::ScopedEnv;
using testing::TempFolder;

class AssistantControlTest : public ::testing::Test {
  protected:
    void setInstallPath(const std::string& path) {
        ASSERT_EQ(writeRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath", path),
                  ErrorCode::kSuccess);
    }
    // A stand-in for the assistant that records how it was started.
    void installAssistant() {
        std::filesystem::create_directories(temp_ / "install/assistant");
        // The copy goes to install plus kAssistantRelativePath, which is where the code under test
        // looks for the program.
        std::filesystem::copy_file(testing::testProgramFolder() + "/argument_recorder",
                                   temp_ / "install" + std::string(kAssistantRelativePath));
        setInstallPath(temp_ / "install");
    }
    std::string started() const {
        // Reads arguments.txt from the assistant folder; it is empty while nothing has started,
        // and each start adds a "run" line.
        return testing::readFile(temp_ / "install/assistant/arguments.txt");
    }

    RegistrySandbox registry_;
    TempFolder temp_;
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
};

TEST_F(AssistantControlTest, StartingReportsWhatIsMissing) {
    // The two calls report failures differently: ensureAssistantRunning names the cause, while
    // launchAssistant returns kAssistantNotStarted for each failure shown here.
    EXPECT_EQ(ensureAssistantRunning(), ErrorCode::kRegistryReadFailed);  // no InstallPath
    EXPECT_EQ(launchAssistant(), ErrorCode::kAssistantNotStarted);
    setInstallPath(temp_ / "nothing-here");
    EXPECT_EQ(ensureAssistantRunning(), ErrorCode::kAssistantNotInstalled);
    EXPECT_EQ(launchAssistant(), ErrorCode::kAssistantNotStarted);
    // An empty InstallPath is treated like a missing one, not like a path that lacks the
    // assistant.
    setInstallPath("");
    EXPECT_EQ(ensureAssistantRunning(), ErrorCode::kRegistryReadFailed);
}

// Both start the program without arguments: CreateProcessW gets no command
// line, ShellExecuteW no parameters.
TEST_F(AssistantControlTest, BothWaysStartTheInstalledProgram) {
    installAssistant();
    EXPECT_EQ(ensureAssistantRunning(), ErrorCode::kSuccess);
    EXPECT_TRUE(testing::eventually([&] { return started() == "run\n"; }));
    // The second way also leaves a running assistant alone: wait until the
    // first stand-in has ended.
    ASSERT_TRUE(testing::eventually([] { return findProcessByName("QuilloraAssistant") < 0; }));
    EXPECT_EQ(launchAssistant(), ErrorCode::kSuccess);
    EXPECT_TRUE(testing::eventually([&] { return started() == "run\nrun\n"; }));
}

TEST_F(AssistantControlTest, NothingStartsWhileAnAssistantRuns) {
    installAssistant();
    // /bin/sleep copied under the assistant's name gives a matching process that lives for 30
    // seconds.
    std::filesystem::copy_file("/bin/sleep", temp_ / "QuilloraAssistant");
    testing::BackgroundProcess running(temp_ / "QuilloraAssistant", {"30"}, {}, temp_ / "err");
    ASSERT_TRUE(testing::eventually([] { return findProcessByName("QuilloraAssistant") > 0; }));
    EXPECT_EQ(ensureAssistantRunning(), ErrorCode::kSuccess);
    EXPECT_EQ(launchAssistant(), ErrorCode::kSuccess);
    // Neither call started the installed recorder, so its file was never written.
    EXPECT_EQ(started(), "");
}

// The command reaches the window of class "Quillora Assistant" as an 8-byte
// WM_COPYDATA and the sender waits until it was handled.
TEST_F(AssistantControlTest, SendingDeliversOneRecordAndWaits) {
    // Without a window of kAssistantWindowClass the send returns kNotFound.
    EXPECT_EQ(sendAssistantCommand(StopRotation, 0), ErrorCode::kNotFound);  // no window
    std::vector<std::vector<std::byte>> received;
    testing::WindowThread assistant(
        kAssistantWindowClass,
        [&](platform::WindowHandle, std::uint32_t message, std::uintptr_t,
            std::intptr_t lParam) -> std::intptr_t {
            if (message != platform::kWmCopyData) return 0;
            const auto* data = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
            const auto* bytes = static_cast<const std::byte*>(data->lpData);
            received.emplace_back(bytes, bytes + data->cbData);
            // The second message is answered with -5, which the send reports as kFailure.
            return received.size() == 2 ? -5 : 0;
        });
    ASSERT_NE(assistant.window(), 0u);
    EXPECT_EQ(sendAssistantCommand(SetRotationInterval, 600), ErrorCode::kSuccess);
    // The count is checked straight after the call, so the send must wait for the window procedure
    // to return.
    ASSERT_EQ(received.size(), 1u);  // handled before the send returned
    // The expected bytes come from the shared encoder, so the test requires only that the record
    // arrives unchanged.
    const auto expected = encodeAssistantCommand({SetRotationInterval, 600});
    EXPECT_EQ(received[0], std::vector<std::byte>(expected.begin(), expected.end()));
    EXPECT_EQ(sendAssistantCommand(NotifyNewClient, 1), ErrorCode::kFailure);  // a negative answer
    assistant.stop();
    // Once the window thread stops, its window is gone and the lookup fails again.
    EXPECT_EQ(sendAssistantCommand(StopRotation, 0), ErrorCode::kNotFound);
}

}  // namespace
}  // namespace quillora
