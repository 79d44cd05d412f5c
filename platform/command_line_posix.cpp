/*
 * Reads /proc/self/cmdline, whose arguments are separated by NUL bytes, and splits it at each NUL
 * into one string per argument.
 */
#include "platform/command_line.h"

#include <fstream>

namespace quillora::platform {

std::vector<std::string> processArguments() {
    std::vector<std::string> arguments;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    for (std::string argument; std::getline(in, argument, '\0');) {
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace quillora::platform
