// The program's version, as crash reports, the update checker and the pages
// see it.
#pragma once

#include <string_view>

namespace quillora {

inline constexpr std::string_view kProgramVersion = "1.0.1028-beta";

}  // namespace quillora
