// ImageDeck: the images of one rotation, dealt in passes. Each pass deals
// every image once in a freshly shuffled order; the shuffle draws from an
// MT19937 engine seeded 5489 when the deck is made and never reseeded, so
// the same lists give the same order in every run.
//
// One per WallpaperRotator, owned by it. replace runs on the settings
// watcher thread, next on the rotation thread, isEmpty on both; the deck
// owns the lock that guards its entries and position.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace quillora::assistant {

class ImageDeck {
  public:
    // Replaces every entry; the next deal starts a new pass.
    void replace(std::vector<std::u16string> entries);

    // A copy of the next image's path; the empty text when the deck is empty
    // (a reload may empty it while the rotation thread is about to deal).
    std::u16string next();

    bool isEmpty() const;

  private:
    void shuffle();  // with mutex_ held

    mutable std::mutex mutex_;
    std::vector<std::u16string> entries_;
    std::uint16_t position_ = 0;  // 0: the next deal starts a new pass
    std::mt19937 engine_;         // default seed 5489
};

}  // namespace quillora::assistant
