/*
 * Parses an appcast feed with expat in a single pass, using element depth to follow each outermost
 * item. For each item it reads the title, a version and the enclosure URL. The version comes from
 * an enclosure's sparkle:version attribute, or else from a sparkle:version element. Each finished
 * item that has a version is compared with the newest so far, and kept if it is newer. Oversized
 * feeds, malformed XML and any DOCTYPE are refused, with the reason written to `problem`.
 */
#include "platform/update/appcast.h"

#include <expat.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace quillora::platform {
namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // Trims spaces, tabs, CR and LF at both ends; text that is all whitespace gives an empty
    // string.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

const char* attribute(const XML_Char** attributes, const char* name) {
    // Expat passes attributes as a null-terminated array of name and value pairs, hence the step
    // of two.
    for (; attributes[0] != nullptr; attributes += 2) {
        if (std::strcmp(attributes[0], name) == 0) return attributes[1];
    }
    return nullptr;
}

// Follows the elements of one feed: the item being read (only the outermost
// <item> counts), the text of its <title> and <sparkle:version>, and the
// newest item so far.
class FeedReader {
  public:
    bool read(std::string_view feed, std::string& problem) {
        // The deleter frees the parser on every return; parser_ is valid only while read runs.
        const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(
            XML_ParserCreate("UTF-8"), XML_ParserFree);
        if (!parser) {
            problem = "no memory for the feed's parser";
            return false;
        }
        parser_ = parser.get();
        // The static callbacks get this reader back through of() on their void pointer.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, onStart, onEnd);
        XML_SetCharacterDataHandler(parser_, onText);
        XML_SetStartDoctypeDeclHandler(parser_, onDoctype);
        // The whole feed goes in one call marked final, so all callbacks have run when it returns.
        if (XML_Parse(parser_, feed.data(), static_cast<int>(feed.size()), XML_TRUE) !=
            XML_STATUS_OK) {
            // XML_StopParser also makes XML_Parse fail; refusedDoctype_ tells that case apart from
            // a syntax error.
            problem = refusedDoctype_ ? std::string("the feed declares a document type")
                                      : "the feed is not well-formed XML (line " +
                                            std::to_string(XML_GetCurrentLineNumber(parser_)) +
                                            ": " + XML_ErrorString(XML_GetErrorCode(parser_)) + ")";
            // Items found before the error are dropped, so newest() is empty whenever read returns
            // false.
            newest_.reset();
            return false;
        }
        return true;
    }

    const std::optional<AppcastItem>& newest() const { return newest_; }

  private:
    enum class Field { None, Title, Version };

    static FeedReader& of(void* data) { return *static_cast<FeedReader*>(data); }

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        FeedReader& self = of(data);
        ++self.depth_;
        // Outside an item only item elements matter, so the channel's own title is ignored. An
        // item nested inside an item does not start a new one, because itemDepth_ is already set.
        if (self.itemDepth_ == 0) {
            if (std::strcmp(name, "item") == 0) {
                self.itemDepth_ = self.depth_;
                self.item_ = AppcastItem{};
                self.elementVersion_.clear();
            }
            return;
        }
        // Every enclosure in the item overwrites the version and URL, so the last enclosure's
        // attributes win.
        if (std::strcmp(name, "enclosure") == 0) {
            if (const char* version = attribute(attributes, "sparkle:version"))
                self.item_.version = version;
            if (const char* url = attribute(attributes, "url")) self.item_.downloadUrl = url;
        } else if (self.field_ == Field::None && std::strcmp(name, "title") == 0) {
            self.field_ = Field::Title;
            self.fieldDepth_ = self.depth_;
            self.item_.title.clear();
        } else if (self.field_ == Field::None && std::strcmp(name, "sparkle:version") == 0) {
            self.field_ = Field::Version;
            self.fieldDepth_ = self.depth_;
            self.elementVersion_.clear();
        }
    }

    static void onEnd(void* data, const XML_Char*) {
        FeedReader& self = of(data);
        // A field closes only when the element at its own depth ends; nested elements that end
        // inside it leave it open.
        if (self.field_ != Field::None && self.depth_ == self.fieldDepth_)
            self.field_ = Field::None;
        // This runs before the depth is decremented, so depth_ still equals the depth at which the
        // item opened.
        if (self.itemDepth_ != 0 && self.depth_ == self.itemDepth_) self.endItem();
        --self.depth_;
    }

    static void onText(void* data, const XML_Char* text, int length) {
        FeedReader& self = of(data);
        // Text of elements inside the field counts, as the field's own text.
        std::string* target = self.field_ == Field::Title     ? &self.item_.title
                              : self.field_ == Field::Version ? &self.elementVersion_
                                                              : nullptr;
        if (target != nullptr) target->append(text, static_cast<std::size_t>(length));
    }

    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        FeedReader& self = of(data);
        self.refusedDoctype_ = true;
        // XML_FALSE makes the stop final rather than resumable.
        XML_StopParser(self.parser_, XML_FALSE);
    }

    void endItem() {
        itemDepth_ = 0;
        item_.title = trimmed(item_.title);
        // The attribute version takes precedence; the element's text is used, trimmed, only when
        // no enclosure gave one.
        if (item_.version.empty()) item_.version = trimmed(elementVersion_);
        // An item without any version is dropped.
        if (item_.version.empty()) return;
        // Only a strictly newer version replaces the newest, so among equal versions the earliest
        // item stays.
        if (!newest_ || compareVersions(item_.version, newest_->version) > 0) newest_ = item_;
    }

    XML_Parser parser_ = nullptr;
    int depth_ = 0;
    int itemDepth_ = 0;  // 0 outside an item
    int fieldDepth_ = 0;
    Field field_ = Field::None;
    AppcastItem item_;
    std::string elementVersion_;
    bool refusedDoctype_ = false;
    std::optional<AppcastItem> newest_;
};

