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

// True only when no process `pid` exists any more. A process of another
// user, or one that has ended but not been waited for (a zombie), still
// exists.
bool processEnded(int pid);

// True when `pid` belongs to this process's session: the programs of one
// session find each other's windows in one endpoint folder, named by
// XDG_RUNTIME_DIR (TMPDIR where that is unset), so a process started with
// other values (another login of the user, a test beside this one) lives in
// another session and cannot be reached. Read from /proc/<pid>/environ, the
// environment it was started with, against this process's current one; a
// process whose environment may not be read counts as of this session, so an
// instance is never overlooked; one that has just started is waited for
// until its environment is set up (a few microseconds), and one that ended
// meanwhile or is ending (a zombie) is of no session.
bool sharesSession(int pid);

// The process that started `pid` (its parent), or -1 when `pid` does not
// run. Read from /proc/<pid>/stat.
int parentProcessId(int pid);

}  // namespace quillora::platform
