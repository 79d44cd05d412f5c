// quillora-reg: reads and changes the registry hives from a shell.
#include <iostream>
#include <string>
#include <vector>

#include "common/information_switches.h"
#include "tools/reg_tool.h"

namespace {

// The text for --help, handed to answerInformationSwitches; its exit statuses are the codes
// RegTool::run returns, plus 2 from main's own switch check.
constexpr std::string_view kUsage =
    "Usage: quillora-reg QUERY|ADD|DELETE KeyName [parameters]\n"
    "Reads and changes Quillora's registry hives as Windows' reg does: HKCU, the\n"
    "user's (${XDG_CONFIG_HOME:-~/.config}/quillora/registry), and HKLM, the\n"
    "machine's (/etc/quillora/registry); QUILLORA_REGISTRY_DIR holds both instead.\n"
    "\n"
    "  quillora-reg QUERY KeyName [/v ValueName | /ve]\n"
    "  quillora-reg ADD KeyName [/v ValueName | /ve] [/t REG_SZ|REG_DWORD] [/d Data] [/f]\n"
    "  quillora-reg DELETE KeyName [/v ValueName | /ve] [/f]\n"
    "  quillora-reg OPERATION /?  the parameters of one operation\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 on success (also when a prompt is answered No); 1 when the\n"
    "operation fails (a missing key or value, access denied, a corrupt hive); 2\n"
    "for wrong syntax or an unknown switch.\n";

// A GNU-style switch the tool does not know: the operations' own switches
// start with "/", so anything after "--" is a mistake.
bool unknownLongSwitch(const std::string& argument) {
    // Only exactly "--help" and "--version" pass; a bare "--" also counts as unknown.
    return argument.starts_with("--") && argument != "--help" && argument != "--version";
}

}  // namespace

int main(int argc, char** argv) {
    // The whole argv, program name included, goes to the information-switch check; RegTool gets
    // only what follows the name.
    const std::vector<std::string> all(argv, argv + argc);
    if (const std::optional<int> status =
            quillora::answerInformationSwitches(all, "quillora-reg", kUsage)) {
        // A status here means the switch was answered and nothing else runs.
        return *status;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Every argument is checked before any operation runs, including those that follow /v or /d,
    // so no hive is touched when an unknown long switch appears anywhere.
    for (const std::string& argument : args) {
        if (unknownLongSwitch(argument)) {
            std::cerr << "quillora-reg: unknown switch " << argument
                      << " (see quillora-reg --help)\n";
            return 2;
        }
    }
    // RegTool reads prompt answers from stdin and writes to stdout and stderr; its return value
    // becomes the exit status.
    return quillora::tools::RegTool(std::cin, std::cout, std::cerr).run(args);
}
