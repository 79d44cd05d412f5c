// The window table: classes and windows of this process, and the windows of
// other processes that findWindow has named. One lock, owned by WindowTable;
// procedures always run outside it.
#include <future>
#include <map>
#include <string>
#include <thread>

#include "platform/thread_annotations.h"
#include "platform/win32_error.h"
#include "platform/window/endpoint_folder.h"
#include "platform/window/message_frame.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_endpoint.h"
#include "platform/window_messages.h"

namespace quillora::platform {
namespace {

using window::MessageQueue;
using window::SentMessage;

// Two kinds of record: a window of this process has procedure, queue, owner and endpoint set,
// while a record of another process's window has only className and socketPath. Every caller tells
// the two apart by whether procedure is empty. Records are shared, so a caller keeps using one
// after it has been removed from the table.
struct WindowRecord {
    std::string className;
    WindowProcedure procedure;            // empty for a window of another process
    std::shared_ptr<MessageQueue> queue;  // the owning thread's, for our own windows
    std::thread::id owner;
    std::string socketPath;  // for a window of another process
    bool visible = false;
    std::unique_ptr<window::WindowEndpoint> endpoint;
};

// A sender on another thread of this process waits for its answer here.
class PromiseReply final : public window::Reply {
  public:
    // The promise belongs to the sender in sendToOtherThread, which blocks on its future until a
    // value is set, so the reference stays valid as long as this reply exists.
    explicit PromiseReply(std::promise<std::optional<std::intptr_t>>& promise)
        : promise_(promise) {}
    ~PromiseReply() override {
        // A reply destroyed unanswered (the message was dropped, or its window was gone when
        // getMessage took it) wakes the sender with nullopt, which becomes
        // kErrorInvalidWindowHandle.
        if (!answered_) promise_.set_value(std::nullopt);
    }
    void answer(std::intptr_t result) override {
        answered_ = true;
        promise_.set_value(result);
    }

  private:
    std::promise<std::optional<std::intptr_t>>& promise_;
    bool answered_ = false;
};

class WindowTable {
  public:
    static WindowTable& instance() {
        // Allocated and never freed, so the table outlives static destruction for threads still
        // running.
        static auto* table = new WindowTable();  // never destroyed: threads may outlive main
        return *table;
    }

    Win32Error addClass(std::string_view name, WindowProcedure procedure) {
        platform::MutexLock lock(mutex_);
        // emplace keeps an existing class, so a second registration of the same name fails and
        // leaves the first procedure in place.
        return classes_.emplace(std::string(name), std::move(procedure)).second
                   ? kErrorSuccess
                   : kErrorClassAlreadyExists;
    }

    // Returns a copy so createWindow can hand the procedure to a record without holding the lock.
    std::optional<WindowProcedure> classProcedure(std::string_view name) {
        platform::MutexLock lock(mutex_);
        const auto found = classes_.find(std::string(name));
        if (found == classes_.end()) return std::nullopt;
        return found->second;
    }

    WindowHandle add(WindowRecord record) {
        platform::MutexLock lock(mutex_);
        // Handles start at 0x10 and only grow, so a destroyed window's handle is not given out
        // again to a later window.
        const WindowHandle handle = nextHandle_++;
        windows_.emplace(handle, std::make_shared<WindowRecord>(std::move(record)));
        return handle;
    }

    std::shared_ptr<WindowRecord> find(WindowHandle handle) {
        platform::MutexLock lock(mutex_);
        const auto found = windows_.find(handle);
        return found == windows_.end() ? nullptr : found->second;
    }

    std::shared_ptr<WindowRecord> remove(WindowHandle handle) {
        platform::MutexLock lock(mutex_);
        const auto found = windows_.find(handle);
        if (found == windows_.end()) return nullptr;
        auto record = found->second;
        windows_.erase(found);
        return record;
    }

    // Our own live window of the class, or the record naming another
    // process's endpoint (made once per path).
    WindowHandle byClass(std::string_view className, const std::string& socketPath) {
        platform::MutexLock lock(mutex_);
        for (const auto& [handle, record] : windows_) {
            // First pass: our own window of the class, found by name.
            if (record->procedure && record->className == className) return handle;
        }
        // An empty path asks only about our own windows; 0 means none was found.
        if (socketPath.empty()) return 0;
        for (const auto& [handle, record] : windows_) {
            // Second pass: an existing record for another process's endpoint, so repeated
            // findWindow calls for one path give the same handle.
            if (!record->procedure && record->socketPath == socketPath) return handle;
        }
        // Otherwise a procedure-less record naming the path is added; destroyWindow refuses such
        // records, so they stay in the table.
        WindowRecord remote;
        remote.className = std::string(className);
        remote.socketPath = socketPath;
        const WindowHandle handle = nextHandle_++;
        windows_.emplace(handle, std::make_shared<WindowRecord>(std::move(remote)));
        return handle;
    }

