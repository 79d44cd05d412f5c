// The process list: the stand-in for a Toolhelp process snapshot.
//
// No state; any thread.
#pragma once

#include <string>
#include <vector>

namespace quillora::platform {

struct ProcessEntry {
    int pid = 0;
    std::string exeName;  // file name of the executable, without its folder
    // Runs as the calling process's user (the owner of /proc/<pid>, its
    // effective user), as a process of the same Windows session would.
    bool sameUser = false;
};

// Every process of the system that has an executable, in the order the
// system lists them (ascending process id).
std::vector<ProcessEntry> processSnapshot();

int currentProcessId();

// The process that started `pid` (its parent), or -1 when `pid` does not
// run. Read from /proc/<pid>/stat.
int parentProcessId(int pid);

}  // namespace quillora::platform
