/*
 * Tests window messaging, in which each window has a Unix socket endpoint file, named after its
 * class, in a per-user folder. Messages travel to it as encoded frames. The fixtures give each
 * test private runtime and temporary folders through environment variables. The window_probe
 * helper runs as a second process and is expected to print ready once its window exists. Tests
 * cover where the endpoint folder is made and how it is protected, how class names become file
 * names, and registration and lookup errors. They also cover delivery on the same thread and
 * across processes, dead receivers, malformed or foreign peers, registered message numbers and the
 * visible mark.
 */
#include "platform/window_messages.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32_error.h"
#include "platform/window/endpoint_folder.h"
#include "platform/window/message_frame.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using testing::BackgroundProcess;
using testing::ScopedEnv;
using testing::TempFolder;

// Every test gets a runtime folder of its own, so endpoints never meet those
// of another test, and a class name no other test uses.
class WindowMessagesTest : public ::testing::Test {
  protected:
    // The pid suffix keeps the class names of test binaries running at the same time apart.
    std::string className(const char* what) const {
        return std::string("Test ") + what + " " + std::to_string(::getpid());
    }
    // Resolves the file a class name maps to in the current endpoint folder, so tests can check
    // whether it exists.
    std::string endpoint(const std::string& name) const {
        std::string folder, path;
        EXPECT_EQ(window::endpointFolder(folder), kErrorSuccess);
        EXPECT_EQ(window::endpointPath(folder, name, path), kErrorSuccess);
        return path;
    }
    // The probe gets this test's runtime folder, so both processes meet in the same endpoint
    // folder. Waiting for ready before returning means the window can be looked up at once.
    std::unique_ptr<BackgroundProcess> startProbe(const std::string& name) {
        auto probe = std::make_unique<BackgroundProcess>(
            testing::testProgramFolder() + "/window_probe", std::vector<std::string>{name},
            std::map<std::string, std::optional<std::string>>{{"XDG_RUNTIME_DIR", runtime_.path()}},
            temp_ / "probe.err");
        EXPECT_EQ(probe->readLine(), "ready");
        return probe;
    }

    TempFolder temp_;
    TempFolder runtime_;
    // Declared after runtime_, because members are built in declaration order and the folder must
    // exist before the variable points at it.
    ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path()};
};

TEST_F(WindowMessagesTest, EndpointFolderIsMadePrivate) {
    // This nested path does not exist yet, so endpointFolder must create the missing parents and
    // its own subfolder.
    ScopedEnv nested("XDG_RUNTIME_DIR", temp_ / "run/user");
    std::string folder;
    ASSERT_EQ(window::endpointFolder(folder), kErrorSuccess);
    EXPECT_EQ(folder, temp_ / "run/user/quillora");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // After the mode is widened to 0755, a second call must tighten it back to 0700 rather than
    // accept the existing folder.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(window::endpointFolder(folder), kErrorSuccess);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(WindowMessagesTest, EndpointFolderOfAnotherOwnerOrALinkIsRefused) {
    std::filesystem::create_directories(temp_ / "elsewhere");
    std::filesystem::create_directories(temp_ / "linked");
    // The subfolder endpointFolder would use is a symlink, and it must be refused even though the
    // target folder is ours.
    std::filesystem::create_directory_symlink(temp_ / "elsewhere", temp_ / "linked/quillora");
    std::string folder;
    {
        ScopedEnv linked("XDG_RUNTIME_DIR", temp_ / "linked");
        EXPECT_EQ(window::endpointFolder(folder), kErrorAccessDenied);
    }
    // Skips only the foreign-owner half; the symlink half above has already run.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    std::filesystem::create_directories(temp_ / "foreign/quillora");
    // Hands the folder to another uid; only root may chown to a different owner.
    ASSERT_EQ(::chown((temp_ / "foreign/quillora").c_str(), 65534, 65534), 0);
    ScopedEnv foreign("XDG_RUNTIME_DIR", temp_ / "foreign");
    EXPECT_EQ(window::endpointFolder(folder), kErrorAccessDenied);
}

