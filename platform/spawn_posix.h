// The one way the platform starts a program: posix_spawn, never through a
// shell, in a session (and so a process group) of its own, with standard
// input from /dev/null and no signal blocked. Shared by the fire-and-forget starts of
// process_launch.h and the waited-on ChildProcess.
//
// No state; any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quillora::platform {

// Starts `program` (looked up on PATH when `searchPath`) with `argv`, argv[0]
// included. Answers 0 and the child's id in `child`, or the errno value of
// the failed start (ENOENT, EACCES ...). Nobody reaps the child: the caller
// must.
int spawnInOwnSession(const std::string& program, bool searchPath, std::vector<std::string> argv,
                      pid_t& child);

// Reaps `child` in a thread of its own when it ends, so that it leaves no
// zombie and its starter never blocks.
void reapInBackground(pid_t child);

}  // namespace quillora::platform
