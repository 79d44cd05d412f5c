// Page bindings end to end: functions of ours on the global object of every
// page context (main frame and iframe) before the page's scripts run, values
// both ways, an exception thrown into the page, and process messages in both
// directions.
#include "runtime/threads.h"
#include "runtime/v8_value.h"
#include "tests/runtime/e2e/runtime_fixture.h"

namespace quillora::runtime::testing {
namespace {

// The bindings a test page uses: echo(args...) describes its arguments,
// fail() throws, send(name, text) sends a process message "result".
class TestBindings : public V8Handler {
  public:
    // One handler backs every function, so the name decides what a call does. Every call must
    // arrive on the renderer thread.
    bool Execute(const std::string& name, V8ValueRef, const V8ValueList& arguments,
                 V8ValueRef& retval, std::string& exception) override {
        EXPECT_TRUE(CurrentlyOn(TID_RENDERER));
        if (name == "fail") {
            // Setting an exception and returning true makes the call throw in the page. The page
            // sees an Error carrying this message, hence "true:bad thing happened" in the expected
            // text.
            exception = "bad thing happened";
            return true;
        }
        if (name == "send") {
            auto message = ProcessMessage::Create("result");
            // Each argument is stored as a string. The first names the sender, which is how
            // results() sorts the messages.
            for (std::size_t i = 0; i < arguments.size(); ++i) {
                message->GetArgumentList().SetString(i, arguments[i]->GetStringValue());
            }
            // The message goes out through the browser of the context that made the call, so a
            // call from an iframe is answered through its own browser too.
            V8Context::GetCurrentContext()->GetBrowser()->SendProcessMessage(PID_BROWSER, message);
            retval = V8Value::CreateBool(true);
            return true;
        }
        if (name == "echo") {
            std::string described;
            for (const auto& argument : arguments) {
                // Each argument is described by its type and value, followed by a comma. For
                // example, ('x', 5, true, undefined) gives "s:x,i:5,b:true,u,".
                if (argument->IsString())
                    described += "s:" + argument->GetStringValue();
                else if (argument->IsInt())
                    described += "i:" + std::to_string(argument->GetIntValue());
                else if (argument->IsBool())
                    described += argument->GetBoolValue() ? "b:true" : "b:false";
                else if (argument->IsUndefined())
                    described += "u";
                else
                    described += "?";
                described += ",";
            }
            retval = V8Value::CreateString(described);
            return true;
        }
        return false;  // "unhandled": the page gets undefined
    }
};

class TestRenderApp : public App, public RenderProcessHandler {
  public:
    RenderProcessHandler* GetRenderProcessHandler() override { return this; }
    // This runs for each new context, the main frame and iframes alike, and again after every new
    // load. Each context gets its own handler.
    void OnContextCreated(BrowserRef, FrameRef frame, V8ContextRef context) override {
        EXPECT_TRUE(CurrentlyOn(TID_RENDERER));
        auto handler = std::make_shared<TestBindings>();
        auto bridge = V8Value::CreateObject();
        bridge->SetValue("echo", V8Value::CreateFunction("echo", handler),
                         V8_PROPERTY_ATTRIBUTE_NONE);
        // frameKind lets each page report whether it got the main frame's bindings or a child
        // frame's.
        bridge->SetValue("frameKind", V8Value::CreateString(frame->IsMain() ? "main" : "child"),
                         V8_PROPERTY_ATTRIBUTE_NONE);
        context->GetGlobal()->SetValue("Bridge", bridge, V8_PROPERTY_ATTRIBUTE_NONE);
        // "unhandled" is bound to the same handler, which returns false for it, so the page gets
        // undefined.
        for (const char* name : {"fail", "send", "unhandled"}) {
            context->GetGlobal()->SetValue(name, V8Value::CreateFunction(name, handler),
                                           V8_PROPERTY_ATTRIBUTE_NONE);
        }
    }
    // Every message from the browser is answered with a "result" whose first argument is "pong".
    // The second argument is the message's name and first argument, for example "ping:hello".
    bool OnProcessMessageReceived(BrowserRef browser, ProcessId source,
                                  ProcessMessageRef message) override {
        EXPECT_TRUE(CurrentlyOn(TID_RENDERER));
        EXPECT_EQ(source, PID_BROWSER);
        auto answer = ProcessMessage::Create("result");
        answer->GetArgumentList().SetString(0, "pong");
        answer->GetArgumentList().SetString(
            1, message->GetName() + ":" + message->GetArgumentList().GetString(0));
        browser->SendProcessMessage(PID_BROWSER, answer);
        return true;
    }
};

class BindingsTest : public RuntimeFixture {
  protected:
    // The fixture starts the renderer with this app, which binds the functions in every context.
    std::shared_ptr<App> renderApp() override { return std::make_shared<TestRenderApp>(); }

