/*
 * InMemoryDriver serves a request through the registry's factory on its IO thread. The calls go
 * ProcessRequest, then GetResponseHeaders, then ReadResponse until it returns false, and the
 * results are gathered into a DriverReply. ScriptedHandler passes its callback out through a
 * promise, so the test can Continue or Cancel from its own thread. Cancelling, refusing or
 * destroying the driver ends a request with the matching outcome. TaskThread is tested for ordered
 * tasks and for a poster that expires with it.
 */
#include "runtime/testing/in_memory_driver.h"

#include <atomic>
#include <cstring>
#include <future>

#include <gtest/gtest.h>

namespace quillora::runtime {
namespace {

using Outcome = DriverReply::Outcome;

// A resource handler whose answers the test sets; it records what the driver
// asked of it and hands the callback to the test.
class ScriptedHandler : public ResourceHandler {
  public:
    bool accept = true;
    bool continueAtOnce = true;
    std::int64_t announcedLength = -1;  // unknown unless set
    std::string body;
    bool stallOnce = false;  // answer "later" once, before the first byte

    // A promise takes one value, so ProcessRequest can run only once per handler without throwing.
    std::promise<std::shared_ptr<Callback>> processed;
    std::atomic<int> headerCalls{0};
    std::atomic<int> cancelCalls{0};

    bool ProcessRequest(std::shared_ptr<Request> request,
                        std::shared_ptr<Callback> callback) override {
        // The method is kept so the headers can build the MIME type from it; GET gives text/x-GET.
        method = request->GetMethod();
        // Continuing at once lets the driver go straight to the headers. Otherwise it waits on the
        // callback the test holds.
        if (accept && continueAtOnce) callback->Continue();
        processed.set_value(callback);
        return accept;
    }
    void GetResponseHeaders(std::shared_ptr<Response> response, std::int64_t& length,
                            std::string&) override {
        ++headerCalls;
        response->SetStatus(201);
        response->SetStatusText("Made");
        response->SetMimeType("text/x-" + method);
        // B appears twice, and the reply keeps both in this order.
        response->SetHeaderMap({{"B", "2"}, {"A", "1"}, {"B", "3"}});
        // -1 leaves the length unknown, so the body is read until ReadResponse returns false. A
        // length of 0 means no reads at all.
        length = announcedLength;
    }
    bool ReadResponse(void* out, int size, int& read, std::shared_ptr<Callback>) override {
        read = 0;
        // This returns true once with nothing read. The driver records it as a read of 0 and then
        // waits for Continue.
        if (stallOnce) {
            stallOnce = false;
            return true;
        }
        // Returning false once the body is used up ends the reads.
        if (offset == body.size()) return false;
        const std::size_t count = std::min(static_cast<std::size_t>(size), body.size() - offset);
        std::memcpy(out, body.data() + offset, count);
        offset += count;
        read = static_cast<int>(count);
        return true;
    }
    void Cancel() override { ++cancelCalls; }

  private:
    std::string method;
    std::size_t offset = 0;
};

class OneHandlerFactory : public SchemeHandlerFactory {
  public:
    explicit OneHandlerFactory(std::shared_ptr<ScriptedHandler> handler)
        : handler_(std::move(handler)) {}
    std::shared_ptr<ResourceHandler> Create(std::shared_ptr<Browser>, std::shared_ptr<Frame>,
                                            const std::string& scheme,
                                            std::shared_ptr<Request>) override {
        schemes.push_back(scheme);
        return handler_;
    }
    std::vector<std::string> schemes;

  private:
    std::shared_ptr<ScriptedHandler> handler_;
};

class InMemoryDriverTest : public ::testing::Test {
  protected:
    InMemoryDriverTest() { registry.RegisterSchemeHandlerFactory("http", "host", factory); }

    std::shared_ptr<Request> request(const std::string& url) {
        auto made = Request::Create();
        made->SetURL(url);
        made->SetMethod("GET");
        return made;
    }

