// Every program answers --help and --version as Linux programs do: on
// standard output, with status 0, and without starting anything (no data
// folder, no registry, no display needed). quillora-reg and quillora-desktop
// refuse a switch they do not know with one line on standard error and
// status 2; Quillora and QuilloraAssistant ignore it (Windows hands a
// screensaver switches such as /p) and go on to start, which on a display
// that does not answer ends with their reason for not starting.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/version.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::testing {
namespace {

struct BadSwitch {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;  // whole, or its start when `startsWith`
    bool startsWith = false;
};

TEST(CommandLineTest, EveryProgramAnswersHelpVersionAndABadSwitch) {
    const std::string notAnswering = "the X display \":9999\" cannot be reached";
    const std::string syntax =
        "ERROR: Invalid syntax.\nType \"QUILLORA-REG QUERY /?\" for usage.\n";
    const struct {
        const char* name;
        std::string path;
        std::vector<BadSwitch> badSwitches;
    } programs[] = {
        {"Quillora",
         QUILLORA_PROGRAM,
         {{{"--no-such-switch"}, 1, "Quillora cannot start: " + notAnswering, true},
          {{"/p", "1234"}, 1, "Quillora cannot start: " + notAnswering, true}}},
        {"QuilloraAssistant",
         QUILLORA_ASSISTANT,
         {{{"--no-such-switch"}, 1, "QuilloraAssistant cannot start: " + notAnswering, true},
          {{"/p"}, 1, "QuilloraAssistant cannot start: " + notAnswering, true}}},
        {"quillora-reg",
         QUILLORA_REG_TOOL,
         {{{"--no-such-switch"},
           2,
           "quillora-reg: unknown switch --no-such-switch (see quillora-reg --help)\n"},
          {{"QUERY", "HKCU", "--no-such-switch"},
           2,
           "quillora-reg: unknown switch --no-such-switch (see quillora-reg --help)\n"},
          {{"QUERY", "HKCU", "/p"}, 2, syntax}}},
        {"quillora-desktop",
         QUILLORA_DESKTOP_PROGRAM,
         {{{"--no-such-switch"},
           2,
           "quillora-desktop: unknown option --no-such-switch (see quillora-desktop --help)\n"},
          {{"/p"}, 2, "quillora-desktop: unknown option /p (see quillora-desktop --help)\n"}}},
    };
    for (const auto& program : programs) {
        std::vector<BadSwitch> runs = {{{"--help"}, 0, ""}, {{"--version"}, 0, ""}};
        runs.insert(runs.end(), program.badSwitches.begin(), program.badSwitches.end());
        for (const BadSwitch& run : runs) {
            const std::string first = run.arguments.front();
            SCOPED_TRACE(std::string(program.name) + " " + first);
            TempFolder home;
            const ChildResult result = runChild(program.path, run.arguments,
                                                {{"DISPLAY", ":9999"},
                                                 {"WAYLAND_DISPLAY", std::nullopt},
                                                 {"XDG_SESSION_TYPE", std::nullopt},
                                                 {"XDG_DATA_HOME", home / "data"},
                                                 {"XDG_CONFIG_HOME", home / "config"},
                                                 {"XDG_RUNTIME_DIR", home.path()},
                                                 {"QUILLORA_REGISTRY_DIR", home / "registry"}});
            EXPECT_EQ(result.exitCode, run.exitCode) << result.err;
            if (first == "--help") {
                EXPECT_TRUE(result.out.starts_with("Usage: ")) << result.out;
                EXPECT_NE(result.out.find("Exit status"), std::string::npos) << result.out;
            } else if (first == "--version") {
                EXPECT_EQ(result.out,
                          std::string(program.name) + " " + std::string(kProgramVersion) + "\n");
            } else {
                EXPECT_EQ(result.out, "");
            }
            if (run.startsWith) {
                EXPECT_TRUE(result.err.starts_with(run.err)) << result.err;
            } else {
                EXPECT_EQ(result.err, run.err);
            }
            EXPECT_TRUE(std::filesystem::is_empty(home.path()))
                << "something started: "
                << std::filesystem::begin(std::filesystem::directory_iterator(home.path()))->path();
        }
    }
}

}  // namespace
}  // namespace quillora::testing
