// An open directory stream that closes with its owner, so a listing that
// throws (an allocation failing while names are collected) leaks neither the
// stream nor its descriptor.
//
// Owned by the function that lists; used on one thread.
#pragma once

#include <dirent.h>

#include <memory>

namespace quillora::platform {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace quillora::platform