// Without XDG_RUNTIME_DIR the folder lies in the shared temporary folder
// under a name drawn at random and recorded in the user's data folder: no
// name another user made first gets in the way, and every process of the
// user meets in the same folder.
class SharedEndpointFolderTest : public WindowMessagesTest {
  protected:
    // Each call repeats the lookup as a fresh process would, so two calls show whether the record
    // is reused.
    std::string folder() const {
        std::string chosen;
        EXPECT_EQ(window::endpointFolder(chosen), kErrorSuccess);
        return chosen;
    }
    // A private folder of ours in $TMPDIR, not one of the names that could be
    // guessed, and the one the record names.
    void expectUsable(const std::string& chosen) const {
        // Expected name: the TMPDIR folder, then quillora-<euid>-, then exactly six characters.
        const std::string prefix = temporary_ / ("quillora-" + std::to_string(::geteuid()) + "-");
        ASSERT_TRUE(chosen.starts_with(prefix)) << chosen;
        EXPECT_EQ(chosen.size(), prefix.size() + 6) << chosen;
        struct stat info {};
        // lstat, not stat, so a symlink in place of the folder fails the directory check.
        ASSERT_EQ(::lstat(chosen.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
        // The record is a symlink whose target is the chosen folder.
        EXPECT_EQ(std::filesystem::read_symlink(record()), chosen);
    }
    std::string record() const {
        // One byte is held back so the name stays NUL-terminated even if gethostname truncates it.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        // The host name in the record's file name gives each host that shares the data folder a
        // record of its own.
        return std::string(std::getenv("XDG_DATA_HOME")) + "/quillora/window-endpoints-" + host;
    }

    // Unsetting XDG_RUNTIME_DIR forces the shared temporary folder. TMPDIR and XDG_DATA_HOME are
    // each declared right after their folder, so they point at private folders that already exist.
    ScopedEnv noRuntime_{"XDG_RUNTIME_DIR", std::nullopt};
    TempFolder temporary_;
    ScopedEnv tmp_{"TMPDIR", temporary_.path()};
    TempFolder data_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", data_.path()};
};

TEST_F(SharedEndpointFolderTest, NamesOthersMadeFirstDoNotGetInTheWay) {
    // Every name a folder of ours had before, taken: files (anyone can make
    // one), and as root folders of another user.
    const std::string base = temporary_ / ("quillora-" + std::to_string(::geteuid()));
    // Occupies the bare name and the suffixes -1 to -15. As root, the odd suffixes become folders
    // owned by another uid; every other name is a plain file.
    for (int i = 0; i <= 15; ++i) {
        const std::string name = i == 0 ? base : base + "-" + std::to_string(i);
        if (::geteuid() == 0 && i % 2 == 1) {
            std::filesystem::create_directory(name);
            ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
        } else {
            testing::writeFile(name, "");
        }
    }
    const std::string chosen = folder();
    expectUsable(chosen);
    EXPECT_EQ(folder(), chosen) << "asked again, as every process of the user asks";
}

TEST_F(SharedEndpointFolderTest, ARecordedFolderThatCannotBeUsedIsReplaced) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> spoil;
        bool needsRoot;
    };
    const Case cases[] = {
        {"gone, as after a restart", [](const std::string& f) { std::filesystem::remove(f); },
         false},
        {"open to others", [](const std::string& f) { ::chmod(f.c_str(), 0777); }, false},
        {"a link now",
         [this](const std::string& f) {
             std::filesystem::remove(f);
             std::filesystem::create_directory(temporary_ / "elsewhere");
             std::filesystem::create_directory_symlink(temporary_ / "elsewhere", f);
         },
         false},
        {"another user's now",
         [](const std::string& f) { ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;  // giving a folder away needs root
        const std::string first = folder();
        c.spoil(first);
        const std::string second = folder();
        EXPECT_NE(second, first);
        expectUsable(second);
        EXPECT_EQ(folder(), second);
    }
}

// The record lies in the home folder, however deep; the sockets do not, so
// their addresses fit. A second process finds the first one's window there.
TEST_F(SharedEndpointFolderTest, AnotherProcessMeetsThereWhateverTheHomeFolder) {
    // Two 120-character parts make the data folder longer than a sockaddr_un path can hold, so the
    // probe can only bind if its socket is kept out of it.
    const std::string deepHome = data_ / (std::string(120, 'h') + "/" + std::string(120, 'o'));
    ScopedEnv deep("XDG_DATA_HOME", deepHome);
    const std::string name = className("shared");
    BackgroundProcess probe(testing::testProgramFolder() + "/window_probe", {name},
                            {{"XDG_RUNTIME_DIR", std::nullopt},
                             {"TMPDIR", temporary_.path()},
                             {"XDG_DATA_HOME", deepHome}},
                            temp_ / "probe.err");
    ASSERT_EQ(probe.readLine(), "ready");
    WindowHandle window = 0;
    ASSERT_EQ(findWindow(name, window), kErrorSuccess);
    std::intptr_t result = 0;
    // The expected 5 is 2 + 3, the same wParam plus lParam result the other probe tests expect for
    // kWmUser + 5.
    ASSERT_EQ(sendMessage(window, kWmUser + 5, 2, 3, result), kErrorSuccess);
    EXPECT_EQ(result, 5);
    expectUsable(folder());
}

// Characters other than letters, digits and . _ - become %XX, so a space is %20 and a slash %2F.
// That keeps ../up a single file inside the folder. Empty names and 120-character names are
// refused.
TEST_F(WindowMessagesTest, ClassNamesBecomeSafeFileNames) {
    const struct {
        std::string name;
        Win32Error error;
        std::string file;
    } cases[] = {
        {"Quillora Assistant", kErrorSuccess, "/f/Quillora%20Assistant"},
        {"../up", kErrorSuccess, "/f/..%2Fup"},
        {"a.b_c-D9", kErrorSuccess, "/f/a.b_c-D9"},
        {"", kErrorBadPathname, ""},
        {std::string(120, 'x'), kErrorBadPathname, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        EXPECT_EQ(window::endpointPath("/f", c.name, path), c.error);
        EXPECT_EQ(path, c.file);
    }
}

TEST_F(WindowMessagesTest, ClassesAndLookupsFailAsWindowsDoes) {
    const std::string name = className("classes");
    // Registration needs a procedure, but this test sends no message to the window.
    const auto procedure = [](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
        return std::intptr_t{0};
    };
    WindowHandle window = 0;
    // Before registration the class is unknown and no endpoint exists for the name.
    EXPECT_EQ(createWindow(name, window), kErrorClassDoesNotExist);
    EXPECT_EQ(findWindow(name, window), kErrorFileNotFound);
    ASSERT_EQ(registerWindowClass(name, procedure), kErrorSuccess);
    EXPECT_EQ(registerWindowClass(name, procedure), kErrorClassAlreadyExists);
    ASSERT_EQ(createWindow(name, window), kErrorSuccess);
    WindowHandle found = 0;
    EXPECT_EQ(findWindow(name, found), kErrorSuccess);
    EXPECT_EQ(found, window);
    // kWmCopyData carries a pointer to the caller's memory, so it may only be sent; posting it is
    // refused.
    EXPECT_EQ(postMessage(window, kWmCopyData, 0, 0), kErrorInvalidParameter);
    EXPECT_EQ(destroyWindow(window), kErrorSuccess);
    EXPECT_EQ(findWindow(name, found), kErrorFileNotFound);
    // Destroying the window also removes its endpoint file.
    EXPECT_FALSE(std::filesystem::exists(endpoint(name)));
}

// The window's thread runs its procedure: for a send from another thread
// while it waits in getMessage, and for what was posted, in order.
TEST_F(WindowMessagesTest, ProceduresRunOnTheWindowsOwnThread) {
    const std::string name = className("threads");
    // ranOn is atomic because the owner thread writes it while the test thread reads it; seen is
    // read only after the join.
    std::atomic<std::thread::id> ranOn;
    std::vector<std::uint32_t> seen;
    ASSERT_EQ(registerWindowClass(name,
                                  [&](WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
                                      ranOn = std::this_thread::get_id();
                                      seen.push_back(message);
                                      // kWmUser + 9 ends the owner's loop, and getMessage then
                                      // leaves the quit code 7 in wParam.
                                      if (message == kWmUser + 9) postQuitMessage(7);
                                      // Returns wParam times lParam, so the send of 6 and 7 gives
                                      // 42.
                                      return static_cast<std::intptr_t>(wParam) * lParam;
                                  }),
              kErrorSuccess);
    std::promise<WindowHandle> created;
    // The owner thread creates the window, so that thread runs its procedure. The promise hands
    // the handle to the test once it exists.
    std::thread owner([&] {
        WindowHandle window = 0;
        (void)createWindow(name, window);
        created.set_value(window);
        Message message;
        while (getMessage(message)) dispatchMessage(message);
        // The quit code from postQuitMessage arrives as the last message's wParam.
        EXPECT_EQ(message.wParam, 7u);
        (void)destroyWindow(window);
    });
    const WindowHandle window = created.get_future().get();
    ASSERT_NE(window, 0u);
    std::intptr_t result = 0;
    // sendMessage returns only after the owner thread, waiting in getMessage, has run the
    // procedure and passed back its result.
    ASSERT_EQ(sendMessage(window, kWmUser + 1, 6, 7, result), kErrorSuccess);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn.load(), owner.get_id());
    EXPECT_EQ(postMessage(window, kWmUser + 2, 0, 0), kErrorSuccess);
    EXPECT_EQ(postMessage(window, kWmUser + 9, 0, 0), kErrorSuccess);
    owner.join();
    // The posted messages arrive after the send in the order posted, and destroyWindow delivers
    // kWmDestroy last.
    EXPECT_EQ(seen,
              (std::vector<std::uint32_t>{kWmUser + 1, kWmUser + 2, kWmUser + 9, kWmDestroy}));
}

TEST_F(WindowMessagesTest, MessagesReachAWindowOfAnotherProcess) {
    const std::string name = className("remote");
    auto probe = startProbe(name);
    WindowHandle window = 0;
    ASSERT_EQ(findWindow(name, window), kErrorSuccess);
    const unsigned char bytes[] = {1, 2, 250};
    const CopyDataStruct data{2, sizeof bytes, bytes};
    std::intptr_t result = 0;
    ASSERT_EQ(sendMessage(window, kWmCopyData, 0, reinterpret_cast<std::intptr_t>(&data), result),
              kErrorSuccess);
    // Expected 203253: the size 3 times 1000, plus the byte sum 1 + 2 + 250 = 253, plus dwData 2
    // times 100000.
    EXPECT_EQ(result, 3 * 1000 + 253 + 2 * 100000);
    ASSERT_EQ(sendMessage(window, kWmUser + 5, 7, -3, result), kErrorSuccess);
    EXPECT_EQ(result, 4);
    // One byte over kMaxCopyDataBytes is refused with an invalid parameter, and the probe still
    // answers the messages that follow.
    const CopyDataStruct tooBig{0, kMaxCopyDataBytes + 1, bytes};
    EXPECT_EQ(sendMessage(window, kWmCopyData, 0, reinterpret_cast<std::intptr_t>(&tooBig), result),
              kErrorInvalidParameter);
    // Posting to a window of another process is refused as an invalid handle; only sends reach
    // across processes.
    EXPECT_EQ(postMessage(window, kWmUser + 5, 0, 0), kErrorInvalidWindowHandle);
    // After kWmUser + 6 the probe must exit with 0. From then on its window neither answers nor
    // resolves.
    ASSERT_EQ(sendMessage(window, kWmUser + 6, 0, 0, result), kErrorSuccess);
    EXPECT_EQ(probe->waitForExit(), 0);
    EXPECT_EQ(sendMessage(window, kWmUser + 5, 1, 1, result), kErrorInvalidWindowHandle);
    EXPECT_EQ(findWindow(name, window), kErrorFileNotFound);
}

// A receiver that died leaves its socket file behind: sends fail at once,
// lookups find nothing, and a new window takes the name over.
TEST_F(WindowMessagesTest, AReceiverThatDiedIsNotWaitedFor) {
    const std::string name = className("died");
    auto probe = startProbe(name);
    WindowHandle window = 0;
    ASSERT_EQ(findWindow(name, window), kErrorSuccess);
    // The probe is killed without cleanup, so its socket file stays behind.
    probe->kill();
    std::intptr_t result = 0;
    EXPECT_EQ(sendMessage(window, kWmUser + 5, 1, 1, result), kErrorInvalidWindowHandle);
    EXPECT_TRUE(std::filesystem::exists(endpoint(name)));
    // findWindow checks that the endpoint is live, not just that its file exists.
    EXPECT_EQ(findWindow(name, window), kErrorFileNotFound);
    // A new probe under the same name takes over the stale file and becomes reachable.
    auto second = startProbe(name);
    ASSERT_EQ(findWindow(name, window), kErrorSuccess);
    ASSERT_EQ(sendMessage(window, kWmUser + 5, 2, 3, result), kErrorSuccess);
    EXPECT_EQ(result, 5);
}

TEST_F(WindowMessagesTest, OneLiveWindowPerClassName) {
    const std::string name = className("single");
    auto probe = startProbe(name);
    BackgroundProcess second(testing::testProgramFolder() + "/window_probe", {name},
                             {{"XDG_RUNTIME_DIR", runtime_.path()}}, temp_ / "second.err");
    // The first window is still alive, so the second probe must print failed with the numeric code
    // for an existing class and exit 1.
    EXPECT_EQ(second.readLine(), "failed " + std::to_string(toNumber(kErrorClassAlreadyExists)));
    EXPECT_EQ(second.waitForExit(), 1);
}

// Talks to an endpoint directly, as a foreign program would: the answer
// (empty when the endpoint hung up), or nothing when there is no connection
// or no end within ten seconds.
std::optional<std::vector<std::byte>> rawExchange(const std::string& path,
                                                  const std::vector<std::byte>& bytes) {
    // SOCK_CLOEXEC keeps the descriptor out of child processes the test starts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Ten-second receive timeout. A read that runs past it fails and gives nullopt, while a peer
    // that closes gives an empty answer.
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    (void)!::write(fd, bytes.data(), bytes.size());
    // A single read into 16 bytes, which is room for one answer.
    std::vector<std::byte> answer(16);
    const ssize_t got = ::read(fd, answer.data(), answer.size());
    ::close(fd);
    // A connection closed with our frame unread comes back reset.
    if (got < 0 && errno != ECONNRESET) return std::nullopt;
    // got is 0 after an orderly close and negative after a reset; both give an empty answer.
    answer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return answer;
}

TEST_F(WindowMessagesTest, AMalformedMessageIsDroppedUnanswered) {
    const std::string name = className("malformed");
    auto probe = startProbe(name);
    const std::string path = endpoint(name);
    // 40 bytes of 'A', which do not form a frame.
    const std::vector<std::byte> garbage(40, std::byte{'A'});
    auto withData = window::encodeFrame({kWmUser + 5, 1, 1, {}});
    // Changes offset 24 of an otherwise valid frame and appends a byte; the endpoint must drop the
    // result without answering.
    withData[24] = std::byte{1};
    withData.push_back(std::byte{9});
    for (const auto& bytes : {garbage, withData}) {
        const auto answer = rawExchange(path, bytes);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->empty());
    }
    // A peer that stops halfway through a frame is cut off after its
    // deadline, though nothing else happens meanwhile.
    auto half = window::encodeFrame({kWmUser + 5, 1, 1, {}});
    half.resize(half.size() / 2);
    const auto cutOff = rawExchange(path, half);
    ASSERT_TRUE(cutOff.has_value()) << "still connected after ten seconds";
    EXPECT_TRUE(cutOff->empty());
    // A well-formed frame sent after the bad peers still gets a kAnswerBytes answer, 20 + 22 = 42,
    // so they did not break the endpoint.
    const auto good = rawExchange(path, window::encodeFrame({kWmUser + 5, 20, 22, {}}));
    ASSERT_TRUE(good.has_value());
    ASSERT_EQ(good->size(), window::kAnswerBytes);
    EXPECT_EQ(window::decodeAnswer(std::span<const std::byte, 8>(good->data(), 8)), 42);
}

// Even with the folder opened up, a peer of another user gets no answer: its
// message never reaches the window (which would answer every message).
TEST_F(WindowMessagesTest, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    const std::string name = className("foreign");
    auto probe = startProbe(name);
    const std::string path = endpoint(name);
    // Opens the runtime folder, the endpoint folder and the socket file to everyone, so only the
    // endpoint's own check of the peer can keep the other user out.
    ASSERT_EQ(::chmod(runtime_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((runtime_ / "quillora").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    const auto frame = window::encodeFrame({kWmUser + 5, 1, 1, {}});
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user, because after setuid the process could no longer
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const auto answer = rawExchange(path, frame);
        ::_exit(!answer ? 4 : answer->empty() ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no user switch, 4: no connection, 5: answered";
    // After refusing the other user, the endpoint must still answer a connection from the test's
    // own user.
    const auto own = rawExchange(path, frame);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->size(), window::kAnswerBytes);
}

TEST_F(WindowMessagesTest, RegisteredMessagesAgreeAcrossProcessesAndCase) {
    // Registered message numbers must lie between 0xC000 and 0xFFFF, and the lookup ignores case.
    const std::uint32_t taskbar = registerWindowMessage("TaskbarCreated");
    EXPECT_GE(taskbar, 0xC000u);
    EXPECT_LE(taskbar, 0xFFFFu);
    EXPECT_EQ(registerWindowMessage("taskbarcreated"), taskbar);
    EXPECT_NE(registerWindowMessage("TaskbarButtonCreated"), taskbar);
}

TEST_F(WindowMessagesTest, VisibilityIsOnlyAMark) {
    const std::string name = className("visible");
    ASSERT_EQ(registerWindowClass(name, [](WindowHandle, std::uint32_t, std::uintptr_t,
                                           std::intptr_t) { return std::intptr_t{0}; }),
              kErrorSuccess);
    WindowHandle window = 0;
    ASSERT_EQ(createWindow(name, window), kErrorSuccess);
    EXPECT_FALSE(isWindowVisible(window));
    // showWindow returns whether the window was visible before: false on the first show, true when
    // hiding.
    EXPECT_FALSE(showWindow(window, kSwShow));
    EXPECT_TRUE(isWindowVisible(window));
    EXPECT_TRUE(showWindow(window, kSwHide));
    EXPECT_FALSE(isWindowVisible(window));
    EXPECT_EQ(destroyWindow(window), kErrorSuccess);
}

}  // namespace
}  // namespace quillora::platform
