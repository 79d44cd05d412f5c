/*
 * Converts between nlohmann::json values and the DevTools CBOR form. put writes a value
 * recursively and wraps each object in an envelope: openEnvelope reserves the 32-bit length, and
 * closeEnvelope fills it in once the contents are written. encodeWithBinary uses the same pair
 * with a length that also counts bytes the caller sends later. Reader walks a byte view with one
 * cursor, at_, and accepts both its own indefinite forms and definite ones. decode requires that a
 * single value uses up every byte, and envelopeLength lets a caller split a stream into messages
 * by reading only the first seven bytes.
 */
#include "runtime/chromium/cbor_codec.h"

#include "platform/utf_conversion.h"
#include "runtime/chromium/base64.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace quillora::runtime::cbor {
namespace {

using nlohmann::json;

// Four big-endian length bytes follow these three, so a whole header is seven bytes.
constexpr unsigned char kEnvelope[] = {0xD8, 0x18, 0x5A};  // tag 24, byte string, 32-bit length
constexpr std::size_t kEnvelopeHeader = sizeof kEnvelope + 4;
constexpr unsigned char kIndefiniteMap = 0xBF;
constexpr unsigned char kIndefiniteArray = 0x9F;
constexpr unsigned char kBreak = 0xFF;
constexpr unsigned char kBinaryTag = 0xD6;  // tag 22: "expected conversion to base64"
constexpr int kMaxDepth = 300;

// Writes an item head: the major type goes in the top three bits, and the argument goes inline
// below 24 or in 1, 2, 4 or 8 following big-endian bytes. Example: major 3 with 300 gives 0x79
// 0x01 0x2C.
void putHead(std::string& out, int major, std::uint64_t value) {
    const auto type = static_cast<unsigned char>(major << 5);
    if (value < 24) {
        out += static_cast<char>(type | value);
        return;
    }
    int bytes = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFF ? 4 : 8;
    out += static_cast<char>(type | (bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27));
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Overwrites four bytes already present at `at`, most significant first; only the low 32 bits of
// value are written.
void putUint32(std::string& out, std::size_t at, std::size_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// Opens an envelope; closeEnvelope fills in its length.
std::size_t openEnvelope(std::string& out) {
    out.append(reinterpret_cast<const char*>(kEnvelope), sizeof kEnvelope);
    out.append(4, '\0');
    return out.size();
}

// start is the offset just past the length field, as openEnvelope returns it. The length counts
// every byte written since, plus `extra` bytes the caller will add afterwards.
void closeEnvelope(std::string& out, std::size_t start, std::size_t extra = 0) {
    putUint32(out, start - 4, out.size() - start + extra);
}

void putString(std::string& out, const std::string& text) {
    putHead(out, 3, text.size());
    out += text;
}

// Major 7 with additional info 27 (0xFB), followed by the double's IEEE bits, most significant
// byte first.
void putDouble(std::string& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    out += static_cast<char>(0xFB);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

// Example: -5 is major 1 with argument 4, the single byte 0x24, while 2^31 leaves the int32 range
// and becomes a double.
void putInteger(std::string& out, std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return putDouble(out, static_cast<double>(value));
    }
    if (value >= 0) return putHead(out, 0, static_cast<std::uint64_t>(value));
    putHead(out, 1, static_cast<std::uint64_t>(-1 - value));
}

void put(std::string& out, const json& value) {
    switch (value.type()) {
        // Only objects get an envelope; arrays are bare indefinite arrays.
        case json::value_t::object: {
            const std::size_t start = openEnvelope(out);
            out += static_cast<char>(kIndefiniteMap);
            for (const auto& [key, member] : value.items()) {
                putString(out, key);
                put(out, member);
            }
            out += static_cast<char>(kBreak);
            closeEnvelope(out, start);
            break;
        }
        case json::value_t::array:
            out += static_cast<char>(kIndefiniteArray);
            for (const auto& item : value) put(out, item);
            out += static_cast<char>(kBreak);
            break;
        case json::value_t::string:
            putString(out, value.get_ref<const std::string&>());
            break;
        case json::value_t::boolean:
            out += static_cast<char>(value.get<bool>() ? 0xF5 : 0xF4);
            break;
        case json::value_t::number_integer:
            putInteger(out, value.get<std::int64_t>());
            break;
        // Unsigned values above INT32_MAX travel as doubles, like large signed ones, so integers
        // on the wire stay within 32 bits.
        case json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                putDouble(out, static_cast<double>(number));
            } else {
                putInteger(out, static_cast<std::int64_t>(number));
            }
            break;
        }
        case json::value_t::number_float:
            putDouble(out, value.get<double>());
            break;
        // Tag 22 in front of the byte string marks binary data. Reader turns it back into base64
        // text, so encoding and then decoding yields a string, not binary.
        case json::value_t::binary: {
            const auto& bytes = value.get_binary();
            out += static_cast<char>(kBinaryTag);
            putHead(out, 2, bytes.size());
            out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            break;
        }
        // Null and discarded values both become 0xF6, null.
        default:
            out += static_cast<char>(0xF6);
            break;  // null, discarded
    }
}

// Reads one value at a time from a fixed byte view and advances at_. Every length is checked
// against the bytes left before it is used. Any failure answers false and leaves at_ and the
// output partly updated.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // depth grows by one for each envelope, container member and tag, so input nested past 300
    // levels is refused before the recursion goes deeper.
    bool value(json& out, int depth) {
        if (depth > kMaxDepth || at_ >= bytes_.size()) return false;
        const auto initial = static_cast<unsigned char>(bytes_[at_]);
        // Only tag 24 written in one byte (0xD8 0x18) is taken as an envelope; other 0xD8 tags
        // fall to the generic tag case below. The byte string's length may use any head size, and
        // the value inside must end exactly where that length says.
        if (initial == kEnvelope[0] && at_ + 1 < bytes_.size() &&
            static_cast<unsigned char>(bytes_[at_ + 1]) == 0x18) {
            at_ += 2;
            std::uint64_t length = 0;
            if (!head(2, length) || length > bytes_.size() - at_) return false;
            const std::size_t end = at_ + length;
            return value(out, depth + 1) && at_ == end;
        }
        // Tag 22 followed by a byte string is binary data, and its raw bytes come out
        // base64-encoded.
        if (initial == kBinaryTag) {
            ++at_;
            std::uint64_t length = 0;
            if (!head(2, length) || length > bytes_.size() - at_) return false;
            out = base64Encode(bytes_.substr(at_, length));
            at_ += length;
            return true;
        }
        const int major = initial >> 5;
        // In the indefinite forms, members are read until a break byte; running out of bytes
        // before the break refuses the value.
        if (initial == kIndefiniteMap || initial == kIndefiniteArray) {
            ++at_;
            out = major == 5 ? json::object() : json::array();
            while (at_ < bytes_.size() && static_cast<unsigned char>(bytes_[at_]) != kBreak) {
                if (!member(out, major, depth)) return false;
            }
            if (at_ >= bytes_.size()) return false;
            ++at_;
            return true;
        }
        // Major 7 (booleans, null, undefined, doubles) has no argument to read through head.
        if (major == 7) return simple(out);
        std::uint64_t argument = 0;
        if (!head(major, argument)) return false;
        switch (major) {
            case 0:
                out = argument;
                return true;
            case 1:
                // Negative integers are stored as -1 minus the argument, so argument 4 gives -5.
                out = -1 - static_cast<std::int64_t>(argument);
                return true;
            case 2:
                // A byte string without tag 22 is read as UTF-16 text.
                return text16(out, argument);
            case 3:
                if (argument > bytes_.size() - at_) return false;
                out = std::string(bytes_.substr(at_, argument));
                at_ += argument;
                return true;
            case 4:
            case 5:
                out = major == 5 ? json::object() : json::array();
                for (std::uint64_t i = 0; i < argument; ++i) {
                    if (!member(out, major, depth)) return false;
                }
                return true;
            // Any other major-6 tag: head has consumed the tag number, so the tagged value is
            // returned and the tag is dropped.
            default:
                return value(out, depth + 1);  // another tag: its value
        }
    }

