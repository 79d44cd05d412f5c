// Clang's thread-safety annotations, and a mutex that carries them.
//
// std::mutex in libstdc++ is not annotated, so the analysis cannot see what
// it guards; every lock of ours is therefore a platform::Mutex, its guarded
// members marked GUARDED_BY, and functions that expect it held REQUIRES.
// The Clang build of CI compiles with -Wthread-safety -Werror; other
// compilers see empty macros.
//
// A Mutex is owned by the object whose state it guards; any thread may lock
// it. MutexLock lives on the stack of the thread that took it.
#pragma once

#include <mutex>

#if defined(__clang__)
#define QUILLORA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QUILLORA_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) QUILLORA_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY QUILLORA_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) QUILLORA_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) QUILLORA_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) QUILLORA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) QUILLORA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QUILLORA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) QUILLORA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) QUILLORA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) QUILLORA_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) QUILLORA_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS QUILLORA_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace quillora::platform {

class CAPABILITY("mutex") Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
    // Tells the analysis the caller holds the lock where it cannot see it,
    // as in the predicate a condition variable calls with the lock held.
    void assertHeld() const ASSERT_CAPABILITY(this) {}

  private:
    friend class MutexLock;
    std::mutex mutex_;
};

// Holds a Mutex for its scope. unique() hands the held lock to a
// std::condition_variable; the variable unlocks and relocks it while it
// waits, which leaves it held whenever control is back in the scope.
class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~MutexLock() RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    std::unique_lock<std::mutex>& unique() { return lock_; }

  private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace quillora::platform
