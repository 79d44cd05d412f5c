/*
 * Supports end-to-end tests that drive the configurator from a served page and then inspect what
 * it left behind. SetUp serves a page that polls /v2/step/N, performs the requests listed there
 * and reports the results as step-N. offerStep, finishStep and forgetSteps keep the fixture's
 * counter next_ in line with the page's N. Free helpers snapshot a hive file or the data folder
 * into string maps that changes compares, reproduce the page's pattern and hash in C++, read /proc
 * for memory and renderer processes, close a visible X window, and make a folder read-only.
 */
#include "tests/e2e/step_page.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;

// The page: one step at a time, as the test hands them out.
const char* kStepPage = R"(<!doctype html><html><body><script>
function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
function fnv(bytes) {
  var h = 0x811c9dc5;
  for (var i = 0; i < bytes.length; ++i) { h ^= bytes[i]; h = Math.imul(h, 0x01000193); }
  return (h >>> 0).toString(16);
}
function pattern(size) {
  var a = new Uint8Array(size), x = 2463534242;
  for (var i = 0; i < size; ++i) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; a[i] = x & 0xff; }
  return a;
}
async function perform(c) {
  if (c.frame) {
    var frame = document.createElement('iframe');
    frame.src = c.frame;
    document.body.appendChild(frame);
    return {status: 'framed'};
  }
  var init = {method: c.method || 'GET', cache: 'no-store'};
  if (c.body !== undefined) init.body = c.body;
  if (c.generate) init.body = pattern(c.generate);
  try {
    var r = await fetch(c.url, init);
    if (!c.hash) return {status: r.status, body: (await r.text()).slice(0, 200)};
    var bytes = new Uint8Array(await r.arrayBuffer());
    return {status: r.status, size: bytes.length, hash: fnv(bytes)};
  } catch (e) {
    return {status: 'error'};
  }
}
async function ok(path) {
  try { return (await fetch(path, {cache: 'no-store'})).ok; } catch (e) { return false; }
}
(async function () {
  for (var n = 0;; ++n) {
    var r;
    for (;;) {
      try { r = await fetch('/v2/step/' + n, {cache: 'no-store'}); if (r.ok) break; } catch (e) {}
      await sleep(50);
    }
    var step = await r.json();
    if (step.close) { RirUzuzezUriziCloseConfigurator(); return; }
    if (step.hold) window.held = new Uint8Array(step.hold).fill(7);
    var results = [];
    do {
      for (var i = 0; i < (step.requests || []).length; ++i) results.push(await perform(step.requests[i]));
    } while (step.until && !(await ok(step.until)));
    report('step-' + n, results);
  }
})();
</script></body></html>)";

// Drops the first and last characters (the quotes) and keeps each character after a backslash as
// it is, so "a\"b" in quotes gives a"b. Text shorter than two characters gives an empty string.
std::string unquoted(const std::string& text) {
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\' && i + 2 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The end of a quoted name that starts at `start`, or npos.
std::size_t closingQuote(const std::string& line, std::size_t start) {
    // A backslash skips the character after it, so an escaped quote never ends the name.
    for (std::size_t i = start + 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            return i;
        }
    }
    return std::string::npos;
}

// Returns the rest of the first /proc/PID/status line that starts with "FIELD:", e.g. "\t  1234
// kB" for VmRSS, or an empty string when the process or the field is absent.
std::string statusLine(int pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(field + ":")) return line.substr(field.size() + 1);
    }
    return {};
}