    bool done() const { return at_ == bytes_.size(); }

  private:
    // Arrays take one value. Maps take a key that must decode to a string, then its value, and a
    // repeated key overwrites the earlier value.
    bool member(json& container, int major, int depth) {
        json item;
        if (major == 4) {
            if (!value(item, depth + 1)) return false;
            container.push_back(std::move(item));
            return true;
        }
        json key;
        if (!value(key, depth + 1) || !key.is_string() || !value(item, depth + 1)) return false;
        container[key.get<std::string>()] = std::move(item);
        return true;
    }

    // Fails if the next item's major type is not `major`. Additional info 24 to 27 means 1, 2, 4
    // or 8 argument bytes, while 28 to 31, including 31 for indefinite length, is refused.
    // Example: 0x59 0x01 0x2C under major 2 gives 300.
    bool head(int major, std::uint64_t& argument) {
        if (at_ >= bytes_.size() || static_cast<unsigned char>(bytes_[at_]) >> 5 != major)
            return false;
        const int info = static_cast<unsigned char>(bytes_[at_++]) & 31;
        if (info < 24) {
            argument = static_cast<std::uint64_t>(info);
            return true;
        }
        if (info > 27) return false;
        const std::size_t size = std::size_t{1} << (info - 24);
        if (size > bytes_.size() - at_) return false;
        argument = 0;
        for (std::size_t i = 0; i < size; ++i)
            argument = argument << 8 | static_cast<unsigned char>(bytes_[at_++]);
        return true;
    }

