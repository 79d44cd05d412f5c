/*
 * Carries out a parsed quillora-reg command against the registry API and prints what the Windows
 * console tool prints. run parses the arguments, records the command's hive for later error
 * messages, and hands the command to query, add or remove. Each of these opens or creates the key,
 * may ask through confirm before changing anything, and ends in success, failure or syntaxError,
 * which write the closing message and pick the exit code. displayData and typeName format values
 * for query, while messageFor turns a Win32Error into the text failure prints.
 */
#include "tools/reg_tool.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "common/text.h"
#include "platform/hive/hive_file_reader.h"
#include "platform/hive/hive_location.h"
#include "platform/registry.h"
#include "platform/win32_error.h"

namespace quillora::tools {

// The tool speaks the registry stand-in's own terms throughout.
using namespace platform;
namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
// Wrong syntax is told apart from a failed operation, as Linux tools do.
constexpr int kExitBadSyntax = 2;

// Indexed by static_cast<int>(RegOperation), so the order must stay None, Query, Add, Delete;
// entry 0 is the general usage shown for a bare "/?".
constexpr const char* kUsage[] = {
    "QUILLORA-REG operation [parameter list]\n"
    "  operation: QUERY | ADD | DELETE\n"
    "  Type \"QUILLORA-REG operation /?\" for the parameters of one operation.\n",
    "QUILLORA-REG QUERY KeyName [/v ValueName | /ve]\n"
    "  KeyName: HKCU|HKLM|HKEY_CURRENT_USER|HKEY_LOCAL_MACHINE[\\SubKey]\n"
    "  /v  the value to show; /ve  the default value. Without either, every value and subkey.\n",
    "QUILLORA-REG ADD KeyName [/v ValueName | /ve] [/t Type] [/d Data] [/f]\n"
    "  /t  REG_SZ (the default) or REG_DWORD; /d  the data (a REG_DWORD in decimal or 0x hex)\n"
    "  /f  overwrite an existing value without asking\n",
    "QUILLORA-REG DELETE KeyName [/v ValueName | /ve] [/f]\n"
    "  Without /v or /ve the key is deleted with all its subkeys and values.\n"
    "  /f  delete without asking\n",
};

const char* typeName(std::uint32_t type) {
    switch (type) {
        case kRegNone:
            return "REG_NONE";
        case kRegSz:
            return "REG_SZ";
        case kRegExpandSz:
            return "REG_EXPAND_SZ";
        case kRegBinary:
            return "REG_BINARY";
        case kRegDword:
            return "REG_DWORD";
        case 5:
            return "REG_DWORD_BIG_ENDIAN";
        case 6:
            return "REG_LINK";
        case kRegMultiSz:
            return "REG_MULTI_SZ";
        case kRegQword:
            return "REG_QWORD";
        default:
            return "REG_UNKNOWN";
    }
}

// The data as the Windows tool shows it: text up to its NUL, the strings of
// a multi-string joined by "\0", numbers in hex, anything else as hex bytes.
std::string displayData(std::uint32_t type, const std::vector<std::byte>& data) {
    std::u16string units = regSzUnits(data);
    if (type == kRegSz || type == kRegExpandSz)
        return wideToUtf8(units.substr(0, units.find(u'\0')));
    if (type == kRegMultiSz) {
        while (!units.empty() && units.back() == u'\0') units.pop_back();
        std::string joined = wideToUtf8(units);
        replaceAll(joined, std::string(1, '\0'), "\\0");
        return joined;
    }
    char buffer[24];
    // Only a REG_DWORD of exactly 4 bytes or a REG_QWORD of exactly 8 is shown as a number; other
    // sizes fall through to hex bytes. 24 chars hold "0x", 16 hex digits and the NUL.
    if ((type == kRegDword && data.size() == 4) || (type == kRegQword && data.size() == 8)) {
        std::snprintf(buffer, sizeof buffer, "0x%llx",
                      static_cast<unsigned long long>(regNumberFromData(data)));
        return buffer;
    }
    std::string hex;
    for (std::byte b : data) {
        // Two uppercase digits per byte and no separator, so the bytes 0x0A 0xFF show as 0AFF and
        // empty data as an empty string.
        std::snprintf(buffer, sizeof buffer, "%02X", std::to_integer<unsigned>(b));
        hex += buffer;
    }
    return hex;
}

// The hive's file as the registry finds it now, for the messages that name it.
std::string hiveFile(RegistryHive hive) {
    hive::HiveLocation location;
    // When locateHive itself fails, the message says "the hive file" instead of a path.
    return hive::locateHive(hive, location) == kErrorSuccess ? location.filePath()
                                                             : std::string("the hive file");
}

std::string messageFor(Win32Error win32Error, RegistryHive hive) {
    switch (win32Error) {
        case kErrorBadFileType:
            return hiveFile(hive) + " is not read or written: " + hive::kNotARegularFileReason +
                   ".";
        case kErrorFileTooLarge:
            return hiveFile(hive) + " is not read or written past 16 MiB, the most a hive " +
                   "file may hold: it is that large, or this change would make it so.";
        // A missing key or value and a deleted key get the same text.
        case kErrorFileNotFound:
        case kErrorKeyDeleted:
            return "The system was unable to find the specified registry key or value.";
        case kErrorAccessDenied:
            return "Access is denied.";
        case kErrorBadPathname:
            return "The specified path is invalid.";
        case kErrorInvalidParameter:
            return "The parameter is incorrect.";
        case kErrorBadDatabase:
            return "The configuration registry database is corrupt.";
        default:
            // Any error without its own text is shown by its number.
            return "The operation failed with error " + std::to_string(toNumber(win32Error)) + ".";
    }
}

std::vector<std::byte> dataOf(const RegCommand& command) {
    // A REG_DWORD without /d stores 0, since the parser leaves number at 0; any other type stores
    // /d through utf8ToWide, or "" when /d is absent.
    if (command.type == kRegDword) return regDwordData(command.number);
    return regSzData(utf8ToWide(command.data.value_or("")));
}

std::string fullKeyName(const RegCommand& command) {
    // An empty keyPath is the root itself, shown as the bare root name.
    return command.keyPath.empty() ? command.rootName : command.rootName + "\\" + command.keyPath;
}

std::string shownValueName(const std::string& name) { return name.empty() ? "(Default)" : name; }

}  // namespace

