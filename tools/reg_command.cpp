/*
 * Turns the arguments after the program name into a RegCommand, or into the RegSyntax code that
 * says why they cannot be one. parseRegCommand reads the operation word, then walks the rest: it
 * takes the one argument without a leading "/" as the key and checks each option against the set
 * its operation allows. Once every option is known, finish resolves the key's root, the /t type
 * and the /d number. Comparisons go through upper, so case never matters, while the key, value
 * name and data keep the case they were typed in.
 */
#include "tools/reg_command.h"

#include <algorithm>
#include <set>

namespace quillora::tools {

// The tool speaks the registry stand-in's own terms throughout.
using namespace platform;
namespace {

// ASCII-only uppercasing that does not depend on the C locale; bytes outside a-z, UTF-8 sequences
// included, pass through unchanged.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
    return text;
}

RegOperation operationFrom(const std::string& word) {
    const std::string name = upper(word);
    if (name == "QUERY") return RegOperation::Query;
    if (name == "ADD") return RegOperation::Add;
    if (name == "DELETE") return RegOperation::Delete;
    return RegOperation::None;
}

// The options each operation takes; those in `kWithArgument` take the next
// argument as their value.
const std::set<std::string>& optionsOf(RegOperation operation) {
    static const std::set<std::string> query{"/V", "/VE"};
    static const std::set<std::string> add{"/V", "/VE", "/T", "/D", "/F"};
    static const std::set<std::string> remove{"/V", "/VE", "/F"};
    // Any operation other than Query or Add gets Delete's set; parseRegCommand only calls this
    // after None has already returned.
    return operation == RegOperation::Query ? query : operation == RegOperation::Add ? add : remove;
}
const std::set<std::string> kWithArgument{"/V", "/T", "/D"};

bool parseKey(const std::string& key, RegCommand& out) {
    // npos when there is no backslash: substr(0, npos) then takes the whole text as the root, e.g.
    // "hklm".
    const std::size_t separator = key.find('\\');
    const std::string root = upper(key.substr(0, separator));
    if (root == "HKCU" || root == "HKEY_CURRENT_USER") {
        out.hive = RegistryHive::CurrentUser;
        out.rootName = "HKEY_CURRENT_USER";
    } else if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") {
        out.hive = RegistryHive::LocalMachine;
        out.rootName = "HKEY_LOCAL_MACHINE";
    } else {
        return false;
    }
    // For "HKCU\Software\" the path becomes "Software" once the trailing backslashes go; "HKCU\"
    // and "HKCU" both leave "" for the root itself.
    out.keyPath = separator == std::string::npos ? "" : key.substr(separator + 1);
    while (!out.keyPath.empty() && out.keyPath.back() == '\\') out.keyPath.pop_back();
    return true;
}

// Decimal, or hex after "0x"; nothing that does not fit 32 bits.
bool parseNumber(const std::string& text, std::uint32_t& out) {
    // Needs at least one character after "0x", so "0x" alone is read as decimal and fails on the
    // 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty()) return false;
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so value never exceeds 0xFFFFFFFF before the next multiply
        // and the 64-bit sum cannot wrap: "4294967295" passes, while "4294967296" and
        // "0x100000000" fail.
        if (value > 0xFFFFFFFFu) return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Checks what the options say together, once all are read.
RegSyntax finish(const std::optional<std::string>& key, const std::optional<std::string>& type,
                 RegCommand& out) {
    if (!key) return RegSyntax::InvalidSyntax;
    if (!parseKey(*key, out)) return RegSyntax::InvalidKeyName;
    if (type) {
        const std::string name = upper(*type);
        if (name != "REG_SZ" && name != "REG_DWORD") return RegSyntax::InvalidSyntax;
        // Only the two names accepted above reach here; without /t the field keeps its REG_SZ
        // default.
        out.type = name == "REG_SZ" ? kRegSz : kRegDword;
    }
    if (out.operation == RegOperation::Add && !out.valueName && (type || out.data)) {
        out.valueName = "";  // data without a name goes to the default value
    }
    // A REG_DWORD without /d keeps number at 0; /d with REG_SZ stays text and is never parsed.
    if (out.type == kRegDword && out.data && !parseNumber(*out.data, out.number)) {
        return RegSyntax::InvalidNumber;
    }
    return RegSyntax::Ok;
}

}  // namespace

std::string operationName(RegOperation operation) {
    switch (operation) {
        case RegOperation::Query:
            return "QUERY";
        case RegOperation::Add:
            return "ADD";
        case RegOperation::Delete:
            return "DELETE";
        case RegOperation::None:
            break;
    }
    return "";
}

RegSyntax parseRegCommand(std::span<const std::string> args, RegCommand& out) {
    // Reset first, so nothing from an earlier parse survives into this one.
    out = RegCommand();
    if (args.empty()) return RegSyntax::InvalidSyntax;
    out.operation = operationFrom(args[0]);
    if (out.operation == RegOperation::None) {
        // "/?" alone shows the general usage; any other first word, or "/?" followed by more
        // arguments, is a syntax error.
        out.help = args.size() == 1 && args[0] == "/?";
        return out.help ? RegSyntax::Ok : RegSyntax::InvalidSyntax;
    }
    std::set<std::string> seen;
    std::optional<std::string> key, type;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Uppercased only for comparison; the key and option arguments stored below come from
        // args[i] as typed.
        const std::string option = upper(args[i]);
        // "/?" after the operation asks for that operation's usage, may repeat, and is never added
        // to seen.
        if (option == "/?") {
            out.help = true;
            continue;
        }
        if (!option.starts_with('/')) {
            // A second bare argument is an error, not a replacement key.
            if (key) return RegSyntax::InvalidSyntax;
            key = args[i];
            continue;
        }
        // seen rejects any option given twice, such as "/v a /v b", just as the set check rejects
        // options foreign to the operation.
        if (!optionsOf(out.operation).contains(option) || !seen.insert(option).second) {
            return RegSyntax::InvalidSyntax;
        }
        std::optional<std::string> argument;
        if (kWithArgument.contains(option)) {
            // The value is the next argument whatever it looks like, so "/v /f" names a value
            // "/f"; an option that needs a value but comes last is a syntax error.
            if (++i == args.size()) return RegSyntax::InvalidSyntax;
            argument = args[i];
        }
        if (option == "/V") out.valueName = argument;
        if (option == "/VE") out.valueName = "";
        if (option == "/T") type = argument;
        if (option == "/D") out.data = argument;
        if (option == "/F") out.force = true;
    }
    // Help wins over everything else, so "ADD /?" succeeds even with no key.
    if (out.help) return RegSyntax::Ok;
    // Each of /v and /ve can enter seen only once, so only their combination has to be caught
    // here.
    if (seen.contains("/V") && seen.contains("/VE")) return RegSyntax::InvalidSyntax;
    return finish(key, type, out);
}

}  // namespace quillora::tools