    bool setVisible(WindowHandle handle, bool visible) {
        platform::MutexLock lock(mutex_);
        const auto found = windows_.find(handle);
        if (found == windows_.end() || !found->second->procedure) return false;
        // Returns the previous visibility, as ShowWindow does; false for an unknown handle or
        // another process's window.
        return std::exchange(found->second->visible, visible);
    }

    bool visible(WindowHandle handle) {
        platform::MutexLock lock(mutex_);
        const auto found = windows_.find(handle);
        return found != windows_.end() && found->second->procedure && found->second->visible;
    }

  private:
    platform::Mutex mutex_;
    std::map<std::string, WindowProcedure> classes_ GUARDED_BY(mutex_);
    std::map<WindowHandle, std::shared_ptr<WindowRecord>> windows_ GUARDED_BY(mutex_);
    WindowHandle nextHandle_ GUARDED_BY(mutex_) = 0x10;
};

std::intptr_t runProcedure(const WindowRecord& record, WindowHandle handle,
                           const SentMessage& sent) {
    if (!sent.carriesData) {
        return record.procedure(handle, sent.message.message, sent.message.wParam,
                                sent.message.lParam);
    }
    // The CopyDataStruct and the data it points into live only for this call, which is why the
    // procedure may use them only while it runs. Empty data gives a null lpData.
    const CopyDataStruct data{sent.dwData, static_cast<std::uint32_t>(sent.data.size()),
                              sent.data.empty() ? nullptr : sent.data.data()};
    return record.procedure(handle, kWmCopyData, sent.message.wParam,
                            reinterpret_cast<std::intptr_t>(&data));
}

Win32Error sendToOtherProcess(const WindowRecord& record, std::uint32_t message,
                              std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) {
    window::MessageFrame frame{message, wParam, lParam, {}};
    if (message == kWmCopyData) {
        const auto* data = reinterpret_cast<const CopyDataStruct*>(lParam);
        // Refuses a null struct, more than kMaxCopyDataBytes, or a non-zero size with no data,
        // before anything is sent.
        if (data == nullptr || data->cbData > kMaxCopyDataBytes ||
            (data->cbData > 0 && data->lpData == nullptr)) {
            return kErrorInvalidParameter;
        }
        const auto* bytes = static_cast<const std::byte*>(data->lpData);
        // dwData goes in the frame's lParam, and the receiver's deliver reads it back from there.
        frame.lParam = static_cast<std::int64_t>(data->dwData);
        frame.data.assign(bytes, bytes + data->cbData);
    }
    std::int64_t answer = 0;
    const Win32Error error = window::sendToEndpoint(record.socketPath, frame, answer);
    // result is left untouched on any failure.
    if (error == kErrorSuccess) result = static_cast<std::intptr_t>(answer);
    return error;
}

Win32Error sendToOtherThread(const WindowRecord& record, WindowHandle handle, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) {
    std::promise<std::optional<std::intptr_t>> promise;
    auto answer = promise.get_future();
    SentMessage sent;
    sent.message = {handle, message, wParam, lParam};
    // The reply is queued with the message and answered by getMessage on the owning thread. If
    // that thread never takes the message, this call keeps waiting.
    sent.reply = std::make_unique<PromiseReply>(promise);
    record.queue->send(std::move(sent));
    // Blocks until the owning thread answers, or until the reply is destroyed unanswered.
    const std::optional<std::intptr_t> value = answer.get();
    if (!value) return kErrorInvalidWindowHandle;
    result = *value;
    return kErrorSuccess;
}

}  // namespace

Win32Error registerWindowClass(std::string_view className, WindowProcedure procedure) {
    if (className.empty() || !procedure) return kErrorInvalidParameter;
    return WindowTable::instance().addClass(className, std::move(procedure));
}

Win32Error createWindow(std::string_view className, WindowHandle& out) {
    auto& table = WindowTable::instance();
    auto procedure = table.classProcedure(className);
    if (!procedure) return kErrorClassDoesNotExist;
    WindowRecord record;
    record.className = std::string(className);
    record.procedure = std::move(*procedure);
    record.queue = window::MessageQueue::forCurrentThread();
    record.owner = std::this_thread::get_id();
    std::shared_ptr<MessageQueue> queue = record.queue;
    // Added before the endpoint opens, because the endpoint needs the handle to address the
    // messages it queues.
    const WindowHandle handle = table.add(std::move(record));
    std::unique_ptr<window::WindowEndpoint> endpoint;
    const Win32Error error = window::WindowEndpoint::open(className, handle, queue, endpoint);
    if (error != kErrorSuccess) {
        table.remove(handle);
        return error;
    }
    const std::shared_ptr<WindowRecord> added = table.find(handle);
    // In this branch the endpoint just opened is destroyed along with the local, which gives the
    // class name back.
    if (!added) return kErrorInvalidWindowHandle;  // destroyed by another thread meanwhile
    added->endpoint = std::move(endpoint);
    out = handle;
    return kErrorSuccess;
}

Win32Error destroyWindow(WindowHandle handle) {
    auto& table = WindowTable::instance();
    const auto record = table.find(handle);
    if (!record || !record->procedure) return kErrorInvalidWindowHandle;
    if (record->owner != std::this_thread::get_id()) return kErrorAccessDenied;
    // WM_DESTROY runs while the window is still in the table, so the procedure can still send to
    // it and look it up.
    record->procedure(handle, kWmDestroy, 0, 0);
    table.remove(handle);
    // Destroying the endpoint joins its listener, so after this line no other process's message is
    // queued for the window. dropFor then discards what was already queued: unanswered
    // PromiseReply and SocketReply objects release their senders with an error.
    record->endpoint.reset();  // no new message can arrive past this point
    record->queue->dropFor(handle);
    return kErrorSuccess;
}

Win32Error findWindow(std::string_view className, WindowHandle& out) {
    auto& table = WindowTable::instance();
    std::string folder, path;
    // Our own window wins without touching the file system.
    if (WindowHandle own = table.byClass(className, {})) {
        out = own;
        return kErrorSuccess;
    }
    if (window::endpointFolder(folder) != kErrorSuccess ||
        window::endpointPath(folder, className, path) != kErrorSuccess ||
        !window::endpointIsLive(path)) {
        return kErrorFileNotFound;
    }
    out = table.byClass(className, path);
    return kErrorSuccess;
}

Win32Error sendMessage(WindowHandle handle, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam, std::intptr_t& result) {
    const auto record = WindowTable::instance().find(handle);
    if (!record) return kErrorInvalidWindowHandle;
    // Routes on who owns the window: another process over the socket, another thread through its
    // queue and a wait, and the owning thread by a direct call.
    if (!record->procedure) return sendToOtherProcess(*record, message, wParam, lParam, result);
    if (record->owner != std::this_thread::get_id()) {
        return sendToOtherThread(*record, handle, message, wParam, lParam, result);
    }
    result = record->procedure(handle, message, wParam, lParam);
    return kErrorSuccess;
}

Win32Error postMessage(WindowHandle handle, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    // Posted messages carry no data, so WM_COPYDATA, whose lParam points into the sender's memory,
    // can only be sent.
    if (message == kWmCopyData) return kErrorInvalidParameter;
    const auto record = WindowTable::instance().find(handle);
    if (!record || !record->procedure) return kErrorInvalidWindowHandle;
    // Records of other processes have no queue and are refused above, so posting stays within this
    // process.
    record->queue->post({handle, message, wParam, lParam});
    return kErrorSuccess;
}

bool getMessage(Message& out) {
    const auto queue = window::MessageQueue::forCurrentThread();
    for (;;) {
        window::QueueItem item = queue->take();
        if (auto* quit = std::get_if<window::QuitRequest>(&item)) {
            out = {0, kWmQuit, static_cast<std::uintptr_t>(quit->exitCode), 0};
            return false;
        }
        if (auto* posted = std::get_if<Message>(&item)) {
            out = *posted;
            return true;
        }
        // Anything that is neither a quit request nor a posted message is a sent message; it is
        // run here and the loop waits for the next item.
        auto& sent = std::get<SentMessage>(item);
        const auto record = WindowTable::instance().find(sent.message.window);
        // For a window destroyed since the message was queued, the reply is destroyed unanswered
        // when item goes out of scope, which releases the sender with an error.
        if (record && record->procedure) {
            sent.reply->answer(runProcedure(*record, sent.message.window, sent));
        }
    }
}

std::intptr_t dispatchMessage(const Message& message) {
    const auto record = WindowTable::instance().find(message.window);
    if (!record || !record->procedure) return 0;
    return record->procedure(message.window, message.message, message.wParam, message.lParam);
}

void postQuitMessage(int exitCode) { window::MessageQueue::forCurrentThread()->quit(exitCode); }

std::uint32_t registerWindowMessage(std::string_view name) {
    // Only ASCII A to Z are lowered, for example 'A' (65) becomes 'a' (97), so other bytes must
    // match exactly for two names to give the same number.
    std::uint32_t hash = 2166136261u;  // FNV-1a over the ASCII-lower-cased name
    for (const char c : name) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        hash = (hash ^ static_cast<unsigned char>(lower)) * 16777619u;
    }
    // The hash is reduced modulo 0x4000, so the result always falls between 0xC000 and 0xFFFF.
    return 0xC000 + hash % 0x4000;
}

bool showWindow(WindowHandle window, std::uint32_t command) {
    // Any command other than kSwHide shows the window.
    return WindowTable::instance().setVisible(window, command != kSwHide);
}

bool isWindowVisible(WindowHandle window) { return WindowTable::instance().visible(window); }

}  // namespace quillora::platform