RegTool::RegTool(std::istream& in, std::ostream& out, std::ostream& err)
    : in_(in), out_(out), err_(err) {}

int RegTool::run(std::span<const std::string> args) {
    RegCommand command;
    const RegSyntax syntax = parseRegCommand(args, command);
    // A syntax error returns before hive_ is set; syntaxError does not read it.
    if (syntax != RegSyntax::Ok) return syntaxError(syntax, command.operation);
    // Set before dispatch so that failure names this command's hive file.
    hive_ = command.hive;
    if (command.help) {
        // For a bare "/?" the operation is None, so entry 0 is shown.
        out_ << kUsage[static_cast<int>(command.operation)];
        return kExitSuccess;
    }
    switch (command.operation) {
        case RegOperation::Query:
            return query(command);
        case RegOperation::Add:
            return add(command);
        case RegOperation::Delete:
            return remove(command);
        case RegOperation::None:
            break;
    }
    // A successful parse leaves None only together with help, which has already returned, so this
    // is a fallback.
    return syntaxError(RegSyntax::InvalidSyntax, command.operation);
}

int RegTool::query(const RegCommand& command) {
    RegistryKey key;
    // A missing key fails here, both for a single value and for the full listing.
    if (const auto error = regOpenKey(command.hive, utf8ToWide(command.keyPath), kKeyRead, key);
        error != kErrorSuccess) {
        return failure(error);
    }
    const std::string keyName = fullKeyName(command);
    if (command.valueName) {
        const std::u16string name = utf8ToWide(*command.valueName);
        std::uint32_t type = 0, size = 0;
        // The first call asks only for the size; data is sized to it and the second call fills it.
        Win32Error error = regQueryValue(key, name, &type, nullptr, &size);
        std::vector<std::byte> data(size);
        if (error == kErrorSuccess) error = regQueryValue(key, name, &type, data.data(), &size);
        // A missing default value is not an error: it is shown as an unset REG_SZ and exits with
        // 0.
        if (error == kErrorFileNotFound && name.empty()) {
            out_ << "\n" << keyName << "\n    (Default)    REG_SZ    (value not set)\n\n";
            return kExitSuccess;
        }
        if (error != kErrorSuccess) return failure(error);
        out_ << "\n" << keyName << "\n";
        printValue(*command.valueName, type, data);
        out_ << "\n";
        return kExitSuccess;
    }
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::byte> data;
    // Enumerates until regEnumValue returns anything but success. The header is printed with the
    // first value, so a key without values prints no key name above its subkey list.
    for (std::uint32_t i = 0; regEnumValue(key, i, name, &type, &data) == kErrorSuccess; ++i) {
        if (i == 0) out_ << "\n" << keyName << "\n";
        printValue(wideToUtf8(name), type, data);
    }
    out_ << "\n";
    // Subkeys are listed after the values, one full name per line.
    for (std::uint32_t i = 0; regEnumKey(key, i, name) == kErrorSuccess; ++i) {
        out_ << keyName << "\\" << wideToUtf8(name) << "\n";
    }
    return kExitSuccess;
}

