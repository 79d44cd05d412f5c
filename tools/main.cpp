// quillora-reg: reads and changes the registry hives from a shell.
#include <iostream>
#include <string>
#include <vector>

#include "tools/reg_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return quillora::tools::RegTool(std::cin, std::cout, std::cerr).run(args);
}
