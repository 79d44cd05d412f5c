#include "browser/settings/deskslide_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/win32_error.h"

namespace quillora {
namespace {

constexpr const char* kLibraryName = "libDeskslide.so";
constexpr std::int32_t kFalseResult = 1;  // S_FALSE

// Holds the library loaded from the first call until the program ends.
class DeskslideModule {
public:
    static DeskslideModule& instance() {
        static DeskslideModule module;
        return module;
    }

    // The loaded library found again by the name it was loaded under; null
    // when it did not load.
    void* find() const {
        return name_.empty() ? nullptr : dlopen(name_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }

private:
    DeskslideModule() {
        for (const std::string& candidate : candidates()) {
            if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                handle_ = handle;
                name_ = candidate;
                return;
            }
        }
    }
    ~DeskslideModule() {
        if (handle_ != nullptr) dlclose(handle_);
    }

    static std::vector<std::string> candidates() {
        if (const char* configured = std::getenv("QUILLORA_DESKSLIDE")) return {configured};
        std::error_code error;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
        std::vector<std::string> names;
        if (!error) names.push_back((program.parent_path() / kLibraryName).string());
        names.push_back(kLibraryName);
        return names;
    }

    void* handle_ = nullptr;
    std::string name_;
};

// Finds the export and calls it; the result is the raw HRESULT, or the code
// of a library or export that could not be found.
template <typename Function, typename... Arguments>
ErrorCode callExport(const char* name, std::int32_t& result, Arguments... arguments) {
    void* library = DeskslideModule::instance().find();
    if (library == nullptr) return errorFromWin32(platform::kErrorModNotFound);
    auto function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        dlclose(library);
        return errorFromWin32(platform::kErrorProcNotFound);
    }
    result = function(arguments...);
    dlclose(library);  // balances find()'s reference; the module keeps its own
    return error::kSuccess;
}

ErrorCode codeOf(std::int32_t result) {
    return result < 0 ? errorFromWin32(static_cast<std::uint32_t>(result) & 0xFFFF) : error::kSuccess;
}

}  // namespace

ErrorCode slideshowActivateWallpaper(const std::string& folder) {
    std::int32_t result = 0;
    if (ErrorCode code = callExport<std::int32_t (*)(const char*)>("ActivateWallpaper", result, folder.c_str());
        code != error::kSuccess) {
        return code;
    }
    return result == kFalseResult ? error::kSlideshowAlreadyShown : codeOf(result);
}

ErrorCode slideshowDeactivateWallpaper() {
    std::int32_t result = 0;
    const ErrorCode code = callExport<std::int32_t (*)()>("DeactivateWallpaper", result);
    return code != error::kSuccess ? code : codeOf(result);
}

ErrorCode slideshowSetRotationFrequency(std::int32_t seconds) {
    std::int32_t result = 0;
    const ErrorCode code = callExport<std::int32_t (*)(std::int32_t)>("SetWallpaperRotationFrequency", result, seconds);
    return code != error::kSuccess ? code : codeOf(result);
}

ErrorCode slideshowUpdateWallpaperStyle() {
    std::int32_t result = 0;
    const ErrorCode code = callExport<std::int32_t (*)()>("UpdateWallpaperStyle", result);
    return code != error::kSuccess ? code : codeOf(result);
}

}  // namespace quillora