int RegTool::add(const RegCommand& command) {
    const std::u16string path = utf8ToWide(command.keyPath);
    RegistryKey key;
    // Without /v or /ve only the key is created; finish has already turned /t or /d without a name
    // into the default value, so this branch sees neither.
    if (!command.valueName) {
        if (const auto error = regCreateKey(command.hive, path, kKeyWrite, key);
            error != kErrorSuccess)
            return failure(error);
        return success();
    }
    const std::u16string name = utf8ToWide(*command.valueName);
    // Asks only when /f is absent and the value already exists; if the key cannot be opened or the
    // value is not there, the write goes ahead without a prompt.
    if (!command.force && regOpenKey(command.hive, path, kKeyQueryValue, key) == kErrorSuccess &&
        regQueryValue(key, name, nullptr, nullptr, nullptr) == kErrorSuccess &&
        !confirm("Value " + shownValueName(*command.valueName) + " exists, overwrite(Yes/No)? ")) {
        // Declining is not a failure: the exit code stays 0.
        out_ << "The operation was canceled by the user.\n";
        return kExitSuccess;
    }
    // The key is obtained again through regCreateKey for writing, since the check above asked only
    // for kKeyQueryValue and may not have opened it at all.
    if (const auto error = regCreateKey(command.hive, path, kKeyWrite, key); error != kErrorSuccess)
        return failure(error);
    const std::vector<std::byte> data = dataOf(command);
    const auto error =
        regSetValue(key, name, command.type, data.data(), static_cast<std::uint32_t>(data.size()));
    return error != kErrorSuccess ? failure(error) : success();
}

int RegTool::remove(const RegCommand& command) {
    const std::u16string path = utf8ToWide(command.keyPath);
    RegistryKey key;
    // Opened before any prompt, so a missing key or denied access fails before the user is asked.
    if (const auto error = regOpenKey(command.hive, path, kKeyAllAccess, key);
        error != kErrorSuccess)
        return failure(error);
    if (!command.valueName) {
        // A hive root is never deleted; this is reported as an invalid key name, with exit code 2.
        if (command.keyPath.empty())
            return syntaxError(RegSyntax::InvalidKeyName, command.operation);
        if (!command.force && !confirm("Permanently delete the registry key " +
                                       fullKeyName(command) + " (Yes/No)? ")) {
            out_ << "The operation was canceled by the user.\n";
            return kExitSuccess;
        }
        // Deleted by hive and path, not through the open handle.
        const auto error = regDeleteKey(command.hive, path);
        return error != kErrorSuccess ? failure(error) : success();
    }
    const std::u16string name = utf8ToWide(*command.valueName);
    // Checked first, so a missing value ends with exit code 1 instead of a prompt.
    if (const auto error = regQueryValue(key, name, nullptr, nullptr, nullptr);
        error != kErrorSuccess)
        return failure(error);
    if (!command.force && !confirm("Delete the registry value " +
                                   shownValueName(*command.valueName) + " (Yes/No)? ")) {
        out_ << "The operation was canceled by the user.\n";
        return kExitSuccess;
    }
    const auto error = regDeleteValue(key, name);
    return error != kErrorSuccess ? failure(error) : success();
}

void RegTool::printValue(const std::string& name, std::uint32_t type,
                         const std::vector<std::byte>& data) {
    out_ << "    " << shownValueName(name) << "    " << typeName(type) << "    "
         << displayData(type, data) << "\n";
}

bool RegTool::confirm(const std::string& question) {
    for (;;) {
        // Flushed so the question appears before getline waits for input.
        out_ << question << std::flush;
        std::string answer;
        // At end of input the answer is No, and a newline ends the prompt line.
        if (!std::getline(in_, answer)) {
            out_ << "\n";
            return false;
        }
        // Trailing CRs and spaces are dropped, so CRLF input and "yes " still match; leading
        // spaces stay and leave the answer unrecognised.
        while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' '))
            answer.pop_back();
        // ASCII lowercasing, so "YES", "Yes" and "Y" all match.
        for (char& c : answer) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (answer == "y" || answer == "yes") return true;
        // Any other answer repeats the question.
        if (answer == "n" || answer == "no") return false;
    }
}

int RegTool::syntaxError(RegSyntax syntax, RegOperation operation) {
    switch (syntax) {
        case RegSyntax::InvalidKeyName:
            err_ << "ERROR: Invalid key name.\n";
            break;
        case RegSyntax::InvalidNumber:
            err_ << "ERROR: Invalid syntax. Specify valid numeric value for '/d'.\n";
            break;
        default:
            err_ << "ERROR: Invalid syntax.\n";
            break;
    }
    const std::string name = operationName(operation);
    // With no operation the hint reads "QUILLORA-REG /?"; otherwise it names the operation, e.g.
    // "QUILLORA-REG ADD /?".
    err_ << "Type \"QUILLORA-REG " << (name.empty() ? "" : name + " ") << "/?\" for usage.\n";
    return kExitBadSyntax;
}

int RegTool::failure(platform::Win32Error win32Error) {
    // hive_ is the hive of the running command, set by run.
    err_ << "ERROR: " << messageFor(win32Error, hive_) << "\n";
    return kExitFailure;
}

int RegTool::success() {
    out_ << "The operation completed successfully.\n";
    return kExitSuccess;
}

}  // namespace quillora::tools
