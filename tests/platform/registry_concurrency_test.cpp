/*
 * Runs several writers on one key at the same time, as separate processes and as threads of this
 * process, then checks that nothing was lost. Each writer sets values named by its prefix plus an
 * index, each holding that index as a DWORD. startWriter spawns the writer program and waitFor
 * collects its exit code. expectAllValues then reads every expected name back and checks, through
 * enumeration, that no value beyond the expected count exists.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/win32_error.h"
#include "tests/support/registry_sandbox.h"

// Handed to each spawned writer, so it finds the same sandboxed hive as the test.
extern char** environ;

namespace quillora::platform {
namespace {

using quillora::testing::dwordBytes;
using quillora::testing::RegistrySandbox;

constexpr std::u16string_view kKey = u"Software\\Shared";

// Returns the child's pid; the caller checks it is positive before waiting, since a failed spawn
// gives no child.
pid_t startWriter(const std::string& prefix, int count) {
    std::vector<std::string> args{QUILLORA_REGISTRY_WRITER, "Software\\Shared", prefix,
                                  std::to_string(count)};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Retries waitpid while a signal interrupts it; a child that did not exit normally, for example
// one killed by a signal, yields -1.
int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every value name -> number the writers were told to write must be there.
void expectAllValues(const std::vector<std::pair<std::string, int>>& writers) {
    RegistryKey key;
    ASSERT_EQ(regOpenKey(RegistryHive::CurrentUser, kKey, kKeyRead, key), kErrorSuccess);
    std::size_t total = 0;
    for (const auto& [prefix, count] : writers) {
        SCOPED_TRACE(prefix);
        for (int i = 0; i < count; ++i) {
            std::uint32_t type = 0;
            std::byte data[4];
            // A four-byte buffer fits a DWORD exactly.
            std::uint32_t size = 4;
            // Names are ASCII, so each char is widened one to one into the UTF-16 name.
            const std::string name = prefix + std::to_string(i);
            ASSERT_EQ(
                regQueryValue(key, std::u16string(name.begin(), name.end()), &type, data, &size),
                kErrorSuccess)
                << name;
            EXPECT_EQ(std::vector<std::byte>(data, data + 4),
                      dwordBytes(static_cast<std::uint32_t>(i)));
        }
        total += static_cast<std::size_t>(count);
    }
    std::u16string name;
    // Indexes run from 0, so index total is one past the last expected value; with two writers of
    // 100 that is index 200, and kErrorNoMoreItems there rules out any extra values.
    EXPECT_EQ(regEnumValue(key, static_cast<std::uint32_t>(total), name, nullptr, nullptr),
              kErrorNoMoreItems);
}

TEST(RegistryConcurrencyTest, TwoProcessesWritingAtOnceLoseNothing) {
    // Each write rewrites the whole hive, so the run grows with the square
    // of the count. Without the hive's write lock, 20 writes each already
    // lose values every time; 100 leave a wide margin.
    constexpr int kWrites = 100;
    // Both writer processes inherit the environment that points at this sandbox.
    RegistrySandbox sandbox;
    const pid_t first = startWriter("first-", kWrites);
    const pid_t second = startWriter("second-", kWrites);
    // A pid of -1 means the spawn failed and there is no child to wait for.
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitFor(first), 0);
    EXPECT_EQ(waitFor(second), 0);
    expectAllValues({{"first-", kWrites}, {"second-", kWrites}});
}

TEST(RegistryConcurrencyTest, ThreadsOfOneProcessWritingAtOnceLoseNothing) {
    RegistrySandbox sandbox;
    std::vector<std::thread> threads;
    std::vector<std::pair<std::string, int>> writers;
    // Four writers named thread0- to thread3-, with 100 values each.
    for (int t = 0; t < 4; ++t) writers.emplace_back("thread" + std::to_string(t) + "-", 100);
    for (const auto& [prefix, count] : writers) {
        // The lambda captures its own copies of prefix and count, so each thread keeps them after
        // this loop moves on.
        threads.emplace_back([prefix = prefix, count = count] {
            RegistryKey key;
            // Each thread opens its own handle to the shared key.
            ASSERT_EQ(regCreateKey(RegistryHive::CurrentUser, kKey, kKeyWrite, key), kErrorSuccess);
            for (int i = 0; i < count; ++i) {
                const std::string name = prefix + std::to_string(i);
                const auto data = dwordBytes(static_cast<std::uint32_t>(i));
                ASSERT_EQ(regSetValue(key, std::u16string(name.begin(), name.end()), kRegDword,
                                      data.data(), 4),
                          kErrorSuccess);
            }
        });
    }
    // All threads must finish before the values are read back.
    for (auto& thread : threads) thread.join();
    expectAllValues(writers);
}

}  // namespace
}  // namespace quillora::platform
