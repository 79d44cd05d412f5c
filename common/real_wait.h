// How long a wait of the rules lasts in real time: the rotation waits of the
// assistant and of the desktop slideshow, and the desktop service's
// screensaver waits (the idle timeout, the lock's grace period, the time a
// player gets to end). The rules work in their own lengths (an interval of
// 60 000 ms at least, a timeout in seconds); only tests shorten the real
// wait, through QUILLORA_TEST_TIME_DIVISOR (1 to 10000, read once): a wait
// of N ms then lasts N / divisor real milliseconds. Unset or malformed, the
// divisor is 1. Nothing else changes: the rules' lengths, their limits,
// every registry value and the log lines that name them stay as they are.
//
// Any thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace quillora {

std::chrono::milliseconds realWait(std::chrono::milliseconds ruleWait);
std::chrono::milliseconds realWait(std::uint32_t intervalMs);

}  // namespace quillora
