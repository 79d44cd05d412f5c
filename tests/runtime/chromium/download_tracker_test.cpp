// The download tracker's rules, with real files in a temporary pending
// folder and a delegate that records what the client would be asked and
// told: a download is finished only once the client chose where it goes,
// whichever of Chromium's end and the client's answer comes first; a
// finished file goes where the client chose without replacing anything, or
// away.
#include "runtime/chromium/download_tracker.h"

#include "runtime/threads.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace quillora::runtime {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Record {
    std::vector<DownloadItem> asked;
    std::vector<DownloadItem> updates;
};

class RecordingDelegate : public DownloadTracker::Delegate {
  public:
    explicit RecordingDelegate(Record& record) : record_(record) {}
    void askForPath(int browserId, const DownloadItem& item) override {
        EXPECT_EQ(browserId, 7);
        record_.asked.push_back(item);
    }
    void updated(int browserId, const DownloadItem& item) override {
        EXPECT_EQ(browserId, 7);
        record_.updates.push_back(item);
    }

  private:
    Record& record_;
};

json progress(const std::string& state, long long received = 5, long long total = 5) {
    return {{"guid", "G1"}, {"state", state}, {"receivedBytes", received}, {"totalBytes", total}};
}

class DownloadTrackerTest : public ::testing::Test {
  protected:
    DownloadTrackerTest() {
        fs::create_directories(pending());
        onIo([this] {
            tracker_ = std::make_unique<DownloadTracker>(
                pending(), std::make_unique<RecordingDelegate>(record_));
        });
    }
    ~DownloadTrackerTest() override {
        onIo([this] { tracker_.reset(); });
    }

    // Every call of the tracker is made on the IO thread, as the runtime does.
    void onIo(std::function<void()> task) { threads_.runAndWait(TID_IO, std::move(task)); }

    // Chromium announces G1 and has written its bytes.
    void begin() {
        testing::writeFile(pending() + "/G1", "bytes");
        onIo([this] {
            tracker_->onWillBegin(7, {{"guid", "G1"},
                                      {"url", "http://site/a.txt"},
                                      {"suggestedFilename", "a.txt"},
                                      {"frameId", "F"}});
        });
    }
    void progressed(const json& params) {
        onIo([&] { tracker_->onProgress(params); });
    }
    void chosen(const std::string& path) {
        onIo([&] { tracker_->onPathChosen("G1", path); });
    }
    std::size_t open() {
        std::size_t count = 0;
        onIo([&] { count = tracker_->openCount(); });
        return count;
    }

    std::string pending() const { return folder_ / "pending"; }
    std::string target(const std::string& name) const { return folder_ / name; }

    RuntimeThreads threads_;
    testing::TempFolder folder_;
    Record record_;
    std::unique_ptr<DownloadTracker> tracker_;
};

TEST_F(DownloadTrackerTest, TheClientIsAskedWithWhatChromiumAnnounced) {
    begin();
    ASSERT_EQ(record_.asked.size(), 1u);
    EXPECT_EQ(record_.asked[0].id, "G1");
    EXPECT_EQ(record_.asked[0].url, "http://site/a.txt");
    EXPECT_EQ(record_.asked[0].suggestedFileName, "a.txt");
    EXPECT_TRUE(record_.updates.empty());
    EXPECT_EQ(open(), 1u);
}

// Whichever comes first, Chromium's end or the client's answer, the client
// hears of the end once, with the file where it chose.
TEST_F(DownloadTrackerTest, ADownloadEndsOnlyOnceThePathIsChosen) {
    for (const bool answerFirst : {true, false}) {
        SCOPED_TRACE(answerFirst ? "answer, then end" : "end, then answer");
        record_ = {};
        fs::remove(target("a.txt"));
        begin();
        if (answerFirst) chosen(target("a.txt"));
        progressed(progress("completed"));
        if (!answerFirst) {
            EXPECT_TRUE(record_.updates.empty()) << "reported before the client answered";
            EXPECT_EQ(open(), 1u);
            chosen(target("a.txt"));
        }
        ASSERT_EQ(record_.updates.size(), 1u);
        const DownloadItem& item = record_.updates[0];
        EXPECT_TRUE(item.isComplete);
        EXPECT_FALSE(item.isInProgress);
        EXPECT_EQ(item.fullPath, target("a.txt"));
        EXPECT_EQ(item.receivedBytes, 5);
        EXPECT_EQ(testing::readFile(target("a.txt")), "bytes");
        EXPECT_FALSE(fs::exists(pending() + "/G1"));
        EXPECT_EQ(open(), 0u);
    }
}

