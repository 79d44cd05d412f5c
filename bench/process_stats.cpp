/*
 * Reads numeric fields from a process's /proc files: status and smaps_rollup lines through one
 * parser, and context switches summed over every thread.
 */
#include "bench/process_stats.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace quillora::bench {

namespace {

long fieldKiB(const std::string& file, std::string_view name) {
    std::ifstream status(file);
    for (std::string line; std::getline(status, line);) {
        // The colon check stops "Vm" matching "VmHWM:"; "VmHWM:  5120 kB" gives stol("  5120 kB"),
        // which is 5120.
        if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
            return std::stol(line.substr(name.size() + 1));
        }
    }
    // A missing file or field yields 0.
    return 0;
}

}  // namespace

std::chrono::seconds restTime() {
    const char* seconds = std::getenv("QUILLORA_BENCH_IDLE_SECONDS");
    // Unset, non-numeric, zero or negative values fall back to 60 seconds; "5" gives 5.
    const int value = seconds != nullptr ? std::atoi(seconds) : 0;
    return std::chrono::seconds(value > 0 ? value : 60);
}

long statusKiB(pid_t pid, std::string_view name) {
    return fieldKiB("/proc/" + std::to_string(pid) + "/status", name);
}

long rollupKiB(pid_t pid, std::string_view name) {
    return fieldKiB("/proc/" + std::to_string(pid) + "/smaps_rollup", name);
}

long wakeups(pid_t pid) {
    long switches = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // With the error_code overload, a process already gone gives no entries and 0.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:")) {
                switches += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return switches;
}

}  // namespace quillora::bench
