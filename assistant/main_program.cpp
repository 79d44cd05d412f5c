/*
 * Builds Quillora's path from the machine-wide InstallPath and starts it with a source switch when
 * that file exists.
 */
#include "assistant/main_program.h"

#include <string>

#include "common/assistant_command.h"
#include "common/files.h"
#include "common/registry.h"
#include "platform/process_launch.h"

namespace quillora::assistant {

void openMainProgram() {
    const std::string path =
        readRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath") +
        std::string(kMainProgramRelativePath);
    if (!fileExists(path)) return;
    (void)platform::shellExecute(path, {"--src=assistant"});
}

}  // namespace quillora::assistant
