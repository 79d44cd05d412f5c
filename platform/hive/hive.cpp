/*
 * Validates key paths, value names and REG_SZ text, and keeps a hive's keys in a map of
 * case-folded paths ordered by TreeOrder. A key's descendants follow it as one range, so deleteKey
 * and subKeyNames scan forward from the key. Each key holds its values in a vector plus a
 * folded-name index into it, and setValue and deleteValue keep the two in step.
 */
#include "platform/hive/hive.h"

#include <algorithm>

#include "platform/hive/unicode.h"
#include "platform/registry.h"
#include "platform/utf_conversion.h"

namespace quillora::platform::hive {
namespace {

constexpr char16_t kSeparator = u'\\';

bool hasControlCharacter(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

// Folded path of the subtree below `path`, with its trailing separator.
std::u16string subtreePrefix(std::u16string_view path) {
    std::u16string prefix = foldCase(path);
    if (!prefix.empty()) prefix += kSeparator;
    return prefix;
}

}  // namespace

bool isValidKeyPath(std::u16string_view path) {
    if (path.empty()) return true;
    // A leading, trailing or doubled separator would make an empty part, so each is refused.
    if (path.front() == kSeparator || path.back() == kSeparator) return false;
    if (path.find(u"\\\\") != std::u16string_view::npos) return false;
    return !hasControlCharacter(path) && isWellFormedUtf16(path);
}

bool isValidValueName(std::u16string_view name) {
    return !hasControlCharacter(name) && isWellFormedUtf16(name);
}

bool plainStringText(const std::vector<std::byte>& data, std::u16string& text) {
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    text = regSzUnits(data);
    const bool terminated = text.back() == u'\0';
    text.pop_back();
    // The terminating NUL was popped, so any NUL still inside counts as a control character. Data
    // "ab\0\0" is therefore refused.
    return terminated && !hasControlCharacter(text) && isWellFormedUtf16(text);  // NUL included
}

const HiveValue* findValue(const HiveKey& key, std::u16string_view name) {
    const auto found = key.index.find(foldCase(name));
    return found == key.index.end() ? nullptr : &key.values[found->second];
}

bool Hive::TreeOrder::operator()(const std::u16string& a, const std::u16string& b) const {
    // The separator sorts before every character a name may hold, so
    // "A\B" < "A\B\C" < "A B" and every subtree is one contiguous range.
    const auto rank = [](char16_t c) { return c == kSeparator ? 0 : static_cast<int>(c) + 1; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return rank(x) < rank(y); });
}

// The root is the entry whose folded path is empty. deleteKey refuses to remove it.
Hive::Hive() { keys_.emplace(std::u16string(), HiveKey{}); }

const HiveKey* Hive::findKey(std::u16string_view path) const {
    const auto found = keys_.find(foldCase(path));
    return found == keys_.end() ? nullptr : &found->second;
}

bool Hive::createKey(std::u16string_view path) {
    bool added = false;
    std::u16string parentPath;  // stored case of the parent
    std::size_t start = 0;
    // Visits each prefix in turn: "A", then "A\B", then "A\B\C". An existing key keeps its stored
    // case and is the parent of the next part, so with "Foo" present, "FOO\Bar" is stored as
    // "Foo\Bar". An empty path skips the loop and adds nothing.
    while (start <= path.size() && !path.empty()) {
        std::size_t end = path.find(kSeparator, start);
        if (end == std::u16string_view::npos) end = path.size();
        const std::u16string_view prefix = path.substr(0, end);
        auto [it, inserted] = keys_.try_emplace(foldCase(prefix));
        if (inserted) {
            const std::u16string_view name = path.substr(start, end - start);
            it->second.path = parentPath.empty() ? std::u16string(name)
                                                 : parentPath + kSeparator + std::u16string(name);
            added = true;
        }
        parentPath = it->second.path;
        start = end + 1;
    }
    return added;
}

bool Hive::setValue(std::u16string_view keyPath, HiveValue value) {
    const auto key = keys_.find(foldCase(keyPath));
    if (key == keys_.end()) return false;
    HiveKey& entry = key->second;
    // The position is values.size() taken before the push, which is the slot push_back fills.
    const auto [slot, added] = entry.index.try_emplace(foldCase(value.name), entry.values.size());
    if (added) {
        entry.values.push_back(std::move(value));
        return true;
    }
    HiveValue& existing = entry.values[slot->second];
    // Same type and same data means nothing changed, which returns false. In both cases the stored
    // name keeps its first case.
    if (existing.type == value.type && existing.data == value.data) return false;
    existing.type = value.type;
    existing.data = std::move(value.data);
    return true;
}

bool Hive::deleteValue(std::u16string_view keyPath, std::u16string_view name) {
    const auto key = keys_.find(foldCase(keyPath));
    if (key == keys_.end()) return false;
    HiveKey& entry = key->second;
    const auto found = entry.index.find(foldCase(name));
    if (found == entry.index.end()) return false;
    const std::size_t position = found->second;
    entry.index.erase(found);
    entry.values.erase(entry.values.begin() + static_cast<std::ptrdiff_t>(position));
    // Erasing shifts later values down by one, so their indexes follow. With [a, b, c], deleting b
    // moves c from 2 to 1.
    for (auto& [folded, at] : entry.index) {
        if (at > position) --at;
    }
    return true;
}

bool Hive::deleteKey(std::u16string_view path) {
    if (path.empty()) return false;
    const auto key = keys_.find(foldCase(path));
    if (key == keys_.end()) return false;
    const std::u16string prefix = subtreePrefix(path);
    auto end = std::next(key);
    while (end != keys_.end() && end->first.starts_with(prefix)) ++end;
    keys_.erase(key, end);
    return true;
}

std::vector<std::u16string> Hive::subKeyNames(std::u16string_view path) const {
    std::vector<std::u16string> names;
    const std::u16string prefix = subtreePrefix(path);
    // For the root the prefix is "", so every key is scanned. Otherwise lower_bound lands on the
    // first descendant. A path with no key yields no names.
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix);
         ++it) {
        if (it->first.size() == prefix.size()) continue;  // the root's own entry
        if (it->first.find(kSeparator, prefix.size()) != std::u16string::npos) continue;
        const std::u16string& stored = it->second.path;
        // Children of the root hold no separator, so rfind gives npos and the name is the whole
        // stored path.
        names.push_back(stored.substr(stored.rfind(kSeparator) + 1));
    }
    return names;
}

}  // namespace quillora::platform::hive
