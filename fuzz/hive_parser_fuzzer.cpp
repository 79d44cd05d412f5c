// Fuzz target of the hive file parser.
//
// What it checks beyond not crashing: whatever parses is written back in a
// form that parses again to the very same hive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/hive/hive.h"
#include "platform/hive/hive_parser.h"
#include "platform/hive/hive_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillora::platform::hive;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Hive hive;
    HiveParseError error;
    if (!parseHive(text, "HKEY_CURRENT_USER", hive, error)) return 0;
    const std::string written = formatHive(hive, "HKEY_CURRENT_USER");
    Hive again;
    if (!parseHive(written, "HKEY_CURRENT_USER", again, error) ||
        formatHive(again, "HKEY_CURRENT_USER") != written) {
        std::fprintf(stderr, "hive does not round-trip:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
