/*
 * Wraps the platform registry calls. Each function converts its UTF-8 key path and value name to
 * UTF-16, opens the key with only the access its operation needs, does one query, set or delete,
 * and folds any Windows error into the program's error code. Both writers go through writeValue,
 * which creates a missing key.
 */
#include "common/registry.h"

#include <array>
#include <vector>

#include "common/text.h"
#include "platform/win32_error.h"

namespace quillora {
namespace {

namespace reg = platform;

// The query is told this size, so the spare bytes after it stay zero.
constexpr std::uint32_t kStringBufferBytes = 2048;
constexpr std::uint32_t kSpareBytes = 2;  // keep the text NUL-terminated whatever was read

// Opens the key for writing, creating it (and its parents) when it is missing.
reg::Win32Error openForWriting(RegistryHive hive, std::u16string_view path, reg::RegistryKey& key) {
    const platform::Win32Error error = reg::regOpenKey(hive, path, reg::kKeySetValue, key);
    // Only a missing key leads to creation; any other opening error, such as refused access, is
    // returned as it is.
    if (error != reg::kErrorFileNotFound) return error;
    return reg::regCreateKey(hive, path, reg::kKeyWrite, key);
}

ErrorCode writeValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                     std::uint32_t type, const std::byte* data, std::uint32_t size) {
    reg::RegistryKey key;
    // Any opening failure counts as a write failure, and the Windows error is dropped.
    if (openForWriting(hive, utf8ToWide(keyPath), key) != reg::kErrorSuccess) {
        return ErrorCode::kRegistryWriteFailed;
    }
    const platform::Win32Error error =
        reg::regSetValue(key, utf8ToWide(valueName), type, data, size);
    return error == reg::kErrorSuccess ? ErrorCode::kSuccess : ErrorCode::kRegistryWriteFailed;
}

}  // namespace

std::string readRegistryString(RegistryHive hive, std::string_view keyPath,
                               std::string_view valueName) {
    reg::RegistryKey key;
    if (reg::regOpenKey(hive, utf8ToWide(keyPath), reg::kKeyQueryValue, key) !=
        reg::kErrorSuccess) {
        return {};
    }
    // Zero-filled, so even stored text without a terminator ends in two zero bytes after the 2048
    // that the query may fill.
    std::array<std::byte, kStringBufferBytes + kSpareBytes> buffer{};
    std::uint32_t size = kStringBufferBytes;
    const platform::Win32Error error =
        reg::regQueryValue(key, utf8ToWide(valueName), nullptr, buffer.data(), &size);
    // A reported size above the buffer also gives empty, not a cut text.
    if (error != reg::kErrorSuccess || size > kStringBufferBytes) return {};
    const std::u16string units = reg::regSzUnits(buffer);
    // Cut at the first NUL; with none, substr keeps everything. UTF-16 data "a", NUL, "b", NUL
    // gives "a".
    return wideToUtf8(std::u16string_view(units).substr(0, units.find(u'\0')));
}

ErrorCode readRegistryDword(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                            std::uint32_t& out) {
    reg::RegistryKey key;
    if (reg::regOpenKey(hive, utf8ToWide(keyPath), reg::kKeyRead, key) != reg::kErrorSuccess) {
        return ErrorCode::kRegistryReadFailed;
    }
    std::array<std::byte, 4> buffer{};
    std::uint32_t type = 0;
    std::uint32_t size = buffer.size();
    const platform::Win32Error error =
        reg::regQueryValue(key, utf8ToWide(valueName), &type, buffer.data(), &size);
    // The type is checked only after a successful query; out stays untouched on every failure
    // path.
    if (error != reg::kErrorSuccess || type != reg::kRegDword)
        return ErrorCode::kRegistryReadFailed;
    out = static_cast<std::uint32_t>(reg::regNumberFromData(buffer));
    return ErrorCode::kSuccess;
}

ErrorCode writeRegistryString(RegistryHive hive, std::string_view keyPath,
                              std::string_view valueName, std::string_view text) {
    // The stored bytes come from the platform's REG_SZ encoding of the UTF-16 text, and their size
    // is passed whole.
    const std::vector<std::byte> data = reg::regSzData(utf8ToWide(text));
    return writeValue(hive, keyPath, valueName, reg::kRegSz, data.data(),
                      static_cast<std::uint32_t>(data.size()));
}

ErrorCode writeRegistryDword(RegistryHive hive, std::string_view keyPath,
                             std::string_view valueName, std::uint32_t value) {
    const std::vector<std::byte> data = reg::regDwordData(value);
    return writeValue(hive, keyPath, valueName, reg::kRegDword, data.data(),
                      static_cast<std::uint32_t>(data.size()));
}

ErrorCode deleteRegistryValue(RegistryHive hive, std::string_view keyPath,
                              std::string_view valueName) {
    reg::RegistryKey key;
    const platform::Win32Error opened =
        reg::regOpenKey(hive, utf8ToWide(keyPath), reg::kKeyAllAccess, key);
    // No key is created just to delete from it.
    if (opened == reg::kErrorFileNotFound) return ErrorCode::kSuccess;
    if (opened != reg::kErrorSuccess) return ErrorCode::kRegistryWriteFailed;
    // A value missing from an existing key is reported as a failure.
    const platform::Win32Error error = reg::regDeleteValue(key, utf8ToWide(valueName));
    return error == reg::kErrorSuccess ? ErrorCode::kSuccess : ErrorCode::kRegistryWriteFailed;
}

}  // namespace quillora
