/*
 * Answers two system questions through the platform layer. The first is a search of one process
 * snapshot for another process of the same user and session with a given executable name. The
 * second is a comparison of the OS version number.
 */
#include "common/processes.h"

#include <algorithm>

#include "platform/os_version.h"
#include "platform/processes.h"

namespace quillora {
namespace {

// Letter case is folded for ASCII only, as the C locale's wide comparison does.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // The four-iterator std::equal returns false for names of different lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

int findProcessByName(std::string_view name) {
    const int self = platform::currentProcessId();
    for (const auto& process : platform::processSnapshot()) {
        if (process.pid != self && process.sameUser && equalIgnoringCase(process.exeName, name) &&
            platform::sharesSession(process.pid)) {
            return process.pid;
        }
    }
    return -1;
}

bool isWindows8OrLater() {
    const auto version = platform::osVersion();
    // Example: 6.2 and 10.0 pass, 6.1 does not.
    return version.major > 6 || (version.major == 6 && version.minor > 1);
}

}  // namespace quillora
