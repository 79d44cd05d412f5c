// What the package tests share: the source and build folders the install
// and the package are made from, and the machine hive key they write.
//
// Constants only; any thread.
#pragma once

#include <string>

namespace quillora {

inline const std::string kSource = QUILLORA_SOURCE_DIR;
inline const std::string kBuild = QUILLORA_BUILD_DIR;
inline const std::string kKey = "HKLM\\SOFTWARE\\Orvane Games\\RirUzuzezUrizi";

}  // namespace quillora
