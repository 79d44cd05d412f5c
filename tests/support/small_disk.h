// A disk that is full after a few bytes, for the tests of writes that fail
// part of the way: a tmpfs of a given size mounted on a folder until
// destroyed. Mounting needs root (or a user namespace); where it is refused,
// active() is false and the test skips.
//
// Made and destroyed on the test's main thread.
#pragma once

#include <cstddef>
#include <string>

namespace quillora::testing {

class SmallDisk {
  public:
    // Mounts `bytes` of tmpfs on `folder` (which must exist), owned by the
    // caller, mode 0700.
    SmallDisk(std::string folder, std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool active() const { return mounted_; }

  private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace quillora::testing
