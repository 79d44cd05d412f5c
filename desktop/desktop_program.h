// The program quillora-desktop from its arguments to its exit status: the
// options, the stop signals, the one X connection, the one-per-display lock,
// the crash reporter, the log, the back end and the service's loop.
//
// Runs on the program's main thread, which becomes the service's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/wallpaper/back_end_duty.h"
#include "desktop/x11/x_connection.h"

namespace quillora::desktop {

// Exit statuses: 0 when the display went away, a stop signal came (SIGTERM,
// SIGHUP, SIGINT: everything it changed is put back first), or another
// instance already serves it (what was asked for is running); 1 for no display, or a lock or
// log that cannot be made; 2 for an unknown option. Each failure says why in
// one line on standard error.
int runDesktopProgram(const std::vector<std::string>& arguments);

// The back end for this session, and the desktop's own service it follows;
// the only place one is chosen.
std::unique_ptr<BackEndDuty> makeBackEnd(XConnection& connection);

}  // namespace quillora::desktop
