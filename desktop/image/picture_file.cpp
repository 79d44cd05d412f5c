/*
 * Opens a picture's file through platform::RegularFile, refusing a final link only for names from
 * a folder listing. It turns the file's refusal into a short reason for the log.
 */
#include "desktop/image/picture_file.h"

#include <cerrno>
#include <cstring>

namespace quillora::desktop {

PictureFile PictureFile::open(const std::string& path, PictureSource source) {
    const auto link = source == PictureSource::FolderListing ? platform::FinalLink::Refuse
                                                             : platform::FinalLink::Follow;
    return PictureFile(platform::RegularFile::open(path, link));
}

std::string PictureFile::reason() const {
    switch (file_.refusal()) {
        case platform::FileRefusal::None:
            return {};
        case platform::FileRefusal::Folder:
            return std::strerror(EISDIR);
        case platform::FileRefusal::NotRegular:
            return "not a regular file";
        case platform::FileRefusal::TooLarge:
            return "too large";
        // A system error falls through to the errno text the file kept.
        case platform::FileRefusal::SystemError:
            break;
    }
    return std::strerror(file_.systemError());
}

}  // namespace quillora::desktop
