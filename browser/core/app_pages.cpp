#include "browser/core/app_pages.h"

#include "common/data_folder.h"
#include "runtime/url_parts.h"

namespace quillora {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path with its escapes decoded; false for an escape that is not one,
// and for an escaped "/" or "\", which would hide a path's real folders.
bool decodedPath(std::string_view path, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            out += path[i];
            continue;
        }
        if (i + 2 >= path.size() || hexDigit(path[i + 1]) < 0 || hexDigit(path[i + 2]) < 0) {
            return false;
        }
        const char c = static_cast<char>(hexDigit(path[i + 1]) * 16 + hexDigit(path[i + 2]));
        if (c == '/' || c == '\\' || c == '\0') return false;
        out += c;
        i += 2;
    }
    return true;
}

// A path with "." or ".." segments could name a place outside the folder
// it starts with (the browser removes them; this is for addresses of ours).
bool hasDotSegment(std::string_view path) {
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

const AppPages& AppPages::instance() {
    static const AppPages pages = of(launchOptions());
    return pages;
}

AppPages AppPages::of(const LaunchOptions& options) {
    return AppPages(options.startUrl, DataFolder::instance().webAppFolder());
}

AppPages::AppPages(std::string_view startUrl, std::string_view webAppFolder)
    : origin_(runtime::OriginOf(startUrl)) {
    if (webAppFolder.starts_with('/') && !hasDotSegment(webAppFolder)) {
        folder_ = webAppFolder;
        if (!folder_.ends_with('/')) folder_ += '/';
    }
}

bool AppPages::contains(std::string_view address) const {
    if (!origin_.empty() && runtime::OriginOf(address) == origin_) return true;
    return inWebAppFolder(address);
}

bool AppPages::inWebAppFolder(std::string_view address) const {
    runtime::UrlParts parts;
    if (folder_.empty() || !runtime::ParseURL(address, parts)) return false;
    if (parts.scheme != "file" || !(parts.host.empty() || parts.host == "localhost")) return false;
    std::string path;
    if (!decodedPath(parts.path, path) || hasDotSegment(path)) return false;
    return path.starts_with(folder_);
}

}  // namespace quillora
