#include "platform/autostart_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/known_folders.h"
#include "platform/unique_fd.h"

namespace quillora::platform {
namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";
// Characters the desktop entry format reserves in an Exec argument: an
// argument holding one is written in double quotes.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The one escape a string value knows besides line breaks, which no text
// here holds (addAutostartEntry refuses them).
std::string stringValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// One Exec argument before the string escape: quoted where it holds a
// reserved character, with '"', '`', '$' and '\' escaped inside the quotes;
// '%' doubled everywhere, as a lone one starts a field code.
std::string execArgument(std::string_view argument) {
    const bool quoted =
        argument.empty() || argument.find_first_of(kReservedInExec) != std::string_view::npos;
    std::string text = quoted ? "\"" : "";
    for (const char c : argument) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) text += '\\';
        if (c == '%') text += '%';
        text += c;
    }
    if (quoted) text += '"';
    return text;
}

bool isBareDesktopFileName(std::string_view name) {
    return name.size() > kDesktopSuffix.size() && name.ends_with(kDesktopSuffix) &&
           name.front() != '.' && name.find('/') == std::string_view::npos;
}

bool isValid(const AutostartEntry& entry) {
    if (entry.program.empty() || entry.program.front() != '/') return false;
    const auto texts = {std::string_view(entry.name), std::string_view(entry.comment),
                        std::string_view(entry.program), std::string_view(entry.icon)};
    if (std::any_of(texts.begin(), texts.end(), hasControlCharacter)) return false;
    return std::none_of(entry.arguments.begin(), entry.arguments.end(),
                        [](const std::string& argument) { return hasControlCharacter(argument); });
}

// Every missing folder of `path`, shortest first, private to the user as the
// base directory rules ask of the configuration folder.
Win32Error makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return lastWin32Error();
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return lastWin32Error();
    return S_ISDIR(info.st_mode) ? kErrorSuccess : kErrorPathNotFound;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// The whole text under a temporary name that no session reads (it does not
// end in ".desktop"), then linked to the entry's name: a link, unlike a
// rename, fails where the name is taken, so nothing of the user's is ever
// replaced, and a crash leaves at most the temporary file.
Win32Error placeFile(const std::string& folder, const std::string& fileName,
                     const std::string& text) {
    std::string temp = folder + "/." + fileName + ".XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) return lastWin32Error();
    Win32Error error = kErrorSuccess;
    if (::fchmod(fd.get(), 0644) != 0 || !writeAll(fd.get(), text) || ::fsync(fd.get()) != 0 ||
        ::close(fd.release()) != 0 ||
        ::link(temp.c_str(), (folder + "/" + fileName).c_str()) != 0) {
        error = lastWin32Error();
    }
    ::unlink(temp.c_str());
    if (error != kErrorSuccess) return error;
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd || ::fsync(folderFd.get()) != 0) return lastWin32Error();
    return kErrorSuccess;
}

}  // namespace

Win32Error userAutostartFolder(std::string& out) {
    std::string config;
    if (const Win32Error error = userConfigFolder(config); error != kErrorSuccess) return error;
    out = config + "/autostart";
    return kErrorSuccess;
}

std::string autostartEntryText(const AutostartEntry& entry) {
    std::string exec = execArgument(entry.program);
    for (const std::string& argument : entry.arguments) exec += " " + execArgument(argument);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           stringValue(entry.name) + "\nComment=" + stringValue(entry.comment) +
           "\nExec=" + stringValue(exec) + "\nTryExec=" + stringValue(entry.program) +
           "\nIcon=" + stringValue(entry.icon) +
           "\nTerminal=false\n"
           "X-GNOME-Autostart-Phase=Applications\n";
}

Win32Error addAutostartEntry(const AutostartEntry& entry) {
    if (!isBareDesktopFileName(entry.fileName)) return kErrorBadPathname;
    if (!isValid(entry)) return kErrorInvalidParameter;
    std::string folder;
    if (const Win32Error error = userAutostartFolder(folder); error != kErrorSuccess) return error;
    if (const Win32Error error = makeFolders(folder); error != kErrorSuccess) return error;
    return placeFile(folder, entry.fileName, autostartEntryText(entry));
}

}  // namespace quillora::platform
