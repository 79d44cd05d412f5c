// RegCommand: one command line of quillora-reg, parsed.
//
//   quillora-reg query  KEY [/v NAME | /ve]
//   quillora-reg add    KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD] [/d DATA] [/f]
//   quillora-reg delete KEY [/v NAME | /ve] [/f]
//
// KEY starts with HKCU, HKEY_CURRENT_USER, HKLM or HKEY_LOCAL_MACHINE;
// operations and options are case-insensitive. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/registry.h"

namespace quillora::tools {

using platform::RegistryHive;

enum class RegOperation { None, Query, Add, Delete };

struct RegCommand {
    RegOperation operation = RegOperation::None;
    bool help = false;  // "/?": show the usage and do nothing
    RegistryHive hive = RegistryHive::CurrentUser;
    std::string rootName;                  // "HKEY_CURRENT_USER", as the output names it
    std::string keyPath;                   // below the root, as typed; "" for the root
    std::optional<std::string> valueName;  // "" for /ve; none: the key itself
    std::uint32_t type = platform::kRegSz;
    std::optional<std::string> data;
    std::uint32_t number = 0;  // the data of a REG_DWORD
    bool force = false;
};

enum class RegSyntax { Ok, InvalidSyntax, InvalidKeyName, InvalidNumber };

// Parses the arguments after the program name. `out.operation` is set as
// soon as it is known, so the caller can point at the right usage text.
RegSyntax parseRegCommand(std::span<const std::string> args, RegCommand& out);

// "ADD" for the usage hint ("QUILLORA-REG ADD /?"); "" before an operation.
std::string operationName(RegOperation operation);

}  // namespace quillora::tools
