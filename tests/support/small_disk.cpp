/*
 * Mounts a size-limited tmpfs over an existing folder, owned by the calling user, and remembers
 * whether mounting worked, so the destructor unmounts only what it mounted.
 */
#include "tests/support/small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

namespace quillora::testing {

SmallDisk::SmallDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder)) {
    const std::string options = "size=" + std::to_string(bytes) +
                                ",mode=0700,uid=" + std::to_string(::getuid()) +
                                ",gid=" + std::to_string(::getgid());
    mounted_ =
        ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH detaches the mount even while files on it are still open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace quillora::testing
