// A fixed set of worker threads fed from one first-in-first-out queue. Each
// local host has a pool of one worker, so its requests are answered one at a
// time in arrival order while the runtime's IO thread never waits on them.
//
// Owned by the host's scheme handler factory (shared_ptr; resource handlers
// keep weak references). enqueue may be called from any thread. The
// destructor runs every queued task, then joins the workers; it must not run
// on one of them.
#pragma once

#include <cstddef>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/error_code.h"
#include "common/task_queue.h"

namespace quillora {

inline constexpr std::string_view kStoppedPoolText = "enqueue on stopped ThreadPool";

class ThreadPool {
  public:
    explicit ThreadPool(std::size_t threadCount);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues the task; `result` then gets its value once a worker has run it.
    // ErrorCode::kFailure (kStoppedPoolText) once the pool is being destroyed.
    template <typename Callable>
    [[nodiscard]] ErrorCode enqueue(Callable&& task,
                                    std::future<std::invoke_result_t<Callable&>>& result) {
        using Result = std::invoke_result_t<Callable&>;
        auto packaged =
            std::make_shared<std::packaged_task<Result()>>(std::forward<Callable>(task));
        auto future = packaged->get_future();
        if (!tasks_.post([packaged] { (*packaged)(); })) return ErrorCode::kFailure;
        result = std::move(future);
        return ErrorCode::kSuccess;
    }

  private:
    TaskQueue tasks_;
    std::vector<std::thread> workers_;
};

}  // namespace quillora