    // value has checked that at_ is in range before calling. Accepted items are false, true, null,
    // undefined (read as null) and 64-bit doubles; half and single floats and other simple values
    // are refused.
    bool simple(json& out) {
        const auto initial = static_cast<unsigned char>(bytes_[at_++]);
        if (initial == 0xF4 || initial == 0xF5) {
            out = initial == 0xF5;
            return true;
        }
        if (initial == 0xF6 || initial == 0xF7) {
            out = nullptr;
            return true;
        }
        if (initial != 0xFB || bytes_.size() - at_ < 8) return false;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | static_cast<unsigned char>(bytes_[at_++]);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        out = number;
        return true;
    }

    // A byte string without tag 22: UTF-16 (little-endian) text. An unpaired
    // surrogate becomes U+FFFD, as it does in Chromium's own conversions.
    bool text16(json& out, std::uint64_t length) {
        // An odd length cannot hold whole code units. Each unit is low byte first, so bytes 0x41
        // 0x00 give U+0041, "A".
        if (length > bytes_.size() - at_ || length % 2 != 0) return false;
        std::u16string units(length / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i] =
                static_cast<char16_t>(static_cast<unsigned char>(bytes_[at_ + 2 * i]) |
                                      static_cast<unsigned char>(bytes_[at_ + 2 * i + 1]) << 8);
        }
        at_ += length;
        out = platform::lenientUtf16ToUtf8(units);
        return true;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string encode(const json& value) {
    std::string out;
    put(out, value);
    return out;
}

Pieces encodeWithBinary(const json& message, const std::string& key, std::size_t size) {
    // The message without "params", then "params" by hand: its last member
    // is the binary one, whose bytes go between head and tail.
    json outer = message;
    // A message without params gets an empty params map. "params" is always written last among the
    // message's members, and `key` last within params, so the binary bytes sit just before the
    // tail's break bytes.
    const json params = outer.value("params", json::object());
    outer.erase("params");
    Pieces pieces;
    std::string& head = pieces.head;
    const std::size_t outerStart = openEnvelope(head);
    head += static_cast<char>(kIndefiniteMap);
    for (const auto& [name, member] : outer.items()) {
        putString(head, name);
        put(head, member);
    }
    putString(head, "params");
    const std::size_t paramsStart = openEnvelope(head);
    head += static_cast<char>(kIndefiniteMap);
    for (const auto& [name, member] : params.items()) {
        putString(head, name);
        put(head, member);
    }
    putString(head, key);
    head += static_cast<char>(kBinaryTag);
    putHead(head, 2, size);
    // The first break closes params, and the second closes the message.
    pieces.tail = std::string{static_cast<char>(kBreak), static_cast<char>(kBreak)};
    // params: what follows its header, the bytes and its break; the message:
    // the same and its own break.
    closeEnvelope(head, paramsStart, size + 1);
    // Example: with 20 head bytes after the params header and 1000 binary bytes, params holds 20 +
    // 1000 + 1 = 1021 bytes.
    closeEnvelope(head, outerStart, size + 2);
    return pieces;
}

json decode(std::string_view bytes) {
    Reader reader(bytes);
    json value;
    // A value followed by stray bytes is refused, just like one cut short.
    if (!reader.value(value, 0) || !reader.done()) return json(json::value_t::discarded);
    return value;
}

std::size_t envelopeLength(std::string_view bytes) {
    // While fewer than seven bytes have arrived, the prefix that is present is compared with the
    // three envelope bytes. For example, D8 18 answers 0 (wait for more), while D8 19 answers
    // npos.
    if (bytes.size() < kEnvelopeHeader) {
        for (std::size_t i = 0; i < bytes.size() && i < sizeof kEnvelope; ++i) {
            if (static_cast<unsigned char>(bytes[i]) != kEnvelope[i]) return std::string_view::npos;
        }
        return 0;
    }
    if (std::memcmp(bytes.data(), kEnvelope, sizeof kEnvelope) != 0) return std::string_view::npos;
    std::size_t length = 0;
    for (std::size_t i = sizeof kEnvelope; i < kEnvelopeHeader; ++i)
        length = length << 8 | static_cast<unsigned char>(bytes[i]);
    return kEnvelopeHeader + length;
}

}  // namespace quillora::runtime::cbor
