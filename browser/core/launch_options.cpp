/*
 * Reads the command line once into LaunchOptions. Switches and the src value come from the
 * runtime's parser, the URL-scheme link from the first plain argument, and the run mode from a
 * case-insensitive scan of the raw vector. launchOptions caches the record in a function-local
 * static, and a namespace-scope reference makes it be built during static initialisation.
 */
#include "browser/core/launch_options.h"

#include <algorithm>

#include "browser/core/content_server.h"
#include "platform/command_line.h"
#include "runtime/command_line.h"

namespace quillora {
namespace {

// Only ASCII capitals are lowered; other bytes, including those of multibyte characters, pass
// unchanged, so "/S" matches "/s".
std::string lowerBytes(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

}  // namespace

std::string_view runModeName(RunMode mode) {
    return mode == RunMode::Screensaver ? "Screensaver" : "Configurator";
}

LaunchOptions LaunchOptions::fromArguments(std::vector<std::string> argv) {
    const runtime::CommandLine commandLine(std::move(argv));
    LaunchOptions options;
    options.remoteDebugging = commandLine.hasSwitch("remote-debugger");
    options.verbose = commandLine.hasSwitch("verbose");
    if (!commandLine.arguments().empty() &&
        commandLine.arguments().front().find(kUrlSchemeText) != std::string::npos) {
        options.launchedFromUrl = commandLine.arguments().front();
    }
    options.crashTest = commandLine.hasSwitch("crash");
    options.startUrl = contentServerAddress(kStartPagePath);
    // The runtime's parser takes "/c" and "/s" for switches, so the run mode
    // comes from the raw vector.
    for (const auto& element : commandLine.argv()) {
        const std::string lower = lowerBytes(element);
        if (lower == "/c") options.runMode = RunMode::Configurator;
        if (lower == "/s") options.runMode = RunMode::Screensaver;
    }
    options.source = commandLine.switchValue("src");
    return options;
}

const LaunchOptions& launchOptions() {
    static const LaunchOptions options = LaunchOptions::fromArguments(platform::processArguments());
    return options;
}

namespace {
// Builds the record during static initialisation, before main runs.
[[maybe_unused]] const LaunchOptions& gBuiltBeforeMain = launchOptions();
}  // namespace

}  // namespace quillora
