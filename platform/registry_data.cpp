/*
 * Converts between plain values and the byte layouts that registry values use: strings as
 * little-endian UTF-16 units plus one NUL unit, and numbers as little-endian bytes. Pure functions
 * with no shared state.
 */
#include "platform/registry.h"

#include <algorithm>

namespace quillora::platform {

std::vector<std::byte> regSzData(std::u16string_view text) {
    std::vector<std::byte> data;
    // Each unit takes two bytes, low byte first, and the terminator adds one more unit.
    data.reserve((text.size() + 1) * 2);
    for (char16_t unit : text) {
        data.push_back(static_cast<std::byte>(unit & 0xFF));
        data.push_back(static_cast<std::byte>(unit >> 8));
    }
    data.insert(data.end(), 2, std::byte{0});
    return data;
}

std::u16string regSzUnits(std::span<const std::byte> data) {
    std::u16string units;
    units.reserve(data.size() / 2);
    // The i + 1 bound drops an odd last byte, so 5 bytes give 2 units.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        units += static_cast<char16_t>(std::to_integer<unsigned>(data[i]) |
                                       std::to_integer<unsigned>(data[i + 1]) << 8);
    }
    return units;
}

std::vector<std::byte> regDwordData(std::uint32_t value) {
    std::vector<std::byte> data(4);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
    return data;
}

std::uint64_t regNumberFromData(std::span<const std::byte> data) {
    std::uint64_t number = 0;
    // Walks from the highest used byte down so that byte 0 ends lowest: {0x34, 0x12} gives 0x1234.
    // Bytes past the eighth are ignored.
    for (std::size_t i = std::min<std::size_t>(data.size(), 8); i-- > 0;) {
        number = number << 8 | std::to_integer<std::uint64_t>(data[i]);
    }
    return number;
}

}  // namespace quillora::platform
