/*
 * Splits one datagram at its NUL bytes. The first part must be "ACTION@DEVPATH" with both sides
 * non-empty. The later KEY=value parts are checked against the header and fill in the subsystem.
 */
#include "platform/uevent_posix.h"

namespace quillora::platform {

std::optional<Uevent> parseUevent(std::string_view message) {
    const std::size_t headerEnd = message.find('\0');
    const std::string_view header = message.substr(0, headerEnd);
    const std::size_t at = header.find('@');
    // The split is at the first '@'. "add@", "@/devices/x" and a header with no '@' are all
    // refused.
    if (at == std::string_view::npos || at == 0 || at + 1 == header.size()) return std::nullopt;
    Uevent event{std::string(header.substr(0, at)), std::string(header.substr(at + 1)), {}};
    // A message with no NUL at all is accepted on its header alone, with an empty subsystem.
    if (headerEnd == std::string_view::npos) return event;
    std::string_view rest = message.substr(headerEnd + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        const std::string_view field = rest.substr(0, end);
        // The last field need not end in a NUL; without one, it runs to the end of the message.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t equals = field.find('=');
        // Parts without '=' are skipped, not refused.
        if (equals == std::string_view::npos) continue;
        const std::string_view key = field.substr(0, equals);
        const std::string_view value = field.substr(equals + 1);
        // The fields repeat the header; a message whose parts disagree is
        // not one the kernel made.
        if ((key == "ACTION" && value != event.action) ||
            (key == "DEVPATH" && value != event.devpath)) {
            return std::nullopt;
        }
        // When SUBSYSTEM repeats, the last one wins.
        if (key == "SUBSYSTEM") event.subsystem = value;
    }
    return event;
}

}  // namespace quillora::platform
