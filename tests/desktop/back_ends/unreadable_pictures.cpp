#include "tests/desktop/back_ends/unreadable_pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace quillora::testing {

UnreadablePictures::UnreadablePictures(const std::string& folder) {
    using desktop::PictureSource;
    const std::string fifo = folder + "/fifo.jpg";
    if (::mkfifo(fifo.c_str(), 0600) == 0) {
        // Read and write: opening it never waits, and a reader never does.
        fifoHolder_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    }
    linkTarget_ = folder + "/target.jpg";
    writeFile(linkTarget_, "picture");
    const std::string link = folder + "/link.jpg";
    std::filesystem::create_symlink(linkTarget_, link);
    const std::string subfolder = folder + "/folder.jpg";
    std::filesystem::create_directory(subfolder);
    cases_ = {
        {"missing", folder + "/missing.jpg", PictureSource::Chosen},
        {"folder", subfolder, PictureSource::Chosen},
        {"fifo", fifo, PictureSource::Chosen},
        {"fifo listed", fifo, PictureSource::FolderListing},
        {"listed link", link, PictureSource::FolderListing},
    };
}

UnreadablePictures::~UnreadablePictures() {
    if (fifoHolder_ >= 0) ::close(fifoHolder_);
}

}  // namespace quillora::testing
