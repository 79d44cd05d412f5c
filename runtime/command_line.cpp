#include "runtime/command_line.h"

#include <algorithm>

namespace quillora::runtime {
namespace {

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower;
}

std::size_t switchPrefixLength(std::string_view element) {
    if (element.starts_with("--")) return 2;
    if (element.starts_with('-') || element.starts_with('/')) return 1;
    return 0;
}

}  // namespace

CommandLine::CommandLine(std::vector<std::string> argv) {
    bool switchesEnded = false;
    for (std::size_t i = 1; i < argv.size(); ++i) parse(argv[i], switchesEnded);
    argv_ = std::move(argv);
}

void CommandLine::parse(const std::string& element, bool& switchesEnded) {
    if (!switchesEnded && element == "--") {
        switchesEnded = true;
        return;
    }
    const std::size_t prefix = switchesEnded ? 0 : switchPrefixLength(element);
    if (prefix == 0 || element.size() == prefix) {
        arguments_.push_back(element);
        return;
    }
    const std::string_view body = std::string_view(element).substr(prefix);
    const auto equals = body.find('=');
    std::string name = lowerAscii(body.substr(0, equals));
    switches_[std::move(name)] =
        equals == std::string_view::npos ? std::string() : std::string(body.substr(equals + 1));
}

bool CommandLine::hasSwitch(std::string_view name) const {
    return switches_.find(lowerAscii(name)) != switches_.end();
}

std::string CommandLine::switchValue(std::string_view name) const {
    const auto found = switches_.find(lowerAscii(name));
    return found == switches_.end() ? std::string() : found->second;
}

void CommandLine::appendSwitch(std::string_view name, std::string_view value) {
    std::string element = "--" + std::string(name);
    if (!value.empty()) element += "=" + std::string(value);
    switches_[lowerAscii(name)] = std::string(value);
    argv_.push_back(std::move(element));
}

void CommandLine::appendArgument(std::string_view argument) {
    arguments_.emplace_back(argument);
    argv_.emplace_back(argument);
}

}  // namespace quillora::runtime
