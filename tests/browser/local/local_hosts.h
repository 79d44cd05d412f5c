// Test helpers for the local hosts: the four hosts registered as the program
// registers them, driven by the in-memory runtime driver, with a data folder
// of the test's own; and endpoints standing in for the settings endpoints of
// the themes host.
//
// Made and used on the test's main thread; the fake endpoints run on the
// themes worker and guard their journal.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "browser/local/local_host_factories.h"
#include "platform/thread_annotations.h"
#include "runtime/testing/in_memory_driver.h"
#include "tests/support/temp_folder.h"

namespace quillora::testing {

// What the fake endpoints saw, in order: "name METHOD path".
class Journal {
  public:
    void add(std::string entry);
    std::vector<std::string> entries() const;

  private:
    mutable platform::Mutex lock_;
    std::vector<std::string> entries_ GUARDED_BY(lock_);
};

// An endpoint with the pattern and methods it is given: it answers 200 with
// its name as the body for a method in its list, 501 for any other, and
// writes every call to the journal. With a gate, it waits for the gate
// before it answers.
class FakeRoute : public RouteHandler {
  public:
    FakeRoute(std::string name, std::string pattern, std::string methods,
              std::shared_ptr<Journal> journal,
              std::shared_future<void> gate = std::shared_future<void>());

    std::string pattern() const override { return pattern_; }
    std::string methods() const override { return methods_; }
    int handle(const LocalRequest& request, LocalResponse& response) override;

  private:
    std::string name_, pattern_, methods_;
    std::shared_ptr<Journal> journal_;
    std::shared_future<void> gate_;
};

// The eight routes of the themes host with the patterns and methods the
// settings endpoints have, registered in their order, as fakes.
ThemesSetup fakeSettingsRoutes(std::shared_ptr<Journal> journal);

// A data folder of its own (XDG_DATA_HOME) for the life of the object.
class TempDataFolder {
  public:
    TempDataFolder();
    // FileStoreFolder inside it (not created).
    std::string fileStore() const;
    const TempFolder& temp() const { return temp_; }

  private:
    TempFolder temp_;
    ScopedEnv env_;
};

// The page the test requests come from: one of the application's own
// (kTestAppPages) unless a test says otherwise.
inline constexpr const char* kTestAppPage = "http://content.test/v2/latest/index.html";
inline const AppPages kTestAppPages{kTestAppPage, "/nowhere"};

// The four hosts as the program registers them, serving kTestAppPages, and
// a driver in front whose requests come from `frameUrl`.
class LocalHosts {
  public:
    explicit LocalHosts(LocalHostServices services, int readBufferSize = 64 * 1024,
                        std::string frameUrl = kTestAppPage);

    runtime::DriverReply fetch(const std::string& method, const std::string& url,
                               const runtime::HeaderMap& headers = {},
                               const std::string& body = {});
    runtime::InMemoryDriver& driver() { return *driver_; }

  private:
    runtime::SchemeHandlerRegistry registry_;
    std::unique_ptr<runtime::InMemoryDriver> driver_;
};

std::string text(const std::vector<std::uint8_t>& bytes);
LocalRequest localRequest(std::string method, std::string path);
// The value of a header, or "(absent)".
std::string header(const runtime::HeaderMap& headers, const std::string& name);

}  // namespace quillora::testing
