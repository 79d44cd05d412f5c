// Every program answers --help and --version as Linux programs do: on
// standard output, with status 0, and without starting anything (no data
// folder, no registry, no display needed).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/version.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::testing {
namespace {

TEST(CommandLineTest, EveryProgramAnswersHelpAndVersionWithoutStarting) {
    const struct {
        const char* name;
        std::string path;
    } programs[] = {
        {"Quillora", QUILLORA_PROGRAM},
        {"QuilloraAssistant", QUILLORA_ASSISTANT},
        {"quillora-reg", QUILLORA_REG_TOOL},
        {"quillora-desktop", QUILLORA_DESKTOP_PROGRAM},
    };
    for (const auto& program : programs) {
        for (const std::string switchName : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(program.name) + " " + switchName);
            TempFolder home;
            const ChildResult result = runChild(program.path, {switchName},
                                                {{"DISPLAY", std::nullopt},
                                                 {"XDG_DATA_HOME", home / "data"},
                                                 {"XDG_CONFIG_HOME", home / "config"},
                                                 {"XDG_RUNTIME_DIR", home.path()},
                                                 {"QUILLORA_REGISTRY_DIR", home / "registry"}});
            EXPECT_EQ(result.exitCode, 0) << result.err;
            if (switchName == "--help") {
                EXPECT_TRUE(result.out.starts_with("Usage: ")) << result.out;
            } else {
                EXPECT_EQ(result.out,
                          std::string(program.name) + " " + std::string(kProgramVersion) + "\n");
            }
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(std::filesystem::is_empty(home.path()))
                << "something started: "
                << std::filesystem::begin(std::filesystem::directory_iterator(home.path()))->path();
        }
    }
}

}  // namespace
}  // namespace quillora::testing
