// The process's own command line: the stand-in for GetCommandLineW.
//
// No state; any thread.
#pragma once

#include <string>
#include <vector>

namespace quillora::platform {

// The argument vector the process was started with, program path first, read
// from /proc/self/cmdline (available before main runs). Empty when it cannot
// be read.
std::vector<std::string> processArguments();

}  // namespace quillora::platform
