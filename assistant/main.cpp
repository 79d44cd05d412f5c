// QuilloraAssistant: the wallpaper assistant's tray program.
#include "assistant/assistant_app.h"
#include "platform/command_line.h"

int main() { return quillora::assistant::runAssistant(quillora::platform::processArguments()); }
