// What a page can do to the user's files, for real: a download never
// replaces a file of the user's, an upload that fills the disk leaves the
// stored file as it was, links in the file store lead nowhere, and what the
// program writes is private to the user.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/step_page.h"
#include "tests/support/small_disk.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json request(const std::string& method, const std::string& url,
             const std::optional<std::string>& body = std::nullopt) {
    json one = {{"method", method}, {"url", url}};
    if (body) one["body"] = *body;
    return one;
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class DataSafetyTest : public StepPageFixture {
  protected:
    std::string store() const { return dataFolder() + "/filesystem"; }

    // The statuses of one step's requests, in order.
    std::vector<json> statuses(const std::vector<json>& requests) {
        const auto results = step({{"requests", requests}});
        std::vector<json> found;
        if (!results) {
            std::string seen;
            for (const auto& target : content_.targets()) seen += target + "\n";
            ADD_FAILURE() << "the page did not answer: " << readFile(home_ / "stderr.txt")
                          << "\nrequests seen:\n"
                          << seen << appLog();
            return found;
        }
        for (const auto& result : *results) found.push_back(result["status"]);
        return found;
    }
};

// Frames of other origins download important.txt, without a gesture, while
// the user's Downloads folder holds an important.txt. Each download comes
// from an origin of its own: Chromium asks before a second automatic
// download from the same origin, which is not what is tested here.
TEST_F(DataSafetyTest, DownloadsNeverReplaceTheUsersFiles) {
    fs::create_directories(home_ / "Downloads");
    writeFile(home_ / "Downloads/important.txt", "the user's own");
    HttpServer origins[2];
    for (auto& origin : origins) {
        origin.route("/important.txt", 200, "from the page");
        origin.route("/download.html", 200,
                     "<!doctype html><body><script>var a = document.createElement('a');"
                     " a.href = '/important.txt'; a.download = 'important.txt';"
                     " document.body.appendChild(a); a.click();</script></body>",
                     "text/html");
    }
    auto program = start({});
    const std::string copies[] = {"important (1).txt", "important (2).txt"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(copies[i]);
        const json frame = {{"frame", origins[i].origin() + "/download.html"}};
        EXPECT_EQ(statuses({frame}), std::vector<json>{"framed"});
        EXPECT_TRUE(eventually(
            [&] { return readFile(home_ / "Downloads/" + copies[i]) == "from the page"; },
            std::chrono::seconds(30)))
            << appLog();
    }
    EXPECT_EQ(readFile(home_ / "Downloads/important.txt"), "the user's own");
    EXPECT_FALSE(fs::exists(home_ / "Downloads/important (3).txt"));
    closePage();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

// The disk fills half-way through an upload over a stored file: the page
// hears 507, and the stored file is served as it was, whole.
TEST_F(DataSafetyTest, AnUploadThatFillsTheDiskKeepsTheStoredFile) {
    fs::create_directories(store() + "/art");
    const SmallDisk disk(store() + "/art", 256 * 1024);
    if (!disk.active()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string stored = patternBytes(100 * 1024);
    writeFile(store() + "/art/a.jpg", stored);
    auto program = start({});
    const auto results = step(
        {{"requests",
          {{{"method", "POST"}, {"url", "http://filesystem/art/a.jpg"}, {"generate", 1024 * 1024}},
           {{"url", "http://filesystem/art/a.jpg"}, {"hash", true}}}}});
    ASSERT_TRUE(results && results->size() == 2) << readFile(home_ / "stderr.txt");
    EXPECT_EQ((*results)[0]["status"], 507);
    EXPECT_EQ((*results)[1]["status"], 200);
    EXPECT_EQ((*results)[1]["size"], stored.size());
    EXPECT_EQ((*results)[1]["hash"], fnv1a(stored));
    EXPECT_EQ(describeFile(readFile(store() + "/art/a.jpg")), describeFile(stored));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store() + "/art")) {
        names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{"a.jpg"}) << "a part of the upload was left";
    closePage();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

// The program is killed half-way through writing an upload over a stored
// file (its files may not grow beyond 1 MB: the kernel ends it with SIGXFSZ
// there). Started again, it serves the stored file as it was and never the
// part of the upload, which it removes at its first request to the store.
TEST_F(DataSafetyTest, AProgramKilledDuringAnUploadKeepsTheStoredFile) {
    fs::create_directories(store() + "/art");
    const std::string stored = patternBytes(100 * 1024);
    writeFile(store() + "/art/a.jpg", stored);
    auto program = start({});
    // Once Chromium runs (it keeps its own limits).
    ASSERT_EQ(statuses({request("GET", "http://filesystem/art/a.jpg")}), std::vector<json>{200});
    const std::vector<int> chromium = descendantsOf(program->pid());
    const rlimit small{1 << 20, 1 << 20};
    ASSERT_EQ(::prlimit(program->pid(), RLIMIT_FSIZE, &small, nullptr), 0);
    offerStep({{"requests",
                {{{"method", "POST"},
                  {"url", "http://filesystem/art/a.jpg"},
                  {"generate", 4 * 1024 * 1024}}}}});
    const auto ended = program->waitForExit(std::chrono::seconds(60));
    ASSERT_TRUE(ended.has_value()) << "the upload did not end the program";
    EXPECT_EQ(describeFile(readFile(store() + "/art/a.jpg")), describeFile(stored));
    std::vector<std::string> partial;
    for (const auto& entry : fs::directory_iterator(store() + "/art")) {
        const std::string name = entry.path().filename();
        if (name != "a.jpg") partial.push_back(name);
    }
    ASSERT_EQ(partial.size(), 1u) << "the kill left no part of the upload to look at; ended "
                                  << *ended;

    // Chromium sees its pipe close and ends; a new run needs its profile.
    EXPECT_TRUE(
        eventually([&] { return std::none_of(chromium.begin(), chromium.end(), processRuns); },
                   std::chrono::seconds(30)));
    forgetSteps();
    program = start({});
    const auto results =
        step({{"requests",
               {{{"url", "http://filesystem/art/a.jpg"}, {"hash", true}},
                {{"url", "http://filesystem/art/" + partial[0]}, {"hash", true}}}}});
    ASSERT_TRUE(results && results->size() == 2) << readFile(home_ / "stderr.txt");
    EXPECT_EQ((*results)[0]["status"], 200);
    EXPECT_EQ((*results)[0]["hash"], fnv1a(stored));
    EXPECT_EQ((*results)[1]["status"], 404);
    EXPECT_FALSE(fs::exists(store() + "/art/" + partial[0])) << "the new run left it";
    closePage();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

// Links in the store to a folder and a file elsewhere in the user's home:
// no request of the page reads, writes, deletes or links what they point
// at. A link is a missing file.
TEST_F(DataSafetyTest, LinksInTheStoreLeadNowhere) {
    const std::string elsewhere = home_ / "elsewhere";
    fs::create_directories(elsewhere + "/deep");
    fs::create_directories(store() + "/art");
    writeFile(elsewhere + "/secret.jpg", "secret");
    writeFile(elsewhere + "/deep/more.jpg", "more");
    writeFile(store() + "/art/ok.jpg", "ok");
    fs::create_directory_symlink(elsewhere, store() + "/linkdir");
    fs::create_symlink(elsewhere + "/secret.jpg", store() + "/art/linked.jpg");
    auto program = start({});
    EXPECT_EQ(statuses({request("DELETE", "http://filesystem/linkdir/"),
                        request("DELETE", "http://filesystem/linkdir/deep"),
                        request("DELETE", "http://filesystem/art/linked.jpg"),
                        request("GET", "http://filesystem/linkdir/secret.jpg"),
                        request("GET", "http://filesystem/art/linked.jpg"),
                        request("POST", "http://filesystem/linkdir/deep/more.jpg", "overwritten"),
                        request("POST", "http://filesystem/linkdir/new.jpg", "new"),
                        request("POST", "http://themes/screensaver/playlist",
                                R"(["art/linked.jpg", "linkdir/secret.jpg", "art/ok.jpg"])"),
                        request("POST", "http://themes/wallpaper/playlist",
                                R"(["art/linked.jpg", "linkdir/secret.jpg"])")}),
              (std::vector<json>{404, 404, 404, 404, 404, 500, 500, 200, 500}));
    EXPECT_EQ(readFile(elsewhere + "/secret.jpg"), "secret");
    EXPECT_EQ(readFile(elsewhere + "/deep/more.jpg"), "more");
    EXPECT_FALSE(fs::exists(elsewhere + "/new.jpg"));
    EXPECT_EQ(fs::hard_link_count(elsewhere + "/secret.jpg"), 1u);
    EXPECT_EQ(readFile(webAppFolder() + "/playlist.js"),
              "PLAYLIST.custom = { assets: [\r\n'playlist/ok.jpg',\r\n]};\r\n");
    EXPECT_TRUE(fs::is_symlink(store() + "/linkdir"));
    closePage();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

// Under the usual umask (022) and with a data folder an older version left
// open to everyone: the data folder, the store, the logs and the cache end
// up the user's alone.
TEST_F(DataSafetyTest, WhatTheProgramWritesIsPrivateToTheUser) {
    fs::create_directories(dataFolder());
    fs::permissions(dataFolder(), fs::perms(0755));
    fs::create_directories(store() + "/art");
    writeFile(store() + "/art/a.jpg", "picture");
    const mode_t previous = ::umask(022);
    auto program = start({});
    ::umask(previous);
    EXPECT_EQ(statuses({request("POST", "http://filesystem/new/folder/upload.bin", "uploaded"),
                        request("POST", "http://themes/screensaver/playlist", R"(["art/a.jpg"])")}),
              (std::vector<json>{200, 200}));
    const std::pair<std::string, mode_t> expected[] = {
        {dataFolder(), 0700},
        {store() + "/new", 0700},
        {store() + "/new/folder", 0700},
        {store() + "/new/folder/upload.bin", 0600},
        {dataFolder() + "/Logs", 0700},
        {dataFolder() + "/Logs/Quillora-Configurator.log", 0600},
        {dataFolder() + "/cefCache", 0700},
        {webAppFolder() + "/playlist", 0700},
        {webAppFolder() + "/playlist.js", 0600},
    };
    for (const auto& [path, mode] : expected) {
        SCOPED_TRACE(path);
        EXPECT_EQ(modeOf(path), mode);
    }
    closePage();
    EXPECT_EQ(program->waitForExit(std::chrono::seconds(60)), 0);
}

}  // namespace
}  // namespace quillora::testing
