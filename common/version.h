// The programs' version, as crash reports, the update checker, the pages and
// quillora-desktop --version show it.
#pragma once

#include <string_view>

namespace quillora {

inline constexpr std::string_view kProgramVersion = "1.0.1028-beta";

}  // namespace quillora
