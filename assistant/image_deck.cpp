#include "assistant/image_deck.h"

#include <limits>
#include <utility>

namespace quillora::assistant {

void ImageDeck::replace(std::vector<std::u16string> entries) {
    platform::MutexLock lock(mutex_);
    position_ = 0;
    entries_ = std::move(entries);
}

std::u16string ImageDeck::next() {
    platform::MutexLock lock(mutex_);
    if (entries_.empty()) return {};
    if (position_ == 0 && entries_.size() >= 2) shuffle();
    if (position_ >= entries_.size()) position_ = 0;
    std::u16string entry = entries_[position_];
    position_ = static_cast<std::uint16_t>(position_ + 1);
    if (position_ >= entries_.size()) position_ = 0;
    return entry;
}

bool ImageDeck::isEmpty() const {
    platform::MutexLock lock(mutex_);
    return entries_.empty();
}

// Fisher-Yates from the front, drawing j uniformly from [0, i] by rejection
// on the engine's raw 32-bit numbers. The standard library's shuffle draws
// differently and would deal another order.
void ImageDeck::shuffle() {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        const auto k = static_cast<std::uint32_t>(i + 1);
        std::uint32_t r = 0;
        do {
            r = static_cast<std::uint32_t>(engine_());
        } while (!(r / k < kMax / k || kMax % k == k - 1));
        const std::size_t j = r % k;
        if (j != i) std::swap(entries_[i], entries_[j]);
    }
}

}  // namespace quillora::assistant
