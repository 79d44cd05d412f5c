// Opening the program Quillora from the assistant (menu item "Open Quillora"
// and a click on the new-client or new-content balloon).
//
// No state; called on the assistant's main thread.
#pragma once

namespace quillora::assistant {

// Starts InstallPath + "/browser/Quillora" with "--src=assistant" when that
// file exists; does nothing, and shows nothing, when it does not.
void openMainProgram();

}  // namespace quillora::assistant
