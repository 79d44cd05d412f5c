/*
 * Decides whether an address may go to the desktop and hands it over, logging each refusal or
 * failure with a shortened, sanitised copy.
 */
#include "browser/hosting/external_address.h"

#include "common/app_log.h"
#include "platform/process_launch.h"

namespace quillora {
namespace {

constexpr std::size_t kLoggedAddressLength = 200;

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // Only the text is lowered, and only ASCII A-Z, so the prefix must be given in lowercase.
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The address as a log line may show it: cut short, control characters
// replaced, so a page cannot forge further lines.
std::string loggable(const std::string& address) {
    std::string text = address.substr(0, kLoggedAddressLength);
    for (char& c : text) {
        // For example, "a\nb" is logged as "a?b"; at most 200 characters are kept.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

}  // namespace

bool isDesktopAddress(std::string_view address) {
    for (const char c : address) {
        // The space (0x20) is rejected here as well, though loggable keeps it.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    for (std::string_view prefix : {"http://", "https://", "mailto:"}) {
        if (startsWithIgnoringCase(address, prefix) && address.size() > prefix.size()) return true;
    }
    return false;
}

bool openExternalAddress(const std::string& address) {
    if (!isDesktopAddress(address)) {
        appLog(LogLevel::Warning,
               "Refused to open \"{}\": only http, https and mailto addresses are opened",
               loggable(address));
        return false;
    }
    if (!platform::openWithDesktop(address)) {
        appLog(LogLevel::Warning, "Could not hand \"{}\" to the desktop", loggable(address));
        return false;
    }
    return true;
}

}  // namespace quillora
