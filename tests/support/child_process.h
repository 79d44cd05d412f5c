// Runs a program as a child process and collects what it printed.
//
// Used on the test's main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillora::testing {

struct ChildResult {
    int exitCode = -1;  // -1 when the program did not run or did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (argv[0] is the program itself), with the
// test's environment changed by `environment` (std::nullopt unsets), feeding
// `input` to its standard input, and waits for it.
ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::optional<std::string>>& environment = {},
                     const std::string& input = {});

// The folder of the running test program (where the probes are built).
std::string testProgramFolder();

// This process's environment changed by `changes` (std::nullopt unsets), as
// NAME=value texts for a child.
std::vector<std::string> childEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes);

// The texts as a null-terminated argv/envp array; `texts` must outlive it.
std::vector<char*> argvPointers(std::vector<std::string>& texts);

}  // namespace quillora::testing
