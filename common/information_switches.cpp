/*
 * Scans the arguments in order for --help or --version and prints the matching text.
 */
#include "common/information_switches.h"

#include <cstdio>

#include "common/version.h"

namespace quillora {

std::optional<int> answerInformationSwitches(const std::vector<std::string>& arguments,
                                             std::string_view program, std::string_view usage) {
    // Index 0 is the program itself and is skipped.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--help") {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return 0;
        }
        if (arguments[i] == "--version") {
            // Lengths are passed explicitly because string_view data need not end in a null.
            std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                        static_cast<int>(kProgramVersion.size()), kProgramVersion.data());
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace quillora
