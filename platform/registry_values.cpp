/*
 * Wraps the handle-based registry calls in single-value helpers that take UTF-8. readValue opens
 * the key, sizes the value and then reads it, while writeValue creates the key and sets the value.
 * The public functions check or build the REG_DWORD and REG_SZ byte layouts on top of these two.
 */
#include "platform/registry_values.h"

#include <vector>

#include "platform/utf_conversion.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

// Text that is not valid UTF-8 becomes an empty string instead of failing.
std::u16string wide(std::string_view text) {
    return strictUtf8ToUtf16(text).value_or(std::u16string());
}

// The value's type and bytes, or std::nullopt when the key or value is missing.
std::optional<std::pair<std::uint32_t, std::vector<std::byte>>> readValue(RegistryHive hive,
                                                                          std::string_view keyPath,
                                                                          std::string_view name) {
    RegistryKey key;
    if (regOpenKey(hive, wide(keyPath), kKeyQueryValue, key) != kErrorSuccess) return std::nullopt;
    std::uint32_t type = 0, size = 0;
    // The first query only sizes the value; the second reads it. If the value grew in between, the
    // second query fails and nullopt is returned.
    if (regQueryValue(key, wide(name), &type, nullptr, &size) != kErrorSuccess) return std::nullopt;
    std::vector<std::byte> data(size);
    if (regQueryValue(key, wide(name), &type, data.data(), &size) != kErrorSuccess)
        return std::nullopt;
    // Shrinks to the size the second query reported, in case the value shrank between the two
    // queries.
    data.resize(size);
    return std::make_pair(type, std::move(data));
}

Win32Error writeValue(RegistryHive hive, std::string_view keyPath, std::string_view name,
                      std::uint32_t type, const std::vector<std::byte>& data) {
    RegistryKey key;
    if (auto error = regCreateKey(hive, wide(keyPath), kKeyWrite, key); error != kErrorSuccess) {
        return error;
    }
    return regSetValue(key, wide(name), type, data.data(), static_cast<std::uint32_t>(data.size()));
}

}  // namespace

std::optional<std::uint32_t> readDwordValue(RegistryHive hive, std::string_view keyPath,
                                            std::string_view name) {
    const auto value = readValue(hive, keyPath, name);
    // A DWORD must be exactly 4 bytes; a value of any other length reads as absent.
    if (!value || value->first != kRegDword || value->second.size() != 4) return std::nullopt;
    return static_cast<std::uint32_t>(regNumberFromData(value->second));
}

std::optional<std::string> readStringValue(RegistryHive hive, std::string_view keyPath,
                                           std::string_view name) {
    const auto value = readValue(hive, keyPath, name);
    if (!value || value->first != kRegSz) return std::nullopt;
    std::u16string units = regSzUnits(value->second);
    // Cuts at the first NUL, so stored units "ab\0\0" read as "ab"; with no NUL, find gives npos
    // and substr keeps every unit.
    units = units.substr(0, units.find(u'\0'));
    return strictUtf16ToUtf8(units);
}

Win32Error writeDwordValue(RegistryHive hive, std::string_view keyPath, std::string_view name,
                           std::uint32_t value) {
    return writeValue(hive, keyPath, name, kRegDword, regDwordData(value));
}

Win32Error writeStringValue(RegistryHive hive, std::string_view keyPath, std::string_view name,
                            std::string_view text) {
    return writeValue(hive, keyPath, name, kRegSz, regSzData(wide(text)));
}

}  // namespace quillora::platform
