// Calls on the session bus made as a panel makes them, with gdbus, and the
// reply as gdbus prints it (GVariant text).
//
// Used on the test's main thread only.
#pragma once

#include <string>
#include <vector>

namespace quillora::testing {

// The reply's text ending in a newline; on failure "failed: " and gdbus's
// error.
std::string gdbusCall(const std::string& service, const std::string& path,
                      const std::string& method, const std::vector<std::string>& arguments);

// The labels of a D-Bus menu's top level, in order, from its GetLayout.
std::vector<std::string> menuLabels(const std::string& service, const std::string& menuPath);

}  // namespace quillora::testing
