// Input hooks end to end: keys (a modifier alone included), clicks, double
// clicks and movements made with xdotool reach the hooks on the UI thread;
// what a hook handled does not reach the page, the rest does. A hidden
// cursor is not drawn over the windows.
#include "runtime/input_hooks.h"
#include "runtime/screen.h"
#include "runtime/threads.h"
#include "runtime/v8_value.h"
#include "tests/runtime/e2e/runtime_fixture.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace quillora::runtime::testing {
namespace {

// Gives pages report(text), which sends the process message "report".
class ReportApp : public App, public RenderProcessHandler, public V8Handler {
  public:
    // The same object serves as the render process handler, so OnContextCreated runs for each new
    // script context.
    RenderProcessHandler* GetRenderProcessHandler() override { return this; }
    void OnContextCreated(BrowserRef, FrameRef, V8ContextRef context) override {
        // Installs report as a global function in every context; calls to it come back into
        // Execute through handler_.
        context->GetGlobal()->SetValue("report", V8Value::CreateFunction("report", handler_),
                                       V8_PROPERTY_ATTRIBUTE_NONE);
    }
    bool Execute(const std::string&, V8ValueRef, const V8ValueList& arguments, V8ValueRef&,
                 std::string&) override {
        // Sends the first argument, or an empty string when report is called without one, to the
        // browser process, where client_->messages collects it.
        auto message = ProcessMessage::Create("report");
        message->GetArgumentList().SetString(
            0, arguments.empty() ? "" : arguments[0]->GetStringValue());
        V8Context::GetCurrentContext()->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
        // Returning true marks the call as handled; no return value is set.
        return true;
    }

  private:
    // Points at this object with a no-op deleter, so the function values never delete it. The
    // ReportApp must therefore outlive the contexts that hold report.
    std::shared_ptr<V8Handler> handler_{std::shared_ptr<V8Handler>(this, [](V8Handler*) {})};
};

class InputTest : public RuntimeFixture {
  protected:
    // The renderer uses app_, so every page gets report().
    std::shared_ptr<App> renderApp() override { return app_; }