// Sets or clears the immutable attribute of one path; false when refused.
bool setImmutable(const std::string& path, bool on) {
    // O_RDONLY opens directories as well as files, and O_NONBLOCK keeps an open of a FIFO or
    // device from blocking.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The flags are read first and changed by one bit, so the other attributes of the inode stay
    // as they were.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Whether creating a file in `folder` fails now.
bool writesFail(const std::string& folder) {
    // A refused create (EROFS under the read-only mount, EPERM under the immutable attribute, or
    // any other error) counts as failing.
    const std::string probe = folder + "/.write-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

}  // namespace

// The base fixture's SetUp must run first, since the content server it prepares gets the page's
// route. The output of reportScript comes before the step page because the page's loop calls
// report().
void StepPageFixture::SetUp() {
    ProgramFixture::SetUp();
    content_.route("/v2/latest/index.html", 200, reportScript("") + kStepPage, "text/html");
}

void StepPageFixture::offerStep(const nlohmann::json& step) {
    // next_ is not advanced here. Offering again before finishStep replaces the same step, and the
    // page keeps polling every 50 ms until this route answers.
    content_.route("/v2/step/" + std::to_string(next_), 200, step.dump(), "application/json");
}

std::optional<nlohmann::json> StepPageFixture::finishStep() {
    // next_ advances even when no report comes within 90 s, so the next offer goes to the
    // following N.
    const auto results = waitForReport("step-" + std::to_string(next_++), std::chrono::seconds(90));
    if (!results) return std::nullopt;
    // With exceptions off, malformed JSON gives nlohmann's discarded value inside the optional
    // rather than a throw.
    return nlohmann::json::parse(*results, nullptr, false);
}

std::optional<nlohmann::json> StepPageFixture::step(const nlohmann::json& step) {
    offerStep(step);
    return finishStep();
}

// The close step goes to next_ without being finished, because the page returns without reporting.
void StepPageFixture::closePage() { offerStep({{"close", true}}); }

void StepPageFixture::forgetSteps() {
    // Runs up to next_ inclusive, so a step offered but never finished (such as the close step) is
    // also taken back. A new page then gets 404 for /v2/step/0 and keeps polling until a new step
    // is offered.
    for (int n = 0; n <= next_; ++n) content_.route("/v2/step/" + std::to_string(n), 404, "gone");
    next_ = 0;
    content_.forgetTargets();
}

HiveValues hiveValues(const std::string& hiveFile) {
    HiveValues values;
    std::ifstream in(hiveFile);
    std::string key, line, pending;
    while (std::getline(in, line)) {
        // Long hex data goes on over lines that end in a backslash.
        if (!line.empty() && line.back() == '\\') {
            // The trailing backslash is dropped and the pieces are joined until a line without one
            // completes the entry.
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        line = pending + line;
        pending.clear();
        if (line.starts_with("[") && line.ends_with("]")) {
            key = line.substr(1, line.size() - 2);
            const std::size_t slash = key.find('\\');
            // Keeps what follows the first backslash, dropping the root key's name: "[A\B\C]"
            // gives "B\C", and a key with no backslash becomes "".
            key = slash == std::string::npos ? std::string() : key.substr(slash + 1);
        } else if (line.starts_with("\"")) {
            const std::size_t end = closingQuote(line, 0);
            // A name with no closing quote, or nothing after it, is skipped.
            if (end == std::string::npos || end + 1 >= line.size()) continue;
            // end + 2 steps over the closing quote and the '=' after it, so
            // "\"Interval\"=dword:00000258" under key B stores "B|Interval" -> "dword:00000258".
            values[key + "|" + unquoted(line.substr(0, end + 1))] = line.substr(end + 2);
        } else if (line.starts_with("@=")) {
            // The key's default value is stored under the name "@".
            values[key + "|@"] = line.substr(2);
        }
    }
    return values;
}

FolderState folderState(const std::string& dataFolder) {
    FolderState state;
    std::error_code error;
    // A missing folder or an error during the walk ends it quietly with what was gathered so far,
    // possibly nothing.
    for (auto it = fs::recursive_directory_iterator(dataFolder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = fs::relative(it->path(), dataFolder).string();
        if (it.depth() == 0 && (relative == "Logs" || relative.starts_with("cefCache") ||
                                relative == "CrashReports")) {
            // Only top-level entries are matched. The skipped folder is left out of the map and
            // its contents are never visited.
            it.disable_recursion_pending();
            continue;
        }
        // Files are recorded as size and hash, so changes compares contents without holding them.
        state[relative] = it->is_directory() ? "folder" : describeFile(readFile(it->path()));
    }
    return state;
}

std::map<std::string, std::string> changes(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> changed;
    for (const auto& [name, value] : after) {
        const auto old = before.find(name);
        // With before {a:1, b:2, d:5} and after {a:1, b:3, c:4}, this loop gives b:3 and c:4, and
        // the next loop adds d:"<gone>".
        if (old == before.end() || old->second != value) changed[name] = value;
    }
    for (const auto& [name, value] : before) {
        if (!after.contains(name)) changed[name] = "<gone>";
    }
    return changed;
}

std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // Same seed and shifts as the page's pattern(). On a uint32 the right shift is logical,
    // matching the page's >>>.
    std::uint32_t x = 2463534242u;
    for (char& byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<char>(x & 0xff);
    }
    return bytes;
}

std::string fnv1a(const std::string& bytes) {
    std::uint32_t hash = 0x811c9dc5u;
    for (const char byte : bytes) {
        // The cast to uint8 keeps bytes above 127 from sign-extending. The multiplication wraps
        // modulo 2^32, as the page's Math.imul does.
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= 0x01000193u;
    }
    std::ostringstream text;
    // Hex without leading zeros, as the page's toString(16) gives, so an empty input hashes to
    // "811c9dc5".
    text << std::hex << hash;
    return text.str();
}

std::string describeFile(const std::string& bytes) {
    return std::to_string(bytes.size()) + " bytes, " + fnv1a(bytes);
}

long memoryKilobytes(int pid, const std::string& field) {
    // atol skips the leading whitespace and stops at " kB", so "\t  1234 kB" gives 1234. An empty
    // line gives 0.
    return std::atol(statusLine(pid, field).c_str());
}

std::vector<int> renderersOf(int pid) {
    std::vector<int> renderers;
    for (const int child : descendantsOf(pid)) {
        const std::string commandLine = readFile("/proc/" + std::to_string(child) + "/cmdline");
        // The string is built with an explicit length of 16 so it keeps its trailing NUL, matching
        // the separator in /proc cmdline and only a whole argument. The second search covers a
        // command line whose arguments are joined by spaces.
        if (commandLine.find(std::string("--type=renderer\0", 16)) != std::string::npos ||
            commandLine.find("--type=renderer ") != std::string::npos) {
            renderers.push_back(child);
        }
    }
    return renderers;
}

bool askWindowToClose(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    const Atom protocols = XInternAtom(connection, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(connection, "WM_DELETE_WINDOW", False);
    // The size of the default screen bounds the off-screen test below.
    const int width = DisplayWidth(connection, DefaultScreen(connection));
    const int height = DisplayHeight(connection, DefaultScreen(connection));
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool asked = false;
    if (XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            // The window in sight; the launcher waits off-screen.
            if (!XGetWindowAttributes(connection, children[i], &a) || a.map_state != IsViewable ||
                a.x + a.width <= 0 || a.x >= width || a.y >= height || a.width < 50) {
                continue;
            }
            XEvent event{};
            // A WM_PROTOCOLS client message whose first data word is WM_DELETE_WINDOW is the ICCCM
            // request a window manager sends when the user closes a window. Every qualifying
            // window gets one.
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(connection, children[i], False, NoEventMask, &event);
            asked = true;
        }
        if (children != nullptr) XFree(children);
    }
    // XSync sends the queued events to the server and waits before the connection is closed.
    XSync(connection, False);
    XCloseDisplay(connection);
    return asked;
}

ReadOnlyFolder::ReadOnlyFolder(std::string folder, std::vector<std::string> keepWritable)
    : folder_(std::move(folder)) {
    // A bind mount of the folder on itself gives it a mount of its own, whose flags can then be
    // changed. The second call makes it read-only, since a bind mount cannot be made read-only
    // when it is created.
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        mounts_.push_back(folder_);
        if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
            0) {
            // The kept folders are mounted writable again on top.
            for (const std::string& keep : keepWritable) {
                const std::string path = folder_ + "/" + keep;
                if (fs::is_directory(path) &&
                    ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0) {
                    mounts_.push_back(path);
                }
            }
            // how_ is set only when a probe write really fails. Otherwise active() stays false and
            // no fallback is tried.
            if (writesFail(folder_)) how_ = "read-only bind mount";
            return;
        }
        ::umount2(folder_.c_str(), MNT_DETACH);
        mounts_.clear();
    }
    // The folder itself comes first, so creating new entries at its top level is refused as well.
    std::vector<std::string> paths{folder_};
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = fs::relative(it->path(), folder_).string();
        if (it.depth() == 0 &&
            std::find(keepWritable.begin(), keepWritable.end(), relative) != keepWritable.end()) {
            it.disable_recursion_pending();
            continue;
        }
        // Symlinks are skipped because setImmutable's open would follow them to a target that may
        // lie outside the folder.
        if (!it->is_symlink()) paths.push_back(it->path());
    }
    for (const std::string& path : paths) {
        if (setImmutable(path, true)) immutable_.push_back(path);
    }
    if (writesFail(folder_)) how_ = "immutable attribute";
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Unmounting in reverse order removes the kept subfolder mounts before the folder's own.
    // MNT_DETACH succeeds even while the program still holds files open there.
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
        ::umount2(it->c_str(), MNT_DETACH);
    }
    // Only paths that were really marked are cleared, so the immutable attribute is never removed
    // from a path that already had it.
    for (const std::string& path : immutable_) setImmutable(path, false);
}

}  // namespace quillora::testing
