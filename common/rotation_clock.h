// How long a rotation wait lasts in real time. The rules work in the
// interval's milliseconds (60 000 at least); only tests shorten the real
// wait, through QUILLORA_TEST_TIME_DIVISOR (1 to 10000, read once): a wait
// of intervalMs then lasts intervalMs / divisor real milliseconds. Unset or
// malformed, the divisor is 1. Nothing else changes: the interval, its
// limits and every registry value stay as they are.
//
// Any thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace quillora {

std::chrono::milliseconds realWait(std::uint32_t intervalMs);

}  // namespace quillora
