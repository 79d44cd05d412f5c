/*
 * Reads members of untrusted JSON without throwing. Every reader goes through member(), which
 * yields null for a non-object or a missing key, and checks the type before any get<>. The read*
 * functions report whether the member is present; the *Member functions substitute a fallback.
 * integerMember also accepts in-range doubles, and intMember narrows its result.
 */
#include "runtime/chromium/json_members.h"

#include <cmath>
#include <limits>

namespace quillora::runtime {
namespace {

using nlohmann::json;

// find() on anything but an object finds nothing; it never throws.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

bool readText(const json& object, const char* key, std::string& out) {
    const json* found = member(object, key);
    if (found == nullptr || !found->is_string()) return false;
    out = found->get<std::string>();
    return true;
}

bool readInteger(const json& object, const char* key, std::int64_t& out) {
    const json* found = member(object, key);
    if (found == nullptr || !found->is_number_integer()) return false;
    // An unsigned value above INT64_MAX, such as 2^63, is refused instead of wrapping to a
    // negative number.
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return false;
    }
    out = found->get<std::int64_t>();
    return true;
}

bool readFlag(const json& object, const char* key, bool& out) {
    const json* found = member(object, key);
    if (found == nullptr || !found->is_boolean()) return false;
    out = found->get<bool>();
    return true;
}

std::string stringMember(const json& object, const char* key) {
    std::string text;
    return readText(object, key, text) ? text : std::string();
}

std::int64_t integerMember(const json& object, const char* key, std::int64_t fallback) {
    std::int64_t number = 0;
    if (readInteger(object, key, number)) return number;
    // The protocol's "number" members (byte counts) come as doubles.
    const json* found = member(object, key);
    if (found == nullptr || !found->is_number_float()) return fallback;
    const double value = found->get<double>();
    // 2^63 is exact as a double. Values at or above it do not fit, while -2^63 does; 1.5e19
    // therefore reads as the fallback and -3.7 as -3.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit) return fallback;
    return static_cast<std::int64_t>(value);
}

int intMember(const json& object, const char* key, int fallback) {
    const std::int64_t number =
        integerMember(object, key, std::numeric_limits<std::int64_t>::min());
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return static_cast<int>(number);
}

bool flagMember(const json& object, const char* key, bool fallback) {
    bool flag = false;
    return readFlag(object, key, flag) ? flag : fallback;
}

const json& objectMember(const json& object, const char* key) {
    // A static object, so the returned reference never dangles.
    static const json kEmpty = json::object();
    const json* found = member(object, key);
    return found != nullptr && found->is_object() ? *found : kEmpty;
}

}  // namespace quillora::runtime
