// The desktop slideshow: which picture of a folder shows next. The folder's
// JPEG and PNG files (by extension, any case; regular files, not links to
// them) are listed again at every
// turn, so files added or removed since the last turn count from the next
// one. In name order, or shuffled: every picture dealt once per pass in a
// random order. The picture just shown never comes again at once, not at the
// start of a pass nor after the folder changed, unless it is the only one.
//
// Pure: no threads, no timers; the service asks it at each turn and keeps
// the time itself (turnWait()). Owned and used by one thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/wallpaper/desktop_settings.h"

namespace quillora::desktop {

class Slideshow {
  public:
    // `seed` makes the shuffle repeatable for a test.
    explicit Slideshow(std::uint32_t seed = std::random_device{}());

    // Takes new settings. Another folder or order starts a new pass; the
    // picture shown last is still not repeated at once.
    void configure(const SlideshowSettings& settings);
    const SlideshowSettings& settings() const { return settings_; }

    // The full path of the picture to show now, or nullopt when the folder
    // has none (empty, vanished, unreadable): the desktop then keeps what it
    // shows. That is logged once until pictures are found again.
    std::optional<std::string> next();

    // How many pictures the folder had at the last next(); 0 before one.
    std::size_t pictureCount() const { return listed_; }

    // The real time until the next turn: the interval, shortened by the
    // tests' time divisor (common/real_wait.h).
    std::chrono::milliseconds turnWait() const;

  private:
    std::vector<std::string> listPictures() const;
    std::string nextInNameOrder(const std::vector<std::string>& names) const;
    std::string nextShuffled(const std::vector<std::string>& names);
    void dealPass(const std::vector<std::string>& names);

    SlideshowSettings settings_;
    std::mt19937 random_;
    std::string last_;               // name (not path) of the picture shown last
    std::vector<std::string> deck_;  // names still to deal in this pass, next at the back
    std::unordered_set<std::string> dealtThisPass_;
    std::size_t listed_ = 0;
    bool reportedEmpty_ = false;
};

}  // namespace quillora::desktop
