// What /proc says about a running process, and how long the benchmarks watch
// one at rest. Any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string_view>

namespace quillora::bench {

// How long a process is watched at rest: 60 s, or
// QUILLORA_BENCH_IDLE_SECONDS for a quick look.
std::chrono::seconds restTime();

// Wake-ups so far: the context switches of every thread of `pid`.
long wakeups(pid_t pid);

// A "Name:   1234 kB" line of /proc/PID/status; 0 without it.
long statusKiB(pid_t pid, std::string_view name);

// The same from /proc/PID/smaps_rollup ("Pss", the process's share of the
// pages it has resident, shared libraries divided among their users).
long rollupKiB(pid_t pid, std::string_view name);

}  // namespace quillora::bench
