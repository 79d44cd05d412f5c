// quillora-desktop: shows on the X desktop what the user hive says it shows.
#include "desktop/desktop_program.h"
#include "platform/command_line.h"

int main() { return quillora::desktop::runDesktopProgram(quillora::platform::processArguments()); }