// "1.0.1028-beta" -> numbers {1, 0, 1028}, suffix "beta".
struct ParsedVersion {
    std::vector<unsigned long> numbers;
    std::string suffix;
};

ParsedVersion parse(std::string_view version) {
    ParsedVersion parsed;
    std::size_t pos = 0;
    // Reads digit groups, each followed by at most one dot. "1..2" gives {1} with suffix ".2",
    // because parsing stops at the second dot.
    while (pos < version.size() && std::isdigit(static_cast<unsigned char>(version[pos]))) {
        unsigned long number = 0;
        while (pos < version.size() && std::isdigit(static_cast<unsigned char>(version[pos]))) {
            number = number * 10 + static_cast<unsigned long>(version[pos++] - '0');
        }
        parsed.numbers.push_back(number);
        // A trailing dot is consumed, so "2." gives {2} and an empty suffix.
        if (pos < version.size() && version[pos] == '.') ++pos;
    }
    while (pos < version.size() && (version[pos] == '-' || version[pos] == '+')) ++pos;
    // Any run of '-' and '+' before the suffix is dropped, so "1.0-beta" and "1.0+beta" parse
    // alike.
    parsed.suffix = std::string(version.substr(pos));
    return parsed;
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b) {
    const ParsedVersion left = parse(a), right = parse(b);
    const std::size_t count = std::max(left.numbers.size(), right.numbers.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Missing numbers count as 0, so "1.0" equals "1.0.0".
        const unsigned long x = i < left.numbers.size() ? left.numbers[i] : 0;
        const unsigned long y = i < right.numbers.size() ? right.numbers[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    if (left.suffix == right.suffix) return 0;
    // With equal numbers, "2.0" beats "2.0-rc1".
    if (left.suffix.empty()) return 1;  // a release is newer than its pre-releases
    if (right.suffix.empty()) return -1;
    // Two suffixes compare as bytes: "beta" < "rc", but also "alpha10" < "alpha2".
    return left.suffix < right.suffix ? -1 : 1;
}

std::optional<AppcastItem> newestAppcastItem(std::string_view feed, std::string* problem) {
    std::string ignored;
    // Callers that pass no `problem` still get the same checks, with the reason discarded.
    std::string& why = problem != nullptr ? *problem : ignored;
    if (feed.size() > kMaxAppcastBytes) {
        why = "the feed is larger than " + std::to_string(kMaxAppcastBytes) + " bytes";
        return std::nullopt;
    }
    FeedReader reader;
    if (!reader.read(feed, why)) return std::nullopt;
    // A well-formed feed with no versioned item returns nullopt with this reason.
    if (!reader.newest()) why = "the feed lists no version";
    return reader.newest();
}

}  // namespace quillora::platform
