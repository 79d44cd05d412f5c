// Picture paths that no back end may hand to its desktop, made in a folder
// of the test's: a missing file, a folder, a FIFO, and a link listed from a
// slideshow folder. The FIFO is held open for writing while the object
// lives, so a back end that opened it blocking would get a picture's worth
// of nothing instead of hanging the test, and fail it.
//
// Made and used on the test's main thread.
#pragma once

#include <string>
#include <vector>

#include "desktop/model/wallpaper.h"

namespace quillora::testing {

struct UnreadablePicture {
    const char* name;  // for SCOPED_TRACE
    std::string path;
    desktop::PictureSource source;
};

class UnreadablePictures {
  public:
    explicit UnreadablePictures(const std::string& folder);
    ~UnreadablePictures();
    UnreadablePictures(const UnreadablePictures&) = delete;
    UnreadablePictures& operator=(const UnreadablePictures&) = delete;

    const std::vector<UnreadablePicture>& cases() const { return cases_; }
    // The picture the listed link points to, readable.
    const std::string& linkTarget() const { return linkTarget_; }

  private:
    std::vector<UnreadablePicture> cases_;
    std::string linkTarget_;
    int fifoHolder_ = -1;
};

}  // namespace quillora::testing
