// The images of a folder: every entry whose name ends in ".jpg" (letter case
// ignored, as Windows' wildcard matching does), in the order the file system
// lists them, unsorted and unfiltered (a folder of such a name is listed too).
//
// No state; any thread.
#pragma once

#include <string>
#include <vector>

namespace quillora::assistant {

// folder + "/" + name for each image. A folder that cannot be searched gives
// an empty list and a diagnostic on standard output: "-1" (the invalid
// search handle), then "Invalid handle " + folder.
std::vector<std::u16string> listImages(const std::u16string& folder);

}  // namespace quillora::assistant
