/*
 * Builds the addresses the windows load. The configurator address comes from the launch options;
 * the player and error pages are file addresses into the web-app folder under the local app data
 * folder. A failure to get the folder or to escape the path gives an empty string, which callers
 * treat as nothing to load.
 */
#include "browser/hosting/url_builder.h"

#include <optional>

#include "common/app_log.h"
#include "common/data_folder.h"
#include "common/text.h"
#include "resources/browser_strings.h"

namespace quillora {
namespace {

// The browser runtime's error codes that have a message of their own.
constexpr int kInternetDisconnected = -106;
constexpr int kConnectionClosed = -100;
constexpr int kConnectionFailed = -104;  // -100 to -104: the connection failures

std::optional<std::string> localAppDataOrLog() {
    std::string folder;
    if (const ErrorCode code = localAppDataPath(folder); code != ErrorCode::kSuccess) {
        appLog(LogLevel::Error, "URLBuilder could not get appdata path. Error code: {}",
               toNumber(code));
        return std::nullopt;
    }
    return folder;
}

// "file://" + the escaped path (the path starts with "/", so file:///...).
std::string fileAddress(std::string path) {
    replaceAll(path, "\\", "/");
    // A failed escape gives an empty address.
    if (escapeFileUrl(path) != ErrorCode::kSuccess) return {};
    return "file://" + path;
}

std::string errorMessage(int errorCode, std::string_view errorText) {
    if (errorCode == kInternetDisconnected) return browserString(text_id::kNoInternet);
    // The range is inclusive, -104 to -100; for example, -105 falls through to the unknown-error
    // message.
    if (errorCode >= kConnectionFailed && errorCode <= kConnectionClosed) {
        return browserString(text_id::kServerUnreachable);
    }
    // The unknown-error message also carries the error text and a link message as further query
    // parameters.
    return browserString(text_id::kUnknownError) + "&errorCode=" + std::string(errorText) +
           "&linkMessage=" + browserString(text_id::kReportIssueLink);
}

std::string configuratorStartUrl(const LaunchOptions& options) {
    // For example, startUrl "S", source "menu" and launchedFromUrl "x?a=1" give
    // "S#/configurator?src=menu&a=1". A trailing "?" with nothing after it adds nothing.
    std::string url = options.startUrl + "#/configurator" + "?src=" + options.source;
    const auto question = options.launchedFromUrl.find('?');
    if (question != std::string::npos && question + 1 < options.launchedFromUrl.size()) {
        url += "&" + options.launchedFromUrl.substr(question + 1);
    }
    return url;
}

}  // namespace

std::string buildStartUrl(int browserIndex, const LaunchOptions& options) {
    if (options.runMode == RunMode::Configurator) return configuratorStartUrl(options);
    const auto folder = localAppDataOrLog();
    // Without the data folder, the player gets an empty address.
    if (!folder) return {};
    const std::string address = fileAddress(DataFolder(*folder).webAppFolder() + "/index.html");
    if (address.empty()) return {};
    // For example, index 2 gives ".../index.html#/?browserId=2".
    return address + "#/" + "?browserId=" + std::to_string(browserIndex);
}

std::string buildErrorUrl(int errorCode, std::string_view errorText) {
    const std::string message = errorMessage(errorCode, errorText);
    const auto folder = localAppDataOrLog();
    if (!folder) return {};
    // The message query is part of the string passed to fileAddress, so escapeFileUrl processes it
    // together with the path.
    return fileAddress(DataFolder(*folder).webAppFolder() + "/error.html?message=" + message);
}

}  // namespace quillora
