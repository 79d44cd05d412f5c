// Starting, running and ending the browser runtime. All of these are called
// on the thread that becomes the UI thread (the program's main thread).
#pragma once

#include "common/error_code.h"
#include "runtime/app.h"
#include "runtime/scheme_handler_factory.h"
#include "runtime/settings.h"

#include <memory>
#include <vector>

namespace quillora::runtime {

// Starts Chromium and the runtime's threads. `app` is the browser side's
// application, `renderApp` the render side's (either may be null): there are
// no sub-processes of our own, so both are handed over here. Neither our
// process's arguments nor its command line are read. OnContextInitialized
// follows on the UI thread (inside RunMessageLoop) once Chromium answers. A
// failure to start Chromium is returned and logged; the message loop then
// still runs.
[[nodiscard]] ErrorCode Initialize(const Settings& settings, std::shared_ptr<App> app,
                                   std::shared_ptr<App> renderApp);
// Runs the UI thread's tasks and input until QuitMessageLoop.
void RunMessageLoop();
// Makes RunMessageLoop return; may be called from any thread.
void QuitMessageLoop();
// Ends Chromium (asks it to close, waits, then kills its process group) and
// stops the runtime's threads.
void Shutdown();

// Has every request to schemeName://domainName/ answered by the factory's
// resource handlers on the IO thread (an empty domain: every host of the
// scheme without a factory of its own; a null factory removes the entry).
// Requests to other hosts are not touched. Any thread, while the runtime
// runs; false before Initialize or after Shutdown, or for an empty scheme.
bool RegisterSchemeHandlerFactory(const std::string& schemeName, const std::string& domainName,
                                  std::shared_ptr<SchemeHandlerFactory> factory);
bool ClearSchemeHandlerFactories();

// What OnBeforeChildProcessLaunch appended (for crash reports of children).
std::vector<std::string> ChildProcessArguments();
// The Chromium command line in use (after OnBeforeCommandLineProcessing).
std::vector<std::string> ChromiumCommandLine();
// Chromium's process id; -1 when it does not run.
int ChromiumProcessId();
// True when Chromium, started, ended by itself before it ever answered on
// its pipe: it could not run (its log says why). Read after RunMessageLoop
// returns and before Shutdown.
bool ChromiumEndedUnanswered();

}  // namespace quillora::runtime
