#include "browser/settings/deskslide_module.h"

#include <cstdlib>
#include <vector>

#include "platform/module.h"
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
    platform::ModuleHandle find() const { return platform::findLoadedModule(name_); }

  private:
    DeskslideModule() {
        for (const std::string& candidate : candidates()) {
            if (platform::ModuleHandle handle = platform::loadLibrary(candidate)) {
                handle_ = handle;
                name_ = candidate;
                return;
            }
        }
    }
    ~DeskslideModule() { platform::freeLibrary(handle_); }

    static std::vector<std::string> candidates() {
        if (const char* configured = std::getenv("QUILLORA_DESKSLIDE")) return {configured};
        std::vector<std::string> names;
        if (const std::string folder = platform::programFolder(); !folder.empty()) {
            names.push_back(folder + "/" + kLibraryName);
        }
        names.push_back(kLibraryName);
        return names;
    }

    platform::ModuleHandle handle_ = nullptr;
    std::string name_;
};

// Finds the export and calls it; the result is the raw HRESULT, or the code
// of a library or export that could not be found.
template <typename Function, typename... Arguments>
ErrorCode callExport(const char* name, std::int32_t& result, Arguments... arguments) {
    platform::ModuleHandle library = DeskslideModule::instance().find();
    if (library == nullptr) return errorFromWin32(platform::kErrorModNotFound);
    auto function = reinterpret_cast<Function>(platform::procAddress(library, name));
    if (function == nullptr) {
        platform::freeLibrary(library);
        return errorFromWin32(platform::kErrorProcNotFound);
    }
    result = function(arguments...);
    platform::freeLibrary(library);  // balances find()'s reference; the module keeps its own
    return ErrorCode::kSuccess;
}

ErrorCode codeOf(std::int32_t result) {
    // A failing HRESULT made from a Windows error carries it in its low word.
    return result < 0 ? errorFromWin32(platform::win32ErrorFromNumber(
                            static_cast<std::uint32_t>(result) & 0xFFFF))
                      : ErrorCode::kSuccess;
}

}  // namespace

ErrorCode slideshowActivateWallpaper(const std::string& folder) {
    std::int32_t result = 0;
    if (ErrorCode code =
            callExport<std::int32_t (*)(const char*)>("ActivateWallpaper", result, folder.c_str());
        code != ErrorCode::kSuccess) {
        return code;
    }
    return result == kFalseResult ? ErrorCode::kSlideshowAlreadyShown : codeOf(result);
}

ErrorCode slideshowDeactivateWallpaper() {
    std::int32_t result = 0;
    const ErrorCode code = callExport<std::int32_t (*)()>("DeactivateWallpaper", result);
    return code != ErrorCode::kSuccess ? code : codeOf(result);
}

ErrorCode slideshowSetRotationFrequency(std::int32_t seconds) {
    std::int32_t result = 0;
    const ErrorCode code = callExport<std::int32_t (*)(std::int32_t)>(
        "SetWallpaperRotationFrequency", result, seconds);
    return code != ErrorCode::kSuccess ? code : codeOf(result);
}

ErrorCode slideshowUpdateWallpaperStyle() {
    std::int32_t result = 0;
    const ErrorCode code = callExport<std::int32_t (*)()>("UpdateWallpaperStyle", result);
    return code != ErrorCode::kSuccess ? code : codeOf(result);
}

}  // namespace quillora
