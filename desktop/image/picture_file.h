// A wallpaper picture's file, opened as a platform::RegularFile so that no
// path can stall the service (a FIFO planted where a picture was would
// otherwise wait for a writer for ever). A name taken from a folder listing
// is opened without following a link at its end: another user who can
// write to that folder could otherwise point it anywhere. The decoder reads
// through it, and the back ends that hand the path to a desktop check it the
// same way first.
//
// Owned by whoever opened it, used on one thread at a time; the descriptor
// closes with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/error_code.h"
#include "desktop/model/wallpaper.h"
#include "platform/regular_file.h"

namespace quillora::desktop {

class PictureFile {
  public:
    // Opens `path` for reading. On failure the file is not open and
    // reason() says why: the system's text ("No such file or directory",
    // "Too many levels of symbolic links" for a listed link), or "not a
    // regular file".
    static PictureFile open(const std::string& path, PictureSource source);

    // kSuccess when open, else kFileNotOpened.
    ErrorCode error() const {
        return file_.isOpen() ? ErrorCode::kSuccess : ErrorCode::kFileNotOpened;
    }
    // Why it is not open or was not read, in words for the log.
    std::string reason() const;

    // The whole file into `content`; false with reason() set when reading
    // fails or the file holds more than `limit` bytes ("too large").
    [[nodiscard]] bool readAll(std::vector<std::uint8_t>& content, std::size_t limit) {
        return file_.readAll(content, limit);
    }

  private:
    explicit PictureFile(platform::RegularFile file) : file_(std::move(file)) {}

    platform::RegularFile file_;
};

}  // namespace quillora::desktop
