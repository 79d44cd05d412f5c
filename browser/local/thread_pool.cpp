/*
 * Starts the workers, each taking and running tasks until take yields nothing; on destruction the
 * pool stops the queue and joins every worker.
 */
#include "browser/local/thread_pool.h"

#include "platform/thread_start.h"

namespace quillora {

ThreadPool::ThreadPool(std::size_t threadCount) {
    workers_.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) {
        workers_.push_back(platform::startThread([this] {
            while (auto task = tasks_.take()) (*task)();
        }));
    }
}

ThreadPool::~ThreadPool() {
    tasks_.stop();
    for (auto& worker : workers_) worker.join();
}

}  // namespace quillora
