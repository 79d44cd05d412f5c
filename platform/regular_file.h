// RegularFile: a file opened for reading only when it is a regular file,
// for the readers that must not trust what they find at a name (a hive, a
// wallpaper picture).
//
// Anyone who can write a folder can put something other than a file at a
// name there: a FIFO would block the reader for ever, a device such as
// /dev/zero would be read without end. So the name is checked before it is
// opened (no device is ever opened), it is opened without blocking, and the
// open descriptor is checked again (what was opened may not be what was
// checked). A link at the end of the name is followed, or refused where the
// name came from a folder that someone else may write.
//
// Owned by whoever opened it, used by one thread at a time; the descriptor
// closes with it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace quillora::platform {

enum class FinalLink { Follow, Refuse };

// Why a file is not open, or was not read.
enum class FileRefusal {
    None,
    Folder,       // a folder is at the name
    NotRegular,   // a FIFO, device or socket is at the name
    TooLarge,     // it holds more than the reader's limit
    SystemError,  // a call failed: systemError() says why
};

class RegularFile {
  public:
    static RegularFile open(const std::string& path, FinalLink link);

    bool isOpen() const { return static_cast<bool>(fd_); }
    FileRefusal refusal() const { return refusal_; }
    // The errno of the failed call for FileRefusal::SystemError (ENOENT for a
    // missing file, ELOOP for a refused link); 0 otherwise.
    int systemError() const { return systemError_; }
    // The open descriptor's status.
    const struct stat& status() const { return status_; }

    // The whole file into `out`, which is left alone unless it succeeds; at
    // most `limit` bytes, so a file that grows while it is read is caught.
    [[nodiscard]] bool readAll(std::string& out, std::size_t limit);
    [[nodiscard]] bool readAll(std::vector<std::uint8_t>& out, std::size_t limit);

  private:
    RegularFile() = default;
    template <class Bytes>
    bool readInto(Bytes& out, std::size_t limit);
    bool refuse(FileRefusal why, int error = 0);

    UniqueFd fd_;
    FileRefusal refusal_ = FileRefusal::None;
    int systemError_ = 0;
    struct stat status_ {};
};

}  // namespace quillora::platform
