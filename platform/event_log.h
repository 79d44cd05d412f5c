// The Windows event log stand-in: entries go to syslog (the local socket
// /dev/log, or $QUILLORA_SYSLOG_SOCKET) under the source name as ident.
//
// Opens and closes its connection for every entry, as the event-log writer
// opens and closes its source; no state; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillora::platform {

enum class EventType : std::uint16_t {  // Windows' numbering
    Error = 0x0001,
    Warning = 0x0002,
    Information = 0x0004,
};

// Writes one entry; false when the log cannot be reached (no entry written).
bool reportEvent(std::string_view source, EventType type, std::string_view text);

}  // namespace quillora::platform
