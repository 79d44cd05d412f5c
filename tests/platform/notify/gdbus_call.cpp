/*
 * Runs gdbus as a child process to call session-bus methods and returns its printed reply, and
 * pulls menu labels out of a dbusmenu GetLayout reply by matching its text.
 */
#include "tests/platform/notify/gdbus_call.h"

#include <regex>

#include "tests/support/child_process.h"

namespace quillora::testing {

std::string gdbusCall(const std::string& service, const std::string& path,
                      const std::string& method, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"call",          "--session", "--dest",   service,
                                     "--object-path", path,        "--method", method};
    argv.push_back("--");  // the arguments may look like options ("-1")
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ChildResult result = runChild("/usr/bin/gdbus", argv);
    return result.exitCode == 0 ? result.out : "failed: " + result.err;
}

std::vector<std::string> menuLabels(const std::string& service, const std::string& menuPath) {
    const std::string layout =
        gdbusCall(service, menuPath, "com.canonical.dbusmenu.GetLayout", {"0", "-1", "[]"});
    std::vector<std::string> labels;
    // Matches each label printed in single quotes anywhere in the reply text; a reply with no such
    // entries gives an empty list.
    const std::regex label("'label': <'([^']*)'>");
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), label);
         it != std::sregex_iterator(); ++it) {
        labels.push_back((*it)[1]);
    }
    return labels;
}

}  // namespace quillora::testing
