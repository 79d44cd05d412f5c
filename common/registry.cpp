#include "common/registry.h"

#include <array>
#include <vector>

#include "common/text.h"
#include "platform/win32_error.h"

namespace quillora {
namespace {

namespace reg = platform;

constexpr std::uint32_t kStringBufferBytes = 2048;
constexpr std::uint32_t kSpareBytes = 2;  // keep the text NUL-terminated whatever was read

// Opens the key for writing, creating it (and its parents) when it is missing.
std::uint32_t openForWriting(RegistryHive hive, std::u16string_view path, reg::RegistryKey& key) {
    const std::uint32_t error = reg::regOpenKey(hive, path, reg::kKeySetValue, key);
    if (error != reg::kErrorFileNotFound) return error;
    return reg::regCreateKey(hive, path, reg::kKeyWrite, key);
}

ErrorCode writeValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                     std::uint32_t type, const std::byte* data, std::uint32_t size) {
    reg::RegistryKey key;
    if (openForWriting(hive, utf8ToWide(keyPath), key) != reg::kErrorSuccess) {
        return error::kRegistryWriteFailed;
    }
    const std::uint32_t error = reg::regSetValue(key, utf8ToWide(valueName), type, data, size);
    return error == reg::kErrorSuccess ? error::kSuccess : error::kRegistryWriteFailed;
}

}  // namespace

std::string readRegistryString(RegistryHive hive, std::string_view keyPath,
                               std::string_view valueName) {
    reg::RegistryKey key;
    if (reg::regOpenKey(hive, utf8ToWide(keyPath), reg::kKeyQueryValue, key) != reg::kErrorSuccess) {
        return {};
    }
    std::array<std::byte, kStringBufferBytes + kSpareBytes> buffer{};
    std::uint32_t size = kStringBufferBytes;
    const std::uint32_t error =
        reg::regQueryValue(key, utf8ToWide(valueName), nullptr, buffer.data(), &size);
    if (error != reg::kErrorSuccess || size > kStringBufferBytes) return {};
    std::u16string text;
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
        const auto unit = static_cast<char16_t>(std::to_integer<unsigned>(buffer[i]) |
                                                std::to_integer<unsigned>(buffer[i + 1]) << 8);
        if (unit == 0) break;
        text += unit;
    }
    return wideToUtf8(text);
}

ErrorCode readRegistryDword(RegistryHive hive, std::string_view keyPath,
                            std::string_view valueName, std::uint32_t& out) {
    reg::RegistryKey key;
    if (reg::regOpenKey(hive, utf8ToWide(keyPath), reg::kKeyRead, key) != reg::kErrorSuccess) {
        return error::kRegistryReadFailed;
    }
    std::array<std::byte, 4> buffer{};
    std::uint32_t type = 0;
    std::uint32_t size = buffer.size();
    const std::uint32_t error =
        reg::regQueryValue(key, utf8ToWide(valueName), &type, buffer.data(), &size);
    if (error != reg::kErrorSuccess || type != reg::kRegDword) return error::kRegistryReadFailed;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | std::to_integer<std::uint32_t>(buffer[i]);
    out = value;
    return error::kSuccess;
}

ErrorCode writeRegistryString(RegistryHive hive, std::string_view keyPath,
                              std::string_view valueName, std::string_view text) {
    const std::u16string wide = utf8ToWide(text);
    std::vector<std::byte> data;
    data.reserve((wide.size() + 1) * 2);
    for (char16_t unit : wide) {
        data.push_back(static_cast<std::byte>(unit & 0xFF));
        data.push_back(static_cast<std::byte>(unit >> 8));
    }
    data.insert(data.end(), 2, std::byte{0});
    return writeValue(hive, keyPath, valueName, reg::kRegSz, data.data(),
                      static_cast<std::uint32_t>(data.size()));
}

ErrorCode writeRegistryDword(RegistryHive hive, std::string_view keyPath,
                             std::string_view valueName, std::uint32_t value) {
    std::array<std::byte, 4> data{};
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
    return writeValue(hive, keyPath, valueName, reg::kRegDword, data.data(), data.size());
}

ErrorCode deleteRegistryValue(RegistryHive hive, std::string_view keyPath,
                              std::string_view valueName) {
    reg::RegistryKey key;
    const std::uint32_t opened =
        reg::regOpenKey(hive, utf8ToWide(keyPath), reg::kKeyAllAccess, key);
    if (opened == reg::kErrorFileNotFound) return error::kSuccess;
    if (opened != reg::kErrorSuccess) return error::kRegistryWriteFailed;
    const std::uint32_t error = reg::regDeleteValue(key, utf8ToWide(valueName));
    return error == reg::kErrorSuccess ? error::kSuccess : error::kRegistryWriteFailed;
}

}  // namespace quillora
