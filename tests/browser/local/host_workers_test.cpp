/*
 * Tests that requests to the themes host run one at a time on its worker while the filesystem host
 * keeps answering, and that a cancelled request still runs its handler. The fixture's one fake
 * route blocks on a shared future until open() fulfils the promise behind it. Every handler call
 * and finish goes into a shared journal, so the order of entries shows what the worker ran and
 * when.
 */
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/browser/local/local_hosts.h"
#include "tests/support/log_capture.h"

namespace quillora {
namespace {

using testing::FakeRoute;
using testing::Journal;

// Polls without blocking: a zero wait reports ready only if the reply has already arrived.
bool ready(std::future<runtime::DriverReply>& reply) {
    return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A themes host whose one route waits for the test's gate before it answers.
class HostWorkersTest : public ::testing::Test {
  protected:
    HostWorkersTest() {
        std::filesystem::create_directories(data.fileStore());
        testing::writeFile(data.fileStore() + "/x.bin", "x");
    }
    // A gate left shut would keep the worker, and so the test, waiting.
    ~HostWorkersTest() override { open(); }

    void open() {
        // A promise may be fulfilled only once, so the flag lets a test open the gate and the
        // destructor call open() again without a future_error.
        if (!opened) gateOpener.set_value();
        opened = true;
    }

    std::shared_ptr<runtime::Request> get(const std::string& url) {
        auto request = runtime::Request::Create();
        request->SetURL(url);
        return request;
    }

    testing::LogCapture log;
    testing::TempDataFolder data;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::promise<void> gateOpener;
    bool opened = false;
    // Declared after gateOpener, and members initialise in declaration order, so the promise
    // exists when its future is taken here.
    std::shared_future<void> gate = gateOpener.get_future().share();
    // The themes setup adds the gated route and returns an empty back-end pointer; the other
    // services are left default.
    testing::LocalHosts hosts{{[this](RouteTable& table) {
                                   table.add(std::make_unique<FakeRoute>(
                                       "slow", R"(\/slow\/?(.*)?)", "GET", journal, gate));
                                   return std::shared_ptr<void>();
                               },
                               {},
                               {}}};
};

TEST_F(HostWorkersTest, OneHostAnswersInTurnWhileAnotherHostGoesOn) {
    // Both requests go to the same host: with the gate shut, /slow/b is expected to wait behind
    // /slow/a's blocked handler.
    auto first = hosts.driver().send(get("http://themes/slow/a"));
    auto second = hosts.driver().send(get("http://themes/slow/b"));
    // The filesystem host has a worker of its own.
    const auto file = hosts.fetch("GET", "http://filesystem/x.bin");
    EXPECT_EQ(file.status, 200);
    EXPECT_FALSE(ready(first.reply));
    EXPECT_FALSE(ready(second.reply));
    // So far only /slow/a may have reached a handler; /slow/b must still be queued.
    for (const auto& entry : journal->entries())
        EXPECT_EQ(entry.find("/slow/b"), std::string::npos);

    open();
    EXPECT_EQ(first.reply.get().status, 200);
    EXPECT_EQ(second.reply.get().status, 200);
    // Each "slow done" comes before the next request's entry, so the two handlers ran one after
    // the other.
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"slow GET /slow/a", "slow done",
                                                            "slow GET /slow/b", "slow done"}));
}

TEST_F(HostWorkersTest, CancelledRequestStillRunsItsHandlerToTheEnd) {
    auto pending = hosts.driver().send(get("http://themes/slow/c"));
    hosts.driver().cancel(pending.id);
    // The caller gets the Cancelled reply at once, while the handler is still blocked on the gate.
    EXPECT_EQ(pending.reply.get().outcome, runtime::DriverReply::Outcome::Cancelled);
    open();
    // The worker answers in order: once this one is back, the cancelled one ran.
    EXPECT_EQ(hosts.fetch("GET", "http://themes/slow/d").status, 200);
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"slow GET /slow/c", "slow done",
                                                            "slow GET /slow/d", "slow done"}));
    EXPECT_TRUE(log.contains("AsyncResourceHandler Cancel: GET /slow/c"));
    // The log shows the cancel but no finished headers for /slow/c, so its 200 never reached the
    // caller.
    EXPECT_FALSE(
        log.contains("AsyncResourceHandler GetResponseHeaders finished: GET /slow/c "
                     "Status Code: 200"));
}

}  // namespace
}  // namespace quillora
