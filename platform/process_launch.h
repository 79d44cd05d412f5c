// Starting programs: the stand-in for CreateProcessW and ShellExecuteW
// ("open").
//
// Programs are started with posix_spawn, never through a shell (a detached
// start has one as a go-between, with a fixed command), with the
// arguments given as separate strings (no command line is parsed), in a
// session of their own so that they outlive the starter's terminal, with
// standard input from /dev/null. The starter does not wait; a thread of this
// module reaps the child when it ends. No other state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_error.h"

namespace quillora::platform {

// CreateProcessW: argv is `path` followed by `arguments`. Answers a Windows
// error number (kErrorFileNotFound, kErrorAccessDenied ...).
Win32Error startProcess(const std::string& path, const std::vector<std::string>& arguments);

// Starts a program that must not belong to its starter: a session service
// that outlives it and is never counted among its children. As startProcess,
// but the program's parent is a /bin/sh that only starts it in the
// background and ends (the program passes to the system's reaper); the
// arguments still reach the program as they are ("$@"), never read as a
// command line. kErrorFileNotFound or kErrorAccessDenied when `path` is not
// an executable file; a later failure of the program's own start is not seen.
Win32Error startDetachedProcess(const std::string& path, const std::vector<std::string>& arguments);

// ShellExecuteW with the verb "open": an executable file is started as
// startProcess does; any other file or address is handed to xdg-open as its
// one argument. The result follows ShellExecuteW: above 32 on success, else
// 2 (file not found), 5 (access denied) or 31 (no program to open it).
std::intptr_t shellExecute(const std::string& file, const std::vector<std::string>& arguments);

// Hands an address to the desktop (xdg-open, found on PATH) as its one
// argument, never as a file to run. The caller decides which addresses may
// go; false when xdg-open could not be started.
bool openWithDesktop(const std::string& address);

}  // namespace quillora::platform
