/*
 * Implements the test helpers, the main one being LocalHosts: it registers the host factories into
 * its own registry, always serving kTestAppPages, and puts an in-memory driver in front, so fetch
 * goes through the driver to the hosts. Fake routes for the themes host log each call to a
 * mutex-guarded journal, may block on a gate, and answer by method. TempDataFolder points
 * XDG_DATA_HOME at a temporary folder for its lifetime.
 */
#include "tests/browser/local/local_hosts.h"

#include <sstream>

namespace quillora::testing {

void Journal::add(std::string entry) {
    platform::MutexLock guard(lock_);
    entries_.push_back(std::move(entry));
}

std::vector<std::string> Journal::entries() const {
    platform::MutexLock guard(lock_);
    // Returns a copy taken under the lock, so a test can read it while a worker keeps adding.
    return entries_;
}

FakeRoute::FakeRoute(std::string name, std::string pattern, std::string methods,
                     std::shared_ptr<Journal> journal, std::shared_future<void> gate)
    : name_(std::move(name)),
      pattern_(std::move(pattern)),
      methods_(std::move(methods)),
      journal_(std::move(journal)),
      gate_(std::move(gate)) {}

int FakeRoute::handle(const LocalRequest& request, LocalResponse& response) {
    // Logged before the gate, so a test can see that the handler started while it is still
    // blocked.
    journal_->add(name_ + " " + request.method + " " + request.path);
    // A default-constructed shared_future is not valid, so routes made without a gate answer at
    // once.
    if (gate_.valid()) gate_.wait();
    std::istringstream list(methods_);
    // methods_ is a comma-separated list such as "PUT,GET". Matching is exact and case-sensitive,
    // so "put" gets 501.
    for (std::string method; std::getline(list, method, ',');) {
        if (method == request.method) {
            setBodyText(response, name_);
            journal_->add(name_ + " done");
            return 200;
        }
    }
    // Also logged on refusal, so every call leaves exactly two entries.
    journal_->add(name_ + " done");
    return 501;
}

ThemesSetup fakeSettingsRoutes(std::shared_ptr<Journal> journal) {
    return [journal](RouteTable& table) {
        const std::tuple<const char*, const char*, const char*> routes[] = {
            {"activation", R"(\/screensaver\/activation)", "PUT"},
            {"screensaver-playlist", R"(\/screensaver\/playlist)", "POST"},
            {"wallpaper-playlist", R"(\/wallpaper\/playlist)", "POST"},
            {"wallpaper-settings", R"(\/wallpaper\/settings)", "PUT"},
            {"assistant-settings", R"(\/assistant\/settings)", "PUT,GET"},
            {"assistant-launch", R"(\/assistant\/launch)", "PUT"},
            {"screensaver-settings", R"(\/screensaver\/settings\/?(.*)?)", "PUT,GET"},
            {"power-settings", R"(\/powersettings\/settings\/?(.*)?)", "PUT,GET"},
        };
        for (const auto& [name, pattern, methods] : routes) {
            table.add(std::make_unique<FakeRoute>(name, pattern, methods, journal));
        }
        // Returned as the back end; the fake routes refer to nothing in it.
        return std::make_shared<int>(0);
    };
}

// temp_ is declared before env_, so the folder exists before its path goes into the environment.
TempDataFolder::TempDataFolder() : env_("XDG_DATA_HOME", temp_.path()) {}

std::string TempDataFolder::fileStore() const { return temp_ / "RirUzuzezUrizi/filesystem"; }

LocalHosts::LocalHosts(LocalHostServices services, int readBufferSize, std::string frameUrl) {
    // Overwrites whatever appPages the caller set.
    services.appPages = kTestAppPages;
    registerLocalHostFactories(registry_, services);
    driver_ = std::make_unique<runtime::InMemoryDriver>(
        registry_, runtime::InMemoryDriver::Options{.readBufferSize = readBufferSize,
                                                    .frameUrl = std::move(frameUrl)});
}

runtime::DriverReply LocalHosts::fetch(const std::string& method, const std::string& url,
                                       const runtime::HeaderMap& headers, const std::string& body) {
    return driver_->fetch(method, url, headers, body);
}

std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

LocalRequest localRequest(std::string method, std::string path) {
    LocalRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    return request;
}

std::string header(const runtime::HeaderMap& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    // A fixed text, so a test can compare a missing header like any other value.
    return "(absent)";
}

}  // namespace quillora::testing
