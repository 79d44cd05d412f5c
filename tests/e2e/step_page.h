// What the bad-input and fault tests share: a configurator page that takes
// its requests from the test one step at a time, and ways to look at what a
// step changed (the hives, the data folder) or to break the ground under the
// program (a read-only data folder, Chromium's renderer).
//
// Used on the test's main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"

namespace quillora::testing {

// The configurator whose page at /v2/latest/index.html fetches
// /v2/step/N (N from 0), performs the requests it lists, reports their
// results as step-N and goes on with N + 1.
//
// A step is {"requests": [REQUEST...]} with REQUEST = {"method", "url",
// "body" (text), "generate" (a byte count: a body of that many pattern
// bytes, see patternBytes), "hash" (true: answer with the size and the
// FNV-1a hash of the response body instead of its text)}; "until": PATH
// repeats the requests until PATH answers 200; "hold": N keeps N bytes in
// the page's memory; "close": true closes the configurator. A REQUEST of
// {"frame": URL} instead adds a frame showing URL to the page. A result is
// {"status": N, "body": TEXT} or {"status": "error"} when the browser
// refused the request (a pre-flight that does not allow it, for example).
class StepPageFixture : public ProgramFixture {
  protected:
    StepPageFixture() : ProgramFixture(XServer::Layout::OneMonitor) {}

    void SetUp() override;

    // Hands the page its next step; its results, or nullopt when none came.
    std::optional<nlohmann::json> step(const nlohmann::json& step);
    // Offers the page its next step without waiting for it; finishStep
    // collects its results.
    void offerStep(const nlohmann::json& step);
    std::optional<nlohmann::json> finishStep();
    // Lets the page close the configurator.
    void closePage();
    // Takes the steps back, for a page of a new run to start again at 0.
    void forgetSteps();

    std::string machineHive() const { return home_ / "registry/HKEY_LOCAL_MACHINE.reg"; }

  private:
    int next_ = 0;
};

// "KEY|VALUE NAME" -> the value's data as the hive file writes it, for
// every value of a hive file (the root key's name left out of KEY).
using HiveValues = std::map<std::string, std::string>;
HiveValues hiveValues(const std::string& hiveFile);

// Relative path -> "folder", or the size and FNV-1a hash of a file, for
// everything in the data folder except what the run itself writes (logs,
// Chromium's caches and crash reports).
using FolderState = std::map<std::string, std::string>;
FolderState folderState(const std::string& dataFolder);

// What changed from `before` to `after`: the new entry, or "<gone>".
std::map<std::string, std::string> changes(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after);

// `size` bytes of the xorshift32 pattern the step page generates.
std::string patternBytes(std::size_t size);
// 32-bit FNV-1a, as the step page computes it, in lower-case hex.
std::string fnv1a(const std::string& bytes);
std::string describeFile(const std::string& bytes);  // "SIZE bytes, HASH"

// A process's memory: the peak (VmHWM) or the present resident size
// (VmRSS) in kB; 0 when unknown.
long memoryKilobytes(int pid, const std::string& field);

// The renderers (`--type=renderer`) among the descendants of `pid`.
std::vector<int> renderersOf(int pid);

// Asks a top-level window, as a user closing it would, to close
// (WM_DELETE_WINDOW); false when no window was asked.
bool askWindowToClose(const std::string& display);

// Makes a folder read-only for everyone, root included, until destroyed:
// a read-only bind mount of the folder on itself, which makes every write
// below it fail with EROFS. Root ignores permission bits, so chmod would
// change nothing; where mounts are not allowed, the immutable attribute on
// every folder and file below it (EPERM) is the fallback. Files the program
// opened for writing before stay writable, as on a volume switched to
// read-only under a running program.
class ReadOnlyFolder {
  public:
    ReadOnlyFolder(std::string folder, std::vector<std::string> keepWritable);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a write into the folder now really fails; how, for messages.
    bool active() const { return !how_.empty(); }
    const std::string& how() const { return how_; }

  private:
    std::string folder_;
    std::string how_;
    std::vector<std::string> mounts_;     // in the order mounted
    std::vector<std::string> immutable_;  // what the fallback marked
};

}  // namespace quillora::testing
