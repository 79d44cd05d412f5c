// The per-user data folder of both programs and the named paths below it.
//
// DataFolder::instance() is computed once, before main, from the local
// application data folder of that moment, and never changes afterwards, so
// any thread may read it without locking. Paths that are needed only now and
// then (logs, caches) are built when needed with dataFolderUnder().
#pragma once

#include <string>
#include <string_view>

#include "common/error_code.h"

namespace quillora {

inline constexpr std::string_view kDataFolderName = "RirUzuzezUrizi";

// The local application data folder, UTF-8 without trailing separator; `out`
// is replaced only on success. A folder longer than the Windows buffers allow
// (260 UTF-16 units) gives ErrorCode::kBadPath.
[[nodiscard]] ErrorCode localAppDataPath(std::string& out);

// localAppData + "/RirUzuzezUrizi".
std::string dataFolderUnder(std::string_view localAppData);

// The programs' log folder, "Logs" in the data folder of the local
// application data folder of now, with a trailing "/"; created with its
// parents when missing, private to the user.
[[nodiscard]] ErrorCode logFolder(std::string& out);

class DataFolder {
  public:
    // The paths computed before main. When the local application data folder
    // could not be found then, they begin with "/RirUzuzezUrizi".
    static const DataFolder& instance();

    // The paths below a given local application data folder.
    explicit DataFolder(std::string_view localAppData);

    const std::string& path() const { return path_; }
    const std::string& fileStoreFolder() const { return fileStoreFolder_; }
    const std::string& webAppFolder() const { return webAppFolder_; }
    const std::string& playlistScript() const { return playlistScript_; }
    const std::string& screensaverPlaylistFolder() const { return screensaverPlaylistFolder_; }
    const std::string& wallpapersFolder() const { return wallpapersFolder_; }

  private:
    std::string path_;
    std::string fileStoreFolder_;
    std::string webAppFolder_;
    std::string playlistScript_;
    std::string screensaverPlaylistFolder_;
    std::string wallpapersFolder_;
};

}  // namespace quillora
