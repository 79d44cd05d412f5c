/*
 * Loads the text into a 256-unit UTF-16 buffer and converts only the units the load reports to
 * UTF-8.
 */
#include "common/resource_string.h"

#include "common/text.h"

namespace quillora {

std::string loadResourceString(const platform::StringResources& resources, int id) {
    char16_t buffer[256];
    const int units = platform::loadString(resources, id, buffer, 256);
    return wideToUtf8(std::u16string_view(buffer, static_cast<std::size_t>(units)));
}

}  // namespace quillora
