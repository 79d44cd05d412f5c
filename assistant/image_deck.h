// ImageDeck: the images of one rotation, dealt in passes. Each pass deals
// every image once in a freshly shuffled order; the shuffle draws from an
// MT19937 engine seeded 5489 when the deck is made and never reseeded, so
// the same lists give the same order in every run.
//
// One per WallpaperRotator, owned by it. replace runs on the settings
// watcher thread, next on the rotation thread, isEmpty on both; the deck
// owns the lock that guards its entries, position and engine.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/thread_annotations.h"

namespace quillora::assistant {

class ImageDeck {
  public:
    // Replaces every entry; the next deal starts a new pass.
    void replace(std::vector<std::u16string> entries) EXCLUDES(mutex_);

    // A copy of the next image's path; the empty text when the deck is empty
    // (a reload may empty it while the rotation thread is about to deal).
    std::u16string next() EXCLUDES(mutex_);

    bool isEmpty() const EXCLUDES(mutex_);

  private:
    void shuffle() REQUIRES(mutex_);

    mutable platform::Mutex mutex_;
    std::vector<std::u16string> entries_ GUARDED_BY(mutex_);
    std::uint16_t position_ GUARDED_BY(mutex_) = 0;  // 0: the next deal starts a new pass
    std::mt19937 engine_ GUARDED_BY(mutex_);         // default seed 5489
};

}  // namespace quillora::assistant
