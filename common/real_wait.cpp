/*
 * Divides a wait of the rules by a divisor read once, on the first call, from
 * QUILLORA_TEST_TIME_DIVISOR.
 */
#include "common/real_wait.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace quillora {
namespace {

std::uint32_t divisorFromEnvironment() {
    const char* text = std::getenv("QUILLORA_TEST_TIME_DIVISOR");
    if (text == nullptr) return 1;
    const std::string_view view(text);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // Trailing text such as "10x", or a number too large for 32 bits, gives 1.
    if (error != std::errc() || end != view.data() + view.size()) return 1;
    return value >= 1 && value <= 10000 ? value : 1;
}

}  // namespace

std::chrono::milliseconds realWait(std::chrono::milliseconds ruleWait) {
    static const std::uint32_t divisor = divisorFromEnvironment();
    // Truncating division: 60000 ms over 100 is 600 ms, and 5 ms over 10 is 0.
    return ruleWait / divisor;
}

std::chrono::milliseconds realWait(std::uint32_t intervalMs) {
    return realWait(std::chrono::milliseconds(intervalMs));
}

}  // namespace quillora
