// Test helpers: a temporary folder removed at the end of the test, and an
// environment variable set for the length of a scope.
//
// Used on the test's main thread only.
#pragma once

#include <optional>
#include <string>

namespace quillora::testing {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

class ScopedEnv {
  public:
    // Sets the variable, or unsets it when `value` is std::nullopt.
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Writes `content` to `path`, replacing it.
void writeFile(const std::string& path, const std::string& content);
// The whole content of `path`; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace quillora::testing
