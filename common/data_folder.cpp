#include "common/data_folder.h"

#include "common/files.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"

namespace quillora {
namespace {

// The folder arrives in a buffer of 260 UTF-16 units and leaves as UTF-8 in a
// buffer of 260 bytes; a folder that does not fit both is refused, not cut.
bool fitsWindowsBuffers(const std::string& folder) {
    return fitsPathBuffer(folder) && folder.size() + 1 <= kMaxPathUnits;
}

std::string localAppDataOrEmpty() {
    std::string folder;
    return localAppDataPath(folder) == ErrorCode::kSuccess ? folder : std::string();
}

}  // namespace

ErrorCode localAppDataPath(std::string& out) {
    std::string folder;
    if (const auto result = platform::localAppDataFolder(folder);
        result != platform::kErrorSuccess) {
        return errorFromWin32(result);
    }
    if (!fitsWindowsBuffers(folder)) return ErrorCode::kBadPath;
    out = std::move(folder);
    return ErrorCode::kSuccess;
}

std::string dataFolderUnder(std::string_view localAppData) {
    std::string path(localAppData);
    path += '/';
    path += kDataFolderName;
    return path;
}

DataFolder::DataFolder(std::string_view localAppData)
    : path_(dataFolderUnder(localAppData)),
      fileStoreFolder_(path_ + "/filesystem"),
      webAppFolder_(path_ + "/screensaver/webapp"),
      playlistScript_(webAppFolder_ + "/playlist.js"),
      screensaverPlaylistFolder_(webAppFolder_ + "/playlist"),
      wallpapersFolder_(path_ + "/wallpapers") {}

const DataFolder& DataFolder::instance() {
    static const DataFolder folder(localAppDataOrEmpty());
    return folder;
}

namespace {
// Builds the paths during static initialisation, before main runs.
[[maybe_unused]] const DataFolder& gBuiltBeforeMain = DataFolder::instance();
}  // namespace

ErrorCode logFolder(std::string& out) {
    std::string localAppData;
    if (const ErrorCode code = localAppDataPath(localAppData); code != ErrorCode::kSuccess)
        return code;
    const std::string dataFolder = dataFolderUnder(localAppData);
    const std::string logs = dataFolder + "/Logs";
    for (const std::string& folder : {dataFolder, logs}) {
        if (const ErrorCode code = createDirectories(folder); code != ErrorCode::kSuccess)
            return code;
        // Art, logs and request history are the user's alone, also where an
        // older version left the folders open to everyone.
        [[maybe_unused]] const auto ignored = platform::makePrivate(folder);
    }
    out = logs + "/";
    return ErrorCode::kSuccess;
}

}  // namespace quillora
