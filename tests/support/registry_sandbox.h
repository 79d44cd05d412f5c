// RegistrySandbox: a registry folder of the test's own, so no test sees the
// hives of another test or of the user. It points QUILLORA_REGISTRY_DIR at a
// fresh temporary folder for its lifetime (the registry folder itself is not
// created: the code under test must create it) and removes it afterwards.
//
// Made by a test on the test's main thread; changes the process environment,
// so only one lives at a time.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillora::testing {

class RegistrySandbox {
  public:
    RegistrySandbox() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillora-reg-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        folder_ = root_ + "/registry";
        if (const char* previous = std::getenv("QUILLORA_REGISTRY_DIR")) previous_ = previous;
        ::setenv("QUILLORA_REGISTRY_DIR", folder_.c_str(), 1);
    }
    ~RegistrySandbox() {
        if (previous_) {
            ::setenv("QUILLORA_REGISTRY_DIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("QUILLORA_REGISTRY_DIR");
        }
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    const std::string& root() const { return root_; }
    const std::string& folder() const { return folder_; }
    std::string userHive() const { return folder_ + "/HKEY_CURRENT_USER.reg"; }
    std::string machineHive() const { return folder_ + "/HKEY_LOCAL_MACHINE.reg"; }

    static std::string readText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Replaces the file the way another program would: a new file renamed
    // over the old one.
    static void replaceText(const std::string& path, std::string_view text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::string temp = path + ".test-new";
        std::ofstream(temp, std::ios::binary) << text;
        std::filesystem::rename(temp, path);
    }

  private:
    std::string root_;
    std::string folder_;
    std::optional<std::string> previous_;
};

// Value data as the registry stores it.
inline std::vector<std::byte> bytes(std::initializer_list<unsigned> values) {
    std::vector<std::byte> out;
    for (unsigned v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

inline std::vector<std::byte> utf16Bytes(std::u16string_view text, bool terminated = true) {
    std::vector<std::byte> out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::byte>(c & 0xFF));
        out.push_back(static_cast<std::byte>(c >> 8));
    }
    if (terminated) out.insert(out.end(), 2, std::byte{0});
    return out;
}

inline std::vector<std::byte> dwordBytes(std::uint32_t value) {
    return bytes({value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24});
}

}  // namespace quillora::testing
