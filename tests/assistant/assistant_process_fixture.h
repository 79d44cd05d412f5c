// AssistantProcessTest: runs the real QuilloraAssistant beside the test, on a
// registry folder, data folder and runtime folder of the test's own, with a
// recording notification service on the test's private session bus (the
// tests run under dbus-run-session). The test drives the assistant from
// outside, as Quillora and the user do, and reads what it left: registry
// values, balloons, its standard error.
//
// Used on the test's main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assistant/assistant_settings.h"
#include "platform/window_messages.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::testing {

// Where the assistant keeps its settings, as the program names it.
inline const std::string kAssistantKey(assistant::AssistantKey);

struct RecordedBalloon {
    std::uint32_t id = 0;
    std::string appName;
    std::string title;
    std::string text;
    std::string icon;          // the notification's app_icon
    std::string desktopEntry;  // its "desktop-entry" hint
};

class AssistantProcessTest : public ::testing::Test {
  protected:
    using Environment = std::map<std::string, std::optional<std::string>>;

    void SetUp() override;

    // Starts an assistant with the test's environment changed by `extra`;
    // the Nth start writes its standard error to "assistant-N.err".
    std::unique_ptr<BackgroundProcess> startAssistant(
        const std::vector<std::string>& arguments = {}, const Environment& extra = {});
    // Starts one and waits until its window answers.
    std::unique_ptr<BackgroundProcess> startRunningAssistant(const Environment& extra = {});
    std::string errors(int start = 1) const;

    // The assistant's window, or 0 when none lives.
    platform::WindowHandle window() const;
    std::intptr_t send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    void command(std::int32_t code, std::int32_t value);
    void quit(BackgroundProcess& assistant);

    std::vector<RecordedBalloon> balloons() const;
    // Waits until `count` balloons were recorded; the last one then.
    std::optional<RecordedBalloon> balloonNumber(std::size_t count) const;
    // Waits until the latest balloon has `text` (one command may cause more
    // than one reload, so earlier balloons may come in between).
    bool lastBalloonBecomes(const std::string& text) const;
    void click(std::uint32_t id);

    // Values of the user hive; nullopt when missing.
    static std::optional<std::uint32_t> dword(const std::string& key, const std::string& name);
    static std::optional<std::string> text(const std::string& key, const std::string& name);
    static void setDword(const std::string& key, const std::string& name, std::uint32_t value);
    static void setText(const std::string& key, const std::string& name, const std::string& value);

    // InstallPath in the machine hive, with a stand-in for Quillora below it
    // that records its arguments in installFolder()/browser/arguments.txt.
    void installMainProgram();
    std::string installFolder() const { return temp_ / "install"; }

    TempFolder temp_;

  private:
    ScopedEnv registry_{"QUILLORA_REGISTRY_DIR", temp_ / "registry"};
    ScopedEnv data_{"XDG_DATA_HOME", temp_ / "data"};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_ / "run"};
    ScopedEnv osVersion_{"QUILLORA_OS_VERSION", "6.1"};
    ScopedEnv display_{"DISPLAY", std::nullopt};
    std::unique_ptr<BackgroundProcess> recorder_;
    int starts_ = 0;
};

}  // namespace quillora::testing
