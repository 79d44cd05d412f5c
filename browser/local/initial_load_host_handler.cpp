#include "browser/local/initial_load_host_handler.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "browser/local/java_script_string.h"

namespace quillora {
namespace {

// Leading blanks and a sign are accepted and whatever follows the digits is
// ignored, as the C library reads numbers; no digits, or a number beyond 32
// bits, is no number.
std::optional<int> leadingDecimal(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    if (text.starts_with('+')) {
        text.remove_prefix(1);  // from_chars takes "-" only
        if (text.starts_with('-')) return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

std::string redirectPage(const std::string& address) {
    return std::string("<html><head><title>...</title><script type=\"text/javascript\">") +
           "  window.onload = function() {" + "    window.location = \"" +
           escapeJavaScriptString(address, '"') + "\";" + "  }" + "</script></head>" +
           "<body bgcolor=\"#010a13\"></body></html>";
}

}  // namespace

InitialLoadHostHandler::InitialLoadHostHandler(StartAddress startAddress)
    : startAddress_(std::move(startAddress)) {}

int InitialLoadHostHandler::handle(const LocalRequest& request, LocalResponse& response) {
    startAnswer(response, "text/html");
    const auto screen = request.query.find("screen");
    if (screen == request.query.end()) return 400;
    const auto index = leadingDecimal(screen->second);
    if (!index) return 400;
    const std::string address = startAddress_ ? startAddress_(*index) : std::string();
    // An empty address would reload this page for ever.
    if (address.empty()) return 500;
    setBodyText(response, redirectPage(address));
    return 200;
}

}  // namespace quillora
