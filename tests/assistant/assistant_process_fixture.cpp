/*
 * Runs the assistant as a child process against a notification recorder that SetUp starts first,
 * then drives it with window messages and assistant commands and reads back its per-start error
 * files, the recorder's balloon file and the user hive. The counter `starts_` ties each start to
 * its error file, so `errors()` and `startAssistant` must agree on numbering. The registry readers
 * go through raw platform calls rather than the program's own helpers. The waiting helpers poll
 * with `eventually` instead of blocking on the assistant.
 */
#include "tests/assistant/assistant_process_fixture.h"

#include <filesystem>
#include <sstream>

#include "browser/core/assistant_control.h"
#include "common/assistant_command.h"
#include "common/registry.h"
#include "common/text.h"
#include "platform/registry.h"
#include "platform/win32_error.h"
#include "tests/support/child_process.h"

namespace quillora::testing {
namespace {

namespace reg = platform;

// Opens the key in the user hive for querying and reads the value into a 4096-byte buffer; nullopt
// when either the open or the query does not succeed.
std::optional<std::vector<std::byte>> rawValue(const std::string& key, const std::string& name) {
    reg::RegistryKey handle;
    if (reg::regOpenKey(reg::RegistryHive::CurrentUser, utf8ToWide(key), reg::kKeyQueryValue,
                        handle) != reg::kErrorSuccess) {
        return std::nullopt;
    }
    std::vector<std::byte> data(4096);
    auto size = static_cast<std::uint32_t>(data.size());
    if (reg::regQueryValue(handle, utf8ToWide(name), nullptr, data.data(), &size) !=
        reg::kErrorSuccess) {
        return std::nullopt;
    }
    // The query sets `size` to the bytes it wrote, so the buffer shrinks to exactly the value's
    // data.
    data.resize(size);
    return data;
}

}  // namespace

void AssistantProcessTest::SetUp() {
    // The recorder registers on the session bus, so without one there is nothing to record
    // balloons on.
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    recorder_ = std::make_unique<BackgroundProcess>(
        testProgramFolder() + "/notification_recorder",
        std::vector<std::string>{temp_ / "balloons.txt"}, Environment{}, temp_ / "recorder.err");
    // Blocks until the recorder prints its first line, so no assistant starts before the recorder
    // listens.
    ASSERT_EQ(recorder_->readLine(), "ready");
}

std::unique_ptr<BackgroundProcess> AssistantProcessTest::startAssistant(
    const std::vector<std::string>& arguments, const Environment& extra) {
    // Incremented before naming, so the first start writes "assistant-1.err", the file `errors()`
    // reads by default.
    const std::string errorFile = temp_ / ("assistant-" + std::to_string(++starts_) + ".err");
    return std::make_unique<BackgroundProcess>(QUILLORA_ASSISTANT, arguments, extra, errorFile);
}

std::unique_ptr<BackgroundProcess> AssistantProcessTest::startRunningAssistant(
    const Environment& extra) {
    auto assistant = startAssistant({}, extra);
    // A non-fatal check: the test goes on with the process even if no window appeared, and the
    // message shows the latest start's standard error.
    EXPECT_TRUE(eventually([&] { return window() != 0; })) << errors(starts_);
    return assistant;
}

std::string AssistantProcessTest::errors(int start) const {
    return readFile(temp_ / ("assistant-" + std::to_string(start) + ".err"));
}

platform::WindowHandle AssistantProcessTest::window() const {
    platform::WindowHandle handle = 0;
    return platform::findWindow(kAssistantWindowClass, handle) == platform::kErrorSuccess ? handle
                                                                                          : 0;
}

std::intptr_t AssistantProcessTest::send(std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
    // Stays -1 when `sendMessage` fails, alongside the failed expectation.
    std::intptr_t result = -1;
    EXPECT_EQ(platform::sendMessage(window(), message, wParam, lParam, result),
              platform::kErrorSuccess)
        << "the assistant's standard error:\n"
        << errors(starts_);
    return result;
}

void AssistantProcessTest::command(std::int32_t code, std::int32_t value) {
    EXPECT_EQ(sendAssistantCommand(code, value), ErrorCode::kSuccess);
}

void AssistantProcessTest::quit(BackgroundProcess& assistant) {
    // Sends WM_COMMAND 1002, the id this fixture uses to end the assistant, then expects a clean
    // exit with status 0.
    send(platform::kWmCommand, 1002, 0);
    EXPECT_EQ(assistant.waitForExit(), 0);
}

std::vector<RecordedBalloon> AssistantProcessTest::balloons() const {
    std::vector<RecordedBalloon> result;
    std::istringstream lines(readFile(temp_ / "balloons.txt"));
    // Each line is id, app name, title, text and icon separated by tabs, with the desktop entry
    // running to the end of the line. For example, "7\tA\tT\tX\tq\tq" gives id 7. `stoul` throws
    // on a line whose id is not a number.
    for (std::string line; std::getline(lines, line);) {
        RecordedBalloon balloon;
        std::istringstream fields(line);
        std::string id;
        std::getline(fields, id, '\t');
        std::getline(fields, balloon.appName, '\t');
        std::getline(fields, balloon.title, '\t');
        std::getline(fields, balloon.text, '\t');
        std::getline(fields, balloon.icon, '\t');
        std::getline(fields, balloon.desktopEntry);
        balloon.id = static_cast<std::uint32_t>(std::stoul(id));
        result.push_back(balloon);
    }
    return result;
}

std::optional<RecordedBalloon> AssistantProcessTest::balloonNumber(std::size_t count) const {
    // `count` is 1-based: `balloonNumber(2)` waits for two lines and returns the second.
    if (!eventually([&] { return balloons().size() >= count; })) return std::nullopt;
    return balloons()[count - 1];
}

bool AssistantProcessTest::lastBalloonBecomes(const std::string& text) const {
    return eventually([&] {
        const auto all = balloons();
        return !all.empty() && all.back().text == text;
    });
}

void AssistantProcessTest::click(std::uint32_t id) {
    // The recorder reads this line on its standard input and answers with a click on that
    // notification.
    recorder_->writeLine("click " + std::to_string(id));
}

std::optional<std::uint32_t> AssistantProcessTest::dword(const std::string& key,
                                                         const std::string& name) {
    const auto data = rawValue(key, name);
    // Only 4-byte data counts as a DWORD; data of any other length gives nullopt.
    if (!data || data->size() != 4) return std::nullopt;
    return static_cast<std::uint32_t>(reg::regNumberFromData(*data));
}

std::optional<std::string> AssistantProcessTest::text(const std::string& key,
                                                      const std::string& name) {
    const auto data = rawValue(key, name);
    if (!data) return std::nullopt;
    const std::u16string units = reg::regSzUnits(*data);
    // Cuts at the first NUL unit, so stored units "10\0" give "10".
    return wideToUtf8(units.substr(0, units.find(u'\0')));
}

void AssistantProcessTest::setDword(const std::string& key, const std::string& name,
                                    std::uint32_t value) {
    ASSERT_EQ(writeRegistryDword(RegistryHive::CurrentUser, key, name, value), ErrorCode::kSuccess);
}

void AssistantProcessTest::setText(const std::string& key, const std::string& name,
                                   const std::string& value) {
    ASSERT_EQ(writeRegistryString(RegistryHive::CurrentUser, key, name, value),
              ErrorCode::kSuccess);
}

void AssistantProcessTest::installMainProgram() {
    // `copy_file` with default options throws if the target exists, so this runs once per test.
    // InstallPath then points the machine hive at the install folder.
    std::filesystem::create_directories(installFolder() + "/browser");
    std::filesystem::copy_file(testProgramFolder() + "/argument_recorder",
                               installFolder() + std::string(kMainProgramRelativePath));
    ASSERT_EQ(writeRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath",
                                  installFolder()),
              ErrorCode::kSuccess);
}

}  // namespace quillora::testing
