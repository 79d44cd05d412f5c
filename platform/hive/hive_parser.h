// Reading a hive file: the registry editor's export format, in UTF-8.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Path\To\Key]
//   "Name"="text with \"quotes\" and \\ backslashes"
//   "Count"=dword:0000001f
//   @=hex:01,02,\      <- a hex line ending in '\' goes on in the next line
//     03
//   "Other"=hex(b):00,00,00,00,00,00,00,00
//
// The parser accepts what the writer produces and what a person editing the
// file by hand is likely to keep (a UTF-8 byte order mark, CR LF line ends,
// blank lines, ';' comments). Anything else - and above all a file cut off
// in the middle of a line - is an error, because a file that is not
// understood must never be rewritten from a partial reading.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/hive/hive.h"

namespace quillora::platform::hive {

struct HiveParseError {
    std::size_t line = 0;  // 1-based
    std::string reason;
};

// Parses `text` into `out` (which should start empty). Sections must name
// `rootName` (for example "HKEY_CURRENT_USER"); a key's missing parents are
// added. False with the first error found.
bool parseHive(std::string_view text, std::string_view rootName, Hive& out, HiveParseError& error);

}  // namespace quillora::platform::hive