    std::shared_ptr<ScriptedHandler> handler = std::make_shared<ScriptedHandler>();
    std::shared_ptr<OneHandlerFactory> factory = std::make_shared<OneHandlerFactory>(handler);
    SchemeHandlerRegistry registry;
};

TEST_F(InMemoryDriverTest, ReadsHeadersThenTheBodyUntilFalse) {
    handler->body = "0123456789";
    // Four-byte reads split the 10 bytes into 4, 4 and 2. The fourth call returns false, so
    // readCalls is one more than the size of readSizes.
    InMemoryDriver driver(registry, {.readBufferSize = 4, .frameUrl = {}});
    const DriverReply reply = driver.fetch("GET", "http://host/x");
    EXPECT_EQ(reply.outcome, Outcome::Answered);
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.statusText, "Made");
    EXPECT_EQ(reply.mimeType, "text/x-GET");
    EXPECT_EQ(reply.headers, (HeaderMap{{"B", "2"}, {"A", "1"}, {"B", "3"}}));
    EXPECT_EQ(std::string(reply.body.begin(), reply.body.end()), "0123456789");
    EXPECT_EQ(reply.readSizes, (std::vector<int>{4, 4, 2}));
    EXPECT_EQ(reply.readCalls, 4);
    EXPECT_EQ(factory->schemes, std::vector<std::string>{"http"});
}

TEST_F(InMemoryDriverTest, AnnouncedEmptyBodyIsNotRead) {
    handler->announcedLength = 0;
    handler->body = "never asked for";
    InMemoryDriver driver(registry);
    const DriverReply reply = driver.fetch("GET", "http://host/");
    EXPECT_EQ(reply.outcome, Outcome::Answered);
    EXPECT_EQ(reply.readCalls, 0);
    EXPECT_TRUE(reply.body.empty());
}

TEST_F(InMemoryDriverTest, RequestsWithoutAFactoryOrRefusedAreNotAnswered) {
    InMemoryDriver driver(registry);
    EXPECT_EQ(driver.fetch("GET", "http://other/x").outcome, Outcome::NoHandler);
    EXPECT_EQ(driver.fetch("GET", "not a url").outcome, Outcome::NoHandler);
    handler->accept = false;
    const DriverReply refused = driver.fetch("GET", "http://host/x");
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_EQ(handler->headerCalls, 0);
}

TEST_F(InMemoryDriverTest, ReadThatAnswersLaterResumesOnContinue) {
    handler->body = "abc";
    handler->stallOnce = true;
    InMemoryDriver driver(registry);
    // send returns at once with the request's id and a future for its reply, whereas fetch returns
    // the finished reply.
    auto pending = driver.send(request("http://host/x"));
    auto callback = handler->processed.get_future().get();
    // The driver waits for the handler's word; Continue may come from any thread.
    callback->Continue();
    const DriverReply reply = pending.reply.get();
    EXPECT_EQ(reply.outcome, Outcome::Answered);
    EXPECT_EQ(std::string(reply.body.begin(), reply.body.end()), "abc");
    // The 0 is the stalled read, and the 3 is the read after the test's Continue.
    EXPECT_EQ(reply.readSizes, (std::vector<int>{0, 3}));
}

TEST_F(InMemoryDriverTest, CancelBeforeContinueEndsTheRequestAndLaterContinueIsIgnored) {
    handler->continueAtOnce = false;
    InMemoryDriver driver(registry);
    auto pending = driver.send(request("http://host/x"));
    auto callback = handler->processed.get_future().get();
    // The driver calls the handler's Cancel and settles the reply as Cancelled.
    driver.cancel(pending.id);
    EXPECT_EQ(pending.reply.get().outcome, Outcome::Cancelled);
    // This comes after the cancel, so the headers are never requested.
    callback->Continue();
    driver.cancel(pending.id);             // a second cancel finds nothing
    driver.fetch("GET", "http://other/");  // lets the IO thread run what was posted
    EXPECT_EQ(handler->cancelCalls, 1);
    EXPECT_EQ(handler->headerCalls, 0);
}

TEST_F(InMemoryDriverTest, CallbackCancelEndsTheRequest) {
    handler->continueAtOnce = false;
    InMemoryDriver driver(registry);
    auto pending = driver.send(request("http://host/x"));
    // The callback's own Cancel reaches the handler's Cancel once, as the driver's cancel does.
    handler->processed.get_future().get()->Cancel();
    EXPECT_EQ(pending.reply.get().outcome, Outcome::Cancelled);
    EXPECT_EQ(handler->cancelCalls, 1);
}

TEST_F(InMemoryDriverTest, OpenRequestsAreAbandonedWhenTheDriverGoes) {
    handler->continueAtOnce = false;
    std::future<DriverReply> reply;
    std::shared_ptr<Callback> callback;
    {
        InMemoryDriver driver(registry);
        reply = driver.send(request("http://host/x")).reply;
        callback = handler->processed.get_future().get();
    }
    // Destroying the driver with the request still open settled it as Abandoned and cancelled the
    // handler.
    EXPECT_EQ(reply.get().outcome, Outcome::Abandoned);
    EXPECT_EQ(handler->cancelCalls, 1);
    callback->Continue();  // the IO thread is gone: nothing happens
    EXPECT_EQ(handler->headerCalls, 0);
}

TEST(TaskThreadTest, RunsTasksInOrderOnItsOwnThread) {
    std::vector<int> order;
    std::promise<bool> onThread;
    std::weak_ptr<TaskQueue> poster;
    {
        TaskThread thread;
        // poster is a weak reference to the thread's queue. It expires once the thread is
        // destroyed, and postTo then returns false.
        poster = thread.poster();
        EXPECT_FALSE(thread.RunsTasksOnCurrentThread());
        for (int i = 0; i < 5; ++i) thread.PostTask([&order, i] { order.push_back(i); });
        // This runs on the thread itself, so RunsTasksOnCurrentThread is true there even though it
        // is false on the test thread.
        thread.PostTask([&] { onThread.set_value(thread.RunsTasksOnCurrentThread()); });
    }  // the destructor runs what was queued
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(onThread.get_future().get());
    EXPECT_FALSE(postTo(poster, [] {}));
}

}  // namespace
}  // namespace quillora::runtime
