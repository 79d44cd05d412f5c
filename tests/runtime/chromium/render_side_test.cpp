#include "runtime/chromium/render_side.h"

#include <gtest/gtest.h>

#include "runtime/app.h"
#include "runtime/threads.h"

namespace quillora::runtime {
namespace {

// Puts one function, "store", on every context and counts its calls.
class CountingBindings : public RenderProcessHandler, public V8Handler {
  public:
    void OnContextCreated(BrowserRef, FrameRef, V8ContextRef context) override {
        context->GetGlobal()->SetValue("store", V8Value::CreateFunction("store", self()),
                                       V8_PROPERTY_ATTRIBUTE_NONE);
    }
    bool Execute(const std::string&, V8ValueRef, const V8ValueList&, V8ValueRef& retval,
                 std::string&) override {
        ++calls;
        retval = V8Value::CreateBool(true);
        return true;
    }
    std::shared_ptr<V8Handler> self() {
        return std::shared_ptr<V8Handler>(this, [](V8Handler*) {});
    }
    int calls = 0;
};

// The bridge's context numbers are small and easy to guess: a page naming
// the context of another frame must not run that frame's functions.
TEST(RenderSideTest, ACallRunsOnlyForTheFrameWhoseContextItNames) {
    CountingBindings bindings;
    RenderSide side(&bindings);
    RuntimeThreads threads;  // the render side runs on the RENDERER thread
    threads.runAndWait(TID_RENDERER, [&] {
        const BrowserRef browser = Browser::Make(1, false, nullptr, 0, {});
        const auto created = side.contextCreated(
            browser, std::make_shared<Frame>(browser, "APP", "http://app/", true));
        const std::int64_t context = created.at("c").get<std::int64_t>();
        const std::int64_t function = created.at("g").at(0).at(1).at("id").get<std::int64_t>();

        const auto own = side.call(context, "APP", function, nlohmann::json::array());
        ASSERT_TRUE(own.has_value());
        EXPECT_EQ(*own, nlohmann::json({{"r", {{"t", "b"}, {"v", true}}}}));
        EXPECT_EQ(bindings.calls, 1);

        for (const std::string frame : {"OTHER", "", "app"}) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(side.call(context, frame, function, nlohmann::json::array()), std::nullopt);
        }
        EXPECT_EQ(bindings.calls, 1);
        EXPECT_EQ(side.call(context + 1, "OTHER", function, nlohmann::json::array()),
                  nlohmann::json({{"e", "The page context is gone."}}));
    });
}

}  // namespace
}  // namespace quillora::runtime
