// A command line parsed with the browser runtime's Windows rules: after the
// program path, an element that starts with "--", "-" or "/" is a switch whose
// name is lower-cased and whose value follows the first "="; "--" alone ends
// the switches and every later element is an argument; every other element is
// an argument. A repeated switch keeps its last value.
//
// A value type: owned by whoever builds it; not shared between threads while
// it is being changed.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillora::runtime {

class CommandLine {
  public:
    CommandLine() = default;
    explicit CommandLine(std::vector<std::string> argv);

    bool hasSwitch(std::string_view name) const;
    // The switch's value; empty when the switch is absent or has no value.
    std::string switchValue(std::string_view name) const;
    // The non-switch arguments, in order.
    const std::vector<std::string>& arguments() const { return arguments_; }
    // Every element as written, program path first.
    const std::vector<std::string>& argv() const { return argv_; }

    void appendSwitch(std::string_view name, std::string_view value = {});
    void appendArgument(std::string_view argument);

  private:
    void parse(const std::string& element, bool& switchesEnded);

    std::vector<std::string> argv_;
    std::map<std::string, std::string, std::less<>> switches_;
    std::vector<std::string> arguments_;
};

}  // namespace quillora::runtime
