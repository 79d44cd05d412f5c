// RegTool: the quillora-reg command line - query, add and delete keys and
// values of the hives, with the messages, prompts and exit codes of the
// Windows registry console tool, so scripts written for one work with the
// other; only wrong syntax ends with 2 rather than 1, as Linux tools do.
//
// Made by main() (or a test) for one run and used on that thread only. It
// owns nothing: the three streams belong to the caller.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win32_error.h"
#include "tools/reg_command.h"

namespace quillora::tools {

class RegTool {
  public:
    RegTool(std::istream& in, std::ostream& out, std::ostream& err);

    // Runs the arguments after the program name; the process exit code: 0 on
    // success (also when the user declines a prompt), 2 for wrong syntax, 1
    // for any other error.
    int run(std::span<const std::string> args);

  private:
    int query(const RegCommand& command);
    int add(const RegCommand& command);
    int remove(const RegCommand& command);

    void printValue(const std::string& name, std::uint32_t type,
                    const std::vector<std::byte>& data);
    // Asks a Yes/No question on the streams; end of input counts as No.
    bool confirm(const std::string& question);
    int syntaxError(RegSyntax syntax, RegOperation operation);
    int failure(platform::Win32Error win32Error);
    int success();

    platform::RegistryHive hive_ = platform::RegistryHive::CurrentUser;  // of the command run
    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace quillora::tools
