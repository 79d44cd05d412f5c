// The two switches every program answers without starting anything, as
// Linux programs do: --help prints its usage on standard output, --version
// its name and version. Both end the program with status 0.
//
// No state; called on the program's main thread before anything starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// The status to end with when `arguments` (the program's own first, as
// processArguments gives them) hold --help or --version (the first of them
// decides); nullopt otherwise, and the program starts as usual.
std::optional<int> answerInformationSwitches(const std::vector<std::string>& arguments,
                                             std::string_view program, std::string_view usage);

}  // namespace quillora
