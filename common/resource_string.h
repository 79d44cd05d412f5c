// A text of a program's string tables in the user's language, as UTF-8.
//
// No state; any thread.
#pragma once

#include <string>

#include "platform/string_resources.h"

namespace quillora {

// The text loaded into a buffer of 256 UTF-16 units (so at most 255 units
// survive), converted to UTF-8; empty when the user's table lacks the id.
std::string loadResourceString(const platform::StringResources& resources, int id);

}  // namespace quillora
