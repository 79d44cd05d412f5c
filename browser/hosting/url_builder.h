// The addresses the browser windows load: the start page of a window and the
// local error page that replaces a page that failed to load.
//
// Pure functions apart from the folder lookup, the string tables and one
// error log line; they read only the immutable launch options. Called on the
// UI thread and on the worker of the initialload host.
#pragma once

#include <string>
#include <string_view>

#include "browser/core/launch_options.h"

namespace quillora {

// Screensaver: the local player page, file:///.../index.html#/?browserId=N.
// Configurator: the remote start page + "#/configurator?src=" + source, plus
// the query of the link the program was started from. Empty (and one error
// line logged) when the local application data folder is unknown.
std::string buildStartUrl(int browserIndex, const LaunchOptions& options = launchOptions());

// The local error page with the message for a browser error code; every code
// but the connection failures also carries the error text and the link text.
// Empty (and one error line logged) when the folder is unknown.
std::string buildErrorUrl(int errorCode, std::string_view errorText);

}  // namespace quillora
