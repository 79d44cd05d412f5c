#include "common/rotating_log_sink.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::readFile;
using testing::TempFolder;

// Lines of about 30 bytes against a limit of 200: a rotation every few lines.
constexpr std::size_t kLimit = 200;

class RotatingLogSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sink_ = std::make_shared<RotatingLogSink>(path_, kLimit);
        logger_ = std::make_shared<spdlog::logger>("app", sink_);
        logger_->set_pattern("%v");
        // A failure the sink let through would show here instead of in the file.
        logger_->set_error_handler([this](const std::string& what) { errors_ += what + "\n"; });
    }

    void logLines(int first, int last) {
        for (int i = first; i <= last; ++i) logger_->info("line {:02} of the application log", i);
        logger_->flush();
    }

    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t found = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    }

    TempFolder temp_;
    const std::string path_ = temp_ / "app.log";
    std::shared_ptr<RotatingLogSink> sink_;
    std::shared_ptr<spdlog::logger> logger_;
    std::string errors_;
};

TEST_F(RotatingLogSinkTest, KeepsOneOlderCopyBelowTheLimit) {
    logLines(1, 20);
    const std::string current = readFile(path_), older = readFile(path_ + ".1");
    EXPECT_LE(current.size(), kLimit);
    EXPECT_LE(older.size(), kLimit);
    EXPECT_NE(current.find("line 20"), std::string::npos) << current;
    EXPECT_NE(older.find("line 1"), std::string::npos) << older;  // the copy before the last
    EXPECT_EQ(errors_, "");
}

// A folder where the older copy goes (one that cannot be removed: it is not
// empty) makes every rotation fail. The log then grows in place, says once
// why, and tries again only after another limit's worth of lines; once the
// way is clear it rotates as before.
TEST_F(RotatingLogSinkTest, AFailedRotationKeepsEveryLineAndRecovers) {
    std::filesystem::create_directories(path_ + ".1/in the way");
    logLines(1, 20);
    const std::string grown = readFile(path_);
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(
            count(grown, "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " of"), 1u)
            << grown;
    }
    EXPECT_GT(grown.size(), kLimit);
    const std::string notice = "could not be moved to " + path_ + ".1";
    EXPECT_GE(count(grown, notice), 1u) << grown;
    EXPECT_LE(count(grown, notice), 4u) << "a retry per limit's worth, not per line:\n" << grown;
    EXPECT_EQ(errors_, "");

    std::filesystem::remove_all(path_ + ".1");
    logLines(21, 40);
    const std::string current = readFile(path_);
    EXPECT_LE(current.size(), kLimit) << current;
    EXPECT_NE(current.find("line 40"), std::string::npos) << current;
    EXPECT_TRUE(std::filesystem::is_regular_file(path_ + ".1"));
}

}  // namespace
}  // namespace quillora
