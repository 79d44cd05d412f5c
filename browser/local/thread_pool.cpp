#include "browser/local/thread_pool.h"

namespace quillora {

ThreadPool::ThreadPool(std::size_t threadCount) {
    workers_.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) {
        workers_.emplace_back([this] {
            while (auto task = tasks_.take()) (*task)();
        });
    }
}

ThreadPool::~ThreadPool() {
    tasks_.stop();
    for (auto& worker : workers_) worker.join();
}

}  // namespace quillora