    std::vector<std::string> pageSaw() const {
        // The first argument of each report message, in arrival order.
        std::vector<std::string> texts;
        for (const auto& message : client_->messages)
            texts.push_back(message->GetArgumentList().GetString(0));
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
    // Waits for one load end and the "ready" message, so the listeners are in place before any
    // input is sent.
    ASSERT_TRUE(runUntil([this] {
        return std::count(client_->events.begin(), client_->events.end(), "loadend main") == 1 &&
               !client_->messages.empty();
    }));

    std::vector<std::string> hooked;
    const HookHandle keyboard = SetKeyboardHook([&](const KeyEvent& event) {
        EXPECT_TRUE(CurrentlyOn(TID_UI));
        hooked.push_back(std::string(event.down ? "keydown " : "keyup ") +
                         std::to_string(event.keysym));
        // Returning true marks a key as handled. a and Shift_L are handled, so the page sees only
        // key:b, and Shift_L shows that a modifier pressed alone still reaches the hook.
        return event.keysym == XK_a ||
               event.keysym == XK_Shift_L;  // handled: the page never sees them
    });
    const HookHandle mouse = SetMouseHook([&](const MouseEvent& event) {
        EXPECT_TRUE(CurrentlyOn(TID_UI));
        if (event.type == MouseEvent::ButtonDown)
            hooked.push_back("button " + std::to_string(event.button));
        // Moves are logged only at 300,200, the point xdotool moves to, so other pointer motion
        // cannot change the list.
        if (event.type == MouseEvent::Move && event.x == 300 && event.y == 200)
            hooked.push_back("move 300,200");
        if (event.type == MouseEvent::Wheel) hooked.push_back("wheel");
        // Only button-3 presses are handled; every other mouse event goes on to the page.
        return event.type == MouseEvent::ButtonDown && event.button == 3;
    });
    // A handle of 0 means the hook was not set.
    ASSERT_NE(keyboard, 0);
    ASSERT_NE(mouse, 0);

    // In X, button 5 is a wheel step, so click 5 reaches the hook as Wheel rather than ButtonDown.
    // click 1 arrives in the page as button 0.
    ASSERT_EQ(x_.run("xdotool mousemove 300 200 key a key Shift_L key b click 3 click 1 click 5"),
              0);
    ASSERT_TRUE(runUntil([this] {
        const auto saw = pageSaw();
        // The wheel is the last input sent, so its report means everything sent before it has been
        // delivered.
        return std::find(saw.begin(), saw.end(), "wheel") != saw.end();
    })) << "hooks saw "
        << ::testing::PrintToString(hooked) << ", the page " << ::testing::PrintToString(pageSaw());

    const std::vector<std::string> expectedHooked{"move 300,200",
                                                  "keydown " + std::to_string(XK_a),
                                                  "keyup " + std::to_string(XK_a),
                                                  "keydown " + std::to_string(XK_Shift_L),
                                                  "keyup " + std::to_string(XK_Shift_L),
                                                  "keydown " + std::to_string(XK_b),
                                                  "keyup " + std::to_string(XK_b),
                                                  "button 3",
                                                  "button 1",
                                                  "wheel"};
    EXPECT_EQ(hooked, expectedHooked);
    // Neither a, Shift_L nor the button-3 press reached the page.
    EXPECT_EQ(pageSaw(), (std::vector<std::string>{"ready", "key:b", "down:0", "wheel"}));
    EXPECT_TRUE(RemoveHook(keyboard));
    EXPECT_TRUE(RemoveHook(mouse));
    // Removing a handle that was already removed returns false.
    EXPECT_FALSE(RemoveHook(mouse));
}

TEST_F(InputTest, TwoQuickClicksAreADoubleClickForHooksAndPage) {
    const std::string url = writePage("index.html", R"(<body style='height:100vh'>
      <script>
        addEventListener('dblclick', function (e) { report('dblclick:' + e.button); });
        report('ready');
      </script></body>)");
    open(url, 0, 0, 640, 480);
    ASSERT_TRUE(runUntil([this] { return !client_->messages.empty(); }));

    std::vector<std::string> hooked;
    const HookHandle mouse = SetMouseHook([&](const MouseEvent& event) {
        // Indexed by event.type, so this order must match MouseEvent's type values.
        static const char* const kNames[] = {"move", "down", "up", "double", "wheel"};
        if (event.type != MouseEvent::Move)
            hooked.push_back(std::string(kNames[event.type]) + " " + std::to_string(event.button));
        // Nothing is handled, so the page receives every event.
        return false;
    });
    ASSERT_NE(mouse, 0);
    // Two clicks of button 1, 80 ms apart, at the same point.
    ASSERT_EQ(x_.run("xdotool mousemove 200 150 click --repeat 2 --delay 80 1"), 0);
    ASSERT_TRUE(runUntil([this] {
        const auto saw = pageSaw();
        return std::find(saw.begin(), saw.end(), "dblclick:0") != saw.end();
    })) << ::testing::PrintToString(hooked);
    // The second press is reported as double instead of down, followed by its own up.
    EXPECT_EQ(hooked, (std::vector<std::string>{"down 1", "up 1", "double 1", "up 1"}));
    EXPECT_TRUE(RemoveHook(mouse));
}

// The cursor as Xvfb draws it into its screen: pixels around the pointer
// that are not the page's red.
class CursorTest : public RuntimeFixture {
  protected:
    // Red and not-red pixels in the 24 x 24 square around (x, y); nullopt
    // while the screen cannot be read.
    std::optional<std::pair<int, int>> redAndOther(int x, int y) const {
        // Reads the whole dump on each call, so it sees the screen as Xvfb last wrote it.
        const std::string screen = quillora::testing::readFile(x_.framebufferFile());
        auto field = [&](int index) {
            // field(i) is the i-th 32-bit word of the dump's header, read big-endian.
            const auto* p = reinterpret_cast<const unsigned char*>(screen.data()) + index * 4;
            return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                   std::uint32_t{p[2]} << 8 | p[3];
        };
        // Too short for the header words read below; word 19 ends at byte 80.
        if (screen.size() < 100) return std::nullopt;
        // Header words: width, height, bits per pixel and bytes per scan line. The three masks
        // below pick out each colour channel.
        const std::uint32_t width = field(4), height = field(5), bitsPerPixel = field(11),
                            bytesPerLine = field(12);
        const std::uint32_t red = field(14), green = field(15), blue = field(16);
        // Pixels start after the header, whose size is word 0, and after word 19's count of
        // 12-byte colour entries.
        const std::size_t pixels = field(0) + field(19) * 12;
        // Only 32-bit pixels are read, and only once the file holds every scan line.
        if (bitsPerPixel != 32 || screen.size() < pixels + std::size_t{bytesPerLine} * height)
            return std::nullopt;
        std::pair<int, int> counts{0, 0};
        // Rows y-12..y+11 and columns x-12..x+11: 24 x 24 = 576 pixels when nothing is cut off at
        // an edge.
        for (int row = y - 12; row < y + 12; ++row) {
            for (int column = x - 12; column < x + 12; ++column) {
                if (row < 0 || column < 0 || static_cast<std::uint32_t>(column) >= width) continue;
                std::uint32_t value = 0;
                std::memcpy(&value,
                            screen.data() + pixels + std::size_t(row) * bytesPerLine +
                                std::size_t(column) * 4,
                            4);
                const bool isRed =
                    (value & red) == red && (value & green) == 0 && (value & blue) == 0;
                ++(isRed ? counts.first : counts.second);
            }
        }
        return counts;
    }
};

TEST_F(CursorTest, HiddenCursorIsNoLongerDrawnOverTheWindow) {
    // An empty name means Xvfb writes no framebuffer that could be read.
    ASSERT_FALSE(x_.framebufferFile().empty());
    open(writePage("index.html", "<body style='margin:0;background:#f00;height:100vh'></body>"), 0,
         0, 640, 480);
    ASSERT_EQ(x_.run("xdotool mousemove 200 150"), 0);
    // Shown at its load end: red around the pointer, and the cursor on it.
    ASSERT_TRUE(runUntil([this] {
        const auto counts = redAndOther(200, 150);
        // Red around the pointer and some other pixels: the cursor is drawn over the page.
        return counts && counts->first > 0 && counts->second > 0;
    }));
    ASSERT_TRUE(HideCursor());
    EXPECT_TRUE(runUntil([this] {
        const auto counts = redAndOther(200, 150);
        // No pixel other than red remains where the cursor was.
        return counts && counts->second == 0;
    }));
    // Still hidden after the pointer moved.
    ASSERT_EQ(x_.run("xdotool mousemove 300 200"), 0);
    EXPECT_TRUE(runUntil([this] {
        const auto counts = redAndOther(300, 200);
        // All 576 pixels are red, so the cursor did not reappear at its new position.
        return counts && counts->first == 24 * 24;
    }));
}

}  // namespace
}  // namespace quillora::runtime::testing
