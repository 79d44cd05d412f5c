#include "platform/thread_start.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace quillora::platform {
namespace {

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// The system's own minimum may exceed ours (large vector registers).
std::size_t stackSize() {
    const long minimum = sysconf(_SC_SIGSTKSZ);
    const std::size_t size = std::max<std::size_t>(
        AlternateSignalStack::kSize, minimum > 0 ? static_cast<std::size_t>(minimum) : 0);
    return (size + pageSize() - 1) / pageSize() * pageSize();
}

}  // namespace

AlternateSignalStack::AlternateSignalStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    const std::size_t size = stackSize();
    // One guard page below the stack: a handler that overran it faults
    // instead of writing over whatever lies beneath.
    const std::size_t total = size + pageSize();
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return;
    mprotect(mapping, pageSize(), PROT_NONE);
    stack_t alternate{};
    alternate.ss_sp = static_cast<char*>(mapping) + pageSize();
    alternate.ss_size = size;
    if (sigaltstack(&alternate, nullptr) != 0) {
        munmap(mapping, total);
        return;
    }
    mapping_ = mapping;
    mappingSize_ = total;
}

AlternateSignalStack::~AlternateSignalStack() {
    if (mapping_ == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    // Fails only while a handler runs on it; then the memory must stay.
    if (sigaltstack(&off, nullptr) != 0) return;
    munmap(mapping_, mappingSize_);
}

}  // namespace quillora::platform