    // The texts of the "result" messages whose first argument is `from`.
    std::vector<std::string> results(const std::string& from) const {
        std::vector<std::string> texts;
        for (const auto& message : client_->messages) {
            if (message->GetArgumentList().GetString(0) == from)
                texts.push_back(message->GetArgumentList().GetString(1));
        }
        return texts;
    }
};

// Each push records one check, in order: whether Bridge exists and which frame kind it reports,
// what echo describes, whether fail throws an Error and with which message, and what an unhandled
// call returns. The results are later joined with "|".
constexpr const char* kCalls = R"(
  var seen = [];
  seen.push(typeof Bridge === 'object' ? Bridge.frameKind : 'missing');
  seen.push(Bridge.echo('x', 5, true, undefined));
  try { fail(); seen.push('no throw'); } catch (e) { seen.push((e instanceof Error) + ':' + e.message); }
  seen.push(String(unhandled(1)));
)";

TEST_F(BindingsTest, EveryFrameGetsBindingsBeforeItsScriptsRun) {
    writePage("child.html",
              std::string("<script>") + kCalls + "send('child', seen.join('|'));</script>");
    const std::string url =
        writePage("index.html",
                  std::string("<script>") + kCalls +
                      "send('main', seen.join('|'));</script><iframe src='child.html'></iframe>");
    open(url);
    // The main page and its iframe each send their report once, so exactly one message from each
    // must arrive.
    ASSERT_TRUE(
        runUntil([this] { return results("main").size() == 1 && results("child").size() == 1; }));

    // The frame kind comes first, then echo's description, then the caught error, then
    // String(undefined).
    const std::string calls = "|s:x,i:5,b:true,u,|true:bad thing happened|undefined";
    EXPECT_EQ(results("main")[0], "main" + calls);
    EXPECT_EQ(results("child")[0], "child" + calls);
}

TEST_F(BindingsTest, ANewLoadGetsFreshBindingsAndMessagesGoBothWays) {
    const std::string url =
        writePage("index.html", "<script>send('main', Bridge.frameKind);</script>");
    open(url);
    ASSERT_TRUE(runUntil([this] { return results("main").size() == 1; }));
    BrowserRef browser = client_->created.at(0);
    // Loading the same URL again makes a new context. Only if its bindings are set up afresh does
    // the page send a second message.
    browser->GetMainFrame()->LoadURL(url);
    ASSERT_TRUE(runUntil([this] { return results("main").size() == 2; }));

    auto ping = ProcessMessage::Create("ping");
    ping->GetArgumentList().SetString(0, "hello");
    // The renderer answers through OnProcessMessageReceived, so a pong coming back shows that
    // messages travel both ways.
    browser->SendProcessMessage(PID_RENDERER, ping);
    ASSERT_TRUE(runUntil([this] { return results("pong").size() == 1; }));
    EXPECT_EQ(results("pong")[0], "ping:hello");
}

}  // namespace
}  // namespace quillora::runtime::testing
