#include "desktop/wallpaper/slideshow.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "common/app_log.h"
#include "common/log_text.h"
#include "common/real_wait.h"

namespace quillora::desktop {
namespace {

bool isPicture(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

}  // namespace

Slideshow::Slideshow(std::uint32_t seed) : random_(seed) {}

void Slideshow::configure(const SlideshowSettings& settings) {
    if (settings.folder != settings_.folder || settings.shuffle != settings_.shuffle) {
        deck_.clear();
        dealtThisPass_.clear();
        reportedEmpty_ = false;
        listed_ = 0;
    }
    settings_ = settings;
}

std::chrono::milliseconds Slideshow::turnWait() const { return realWait(settings_.intervalMs); }

// Sorted by name; a folder that cannot be read has none. Links are left
// out, as they could not be opened.
std::vector<std::string> Slideshow::listPictures() const {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(settings_.folder, error), end; !error && it != end;
         it.increment(error)) {
        // The entry itself, not what a link points to: a listed name is
        // opened without following a link (desktop/image/picture_file.h).
        std::error_code typeError;
        if (isPicture(it->path()) &&
            it->symlink_status(typeError).type() == std::filesystem::file_type::regular) {
            names.push_back(it->path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> Slideshow::next() {
    const std::vector<std::string> names = listPictures();
    listed_ = names.size();
    if (names.empty()) {
        if (!reportedEmpty_) {
            appLog(LogLevel::Warning,
                   "slideshow: no JPEG or PNG pictures in \"{}\"; the desktop stays as it is",
                   logText(settings_.folder));
        }
        reportedEmpty_ = true;
        return std::nullopt;
    }
    reportedEmpty_ = false;
    last_ = settings_.shuffle ? nextShuffled(names) : nextInNameOrder(names);
    return (std::filesystem::path(settings_.folder) / last_).string();
}

// The first name after the last one shown, so a change of the folder keeps
// the place; after the last name, the first again.
std::string Slideshow::nextInNameOrder(const std::vector<std::string>& names) const {
    const auto after = std::upper_bound(names.begin(), names.end(), last_);
    return after != names.end() ? *after : names.front();
}

// Linear in the folder's size (the listing's sort aside), so a folder of tens
// of thousands of pictures costs little more than its listing at each turn.
std::string Slideshow::nextShuffled(const std::vector<std::string>& names) {
    // Files gone since the deal leave the deck; new ones join this pass.
    {
        const std::unordered_set<std::string_view> listed(names.begin(), names.end());
        std::erase_if(deck_, [&](const std::string& name) { return !listed.contains(name); });
    }
    std::vector<const std::string*> joining;
    {
        const std::unordered_set<std::string_view> inDeck(deck_.begin(), deck_.end());
        for (const std::string& name : names) {
            if (!inDeck.contains(name) && !dealtThisPass_.contains(name)) joining.push_back(&name);
        }
    }
    // Each at a random place of the deck: the deck stays a random order
    // (the inside-out shuffle).
    for (const std::string* name : joining) {
        deck_.push_back(*name);
        std::uniform_int_distribution<std::size_t> place(0, deck_.size() - 1);
        std::swap(deck_[place(random_)], deck_.back());
    }
    if (deck_.empty()) dealPass(names);
    // Not the one just shown, when there is another.
    if (deck_.size() > 1 && deck_.back() == last_) std::swap(deck_.back(), deck_.front());
    std::string name = std::move(deck_.back());
    deck_.pop_back();
    dealtThisPass_.insert(name);
    return name;
}

void Slideshow::dealPass(const std::vector<std::string>& names) {
    deck_ = names;
    std::shuffle(deck_.begin(), deck_.end(), random_);
    dealtThisPass_.clear();
}

}  // namespace quillora::desktop
