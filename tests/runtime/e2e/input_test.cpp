// Input hooks end to end: keys (a modifier alone included), clicks and
// movements made with xdotool reach the hooks on the UI thread; what a hook
// handled does not reach the page, the rest does.
#include "runtime/input_hooks.h"
#include "runtime/threads.h"
#include "runtime/v8_value.h"
#include "tests/runtime/e2e/runtime_fixture.h"

#include <X11/keysym.h>

#include <algorithm>

namespace quillora::runtime::testing {
namespace {

// Gives pages report(text), which sends the process message "report".
class ReportApp : public App, public RenderProcessHandler, public V8Handler {
public:
    RenderProcessHandler* GetRenderProcessHandler() override { return this; }
    void OnContextCreated(BrowserRef, FrameRef, V8ContextRef context) override {
        context->GetGlobal()->SetValue("report", V8Value::CreateFunction("report", handler_),
                                       V8_PROPERTY_ATTRIBUTE_NONE);
    }
    bool Execute(const std::string&, V8ValueRef, const V8ValueList& arguments, V8ValueRef&, std::string&) override {
        auto message = ProcessMessage::Create("report");
        message->GetArgumentList().SetString(0, arguments.empty() ? "" : arguments[0]->GetStringValue());
        V8Context::GetCurrentContext()->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
        return true;
    }

private:
    std::shared_ptr<V8Handler> handler_{std::shared_ptr<V8Handler>(this, [](V8Handler*) {})};
};

class InputTest : public RuntimeFixture {
protected:
    std::shared_ptr<App> renderApp() override { return app_; }

    std::vector<std::string> pageSaw() const {
        std::vector<std::string> texts;
        for (const auto& message : client_->messages) texts.push_back(message->GetArgumentList().GetString(0));
        return texts;
    }

    std::shared_ptr<ReportApp> app_ = std::make_shared<ReportApp>();
};

TEST_F(InputTest, HooksSeeInputFirstAndWhatTheyHandleDoesNotReachThePage) {
    const std::string url = writePage("index.html", R"(<body style='height:100vh'>
      <script>
        addEventListener('keydown', function (e) { report('key:' + e.key); });
        addEventListener('mousedown', function (e) { report('down:' + e.button); });
        addEventListener('wheel', function (e) { report('wheel'); });
        report('ready');
      </script></body>)");
    open(url, 0, 0, 640, 480);
    ASSERT_TRUE(runUntil([this] {
        return std::count(client_->events.begin(), client_->events.end(), "loadend main") == 1 &&
               !client_->messages.empty();
    }));

    std::vector<std::string> hooked;
    const HookHandle keyboard = SetKeyboardHook([&](const KeyEvent& event) {
        EXPECT_TRUE(CurrentlyOn(TID_UI));
        hooked.push_back(std::string(event.down ? "keydown " : "keyup ") + std::to_string(event.keysym));
        return event.keysym == XK_a || event.keysym == XK_Shift_L;  // handled: the page never sees them
    });
    const HookHandle mouse = SetMouseHook([&](const MouseEvent& event) {
        EXPECT_TRUE(CurrentlyOn(TID_UI));
        if (event.type == MouseEvent::ButtonDown) hooked.push_back("button " + std::to_string(event.button));
        if (event.type == MouseEvent::Move && event.x == 300 && event.y == 200) hooked.push_back("move 300,200");
        if (event.type == MouseEvent::Wheel) hooked.push_back("wheel");
        return event.type == MouseEvent::ButtonDown && event.button == 3;
    });
    ASSERT_NE(keyboard, 0);
    ASSERT_NE(mouse, 0);

    ASSERT_EQ(x_.run("xdotool mousemove 300 200 key a key Shift_L key b click 3 click 1 click 5"), 0);
    ASSERT_TRUE(runUntil([this] {
        const auto saw = pageSaw();
        return std::find(saw.begin(), saw.end(), "wheel") != saw.end();
    }));

    const std::vector<std::string> expectedHooked{
        "move 300,200", "keydown " + std::to_string(XK_a), "keyup " + std::to_string(XK_a),
        "keydown " + std::to_string(XK_Shift_L), "keyup " + std::to_string(XK_Shift_L),
        "keydown " + std::to_string(XK_b), "keyup " + std::to_string(XK_b), "button 3", "button 1", "wheel"};
    EXPECT_EQ(hooked, expectedHooked);
    EXPECT_EQ(pageSaw(), (std::vector<std::string>{"ready", "key:b", "down:0", "wheel"}));
    EXPECT_TRUE(RemoveHook(keyboard));
    EXPECT_TRUE(RemoveHook(mouse));
    EXPECT_FALSE(RemoveHook(mouse));
}

}  // namespace
}  // namespace quillora::runtime::testing