TEST_F(DownloadTrackerTest, ProgressIsReportedOnlyOnceThePathIsChosen) {
    begin();
    chosen(target("a.txt"));
    progressed(progress("inProgress", 2, 0));
    ASSERT_EQ(record_.updates.size(), 1u);
    EXPECT_TRUE(record_.updates[0].isInProgress);
    EXPECT_EQ(record_.updates[0].GetPercentComplete(), -1);
    EXPECT_EQ(record_.updates[0].fullPath, target("a.txt"));
    EXPECT_TRUE(fs::exists(pending() + "/G1")) << "moved while still being written";
    EXPECT_EQ(open(), 1u);
}

// How an ended download leaves the pending folder.
// Chromium sends its byte counts as doubles; a count of any other type is
// read as none rather than ending the IO thread.
TEST_F(DownloadTrackerTest, ByteCountsAreReadWhateverTheirType) {
    const struct {
        const char* what;
        json received, total;
        long long receivedBytes, totalBytes;
    } cases[] = {
        {"integers", 2, 4, 2, 4},
        {"doubles", 2.0, 4.0, 2, 4},
        {"text and a list", "2", json::array({4}), 0, 0},
        {"null and an object", nullptr, json::object(), 0, 0},
    };
    begin();
    chosen(target("a.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record_.updates.clear();
        progressed({{"guid", "G1"},
                    {"state", "inProgress"},
                    {"receivedBytes", c.received},
                    {"totalBytes", c.total}});
        ASSERT_EQ(record_.updates.size(), 1u);
        EXPECT_EQ(record_.updates[0].receivedBytes, c.receivedBytes);
        EXPECT_EQ(record_.updates[0].totalBytes, c.totalBytes);
    }
}

TEST_F(DownloadTrackerTest, AnEndedDownloadGoesWhereTheClientChoseOrAway) {
    struct Case {
        const char* name;
        const char* state;
        std::string chosen;
        const char* taken;  // a file already at the chosen name, or null
        bool complete;
        bool interrupted;
        std::string endsAt;  // "" when the bytes are gone
    };
    const Case cases[] = {
        {"completed", "completed", target("a.txt"), nullptr, true, false, target("a.txt")},
        {"name taken", "completed", target("a.txt"), "mine", true, false, target("a (1).txt")},
        {"nowhere chosen", "completed", "", nullptr, true, false, ""},
        {"canceled", "canceled", target("a.txt"), nullptr, false, false, ""},
        {"cannot be moved", "completed", target("missing/a.txt"), nullptr, false, true,
         pending() + "/G1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record_ = {};
        for (const char* name : {"a.txt", "a (1).txt"}) fs::remove(target(name));
        if (c.taken != nullptr) testing::writeFile(target("a.txt"), c.taken);
        begin();
        chosen(c.chosen);
        progressed(progress(c.state));
        ASSERT_EQ(record_.updates.size(), 1u);
        const DownloadItem& item = record_.updates[0];
        EXPECT_EQ(item.isComplete, c.complete);
        EXPECT_EQ(item.isInterrupted, c.interrupted);
        EXPECT_EQ(item.isCanceled, std::string(c.state) == "canceled");
        if (c.endsAt.empty()) {
            EXPECT_FALSE(fs::exists(pending() + "/G1"));
        } else {
            EXPECT_EQ(item.fullPath, c.endsAt);
            EXPECT_EQ(testing::readFile(c.endsAt), "bytes");
        }
        if (c.taken != nullptr) {
            EXPECT_EQ(testing::readFile(target("a.txt")), c.taken);
        }
        EXPECT_EQ(open(), 0u);
    }
}

TEST_F(DownloadTrackerTest, WhatComesAfterTheEndOrForNoDownloadIsIgnored) {
    begin();
    chosen(target("a.txt"));
    progressed(progress("completed"));
    ASSERT_EQ(record_.updates.size(), 1u);
    chosen(target("b.txt"));
    progressed(progress("canceled"));
    onIo([this] { tracker_->onPathChosen("OTHER", target("c.txt")); });
    EXPECT_EQ(record_.updates.size(), 1u);
    EXPECT_EQ(testing::readFile(target("a.txt")), "bytes");
}

}  // namespace
}  // namespace quillora::runtime
