// Hive: the keys and values of one registry hive, held in memory.
//
// This is the model that the hive file is parsed into and written from. Key
// paths are relative to the hive's root ("" is the root itself), their parts
// joined by '\'; key and value names compare case-insensitively (foldCase)
// and keep the case they were created with.
//
// A Hive is a plain value: whoever holds one owns it. Shared snapshots are
// handed around as shared_ptr<const Hive> and never changed; a writer changes
// its own copy. Not synchronised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillora::platform::hive {

struct HiveValue {
    std::u16string name;  // "" is the key's default value
    std::uint32_t type = 0;
    std::vector<std::byte> data;
    bool operator==(const HiveValue&) const = default;
};

// Changed only through Hive, which keeps `index` in step with `values`.
struct HiveKey {
    std::u16string path;                                    // case as created; "" for the root
    std::vector<HiveValue> values;                          // in the order they were first set
    std::unordered_map<std::u16string, std::size_t> index;  // folded name -> position in values
    bool operator==(const HiveKey&) const = default;
};

// Checks a key path as callers pass it: parts separated by single '\', none
// empty, no control characters, no unpaired surrogates. "" names the root.
bool isValidKeyPath(std::u16string_view path);

// Checks a value name: no control characters, no unpaired surrogates (the
// file could not hold them).
bool isValidValueName(std::u16string_view name);

// The text of REG_SZ data when it is plain text: an even size, one
// terminating NUL and no other, no control characters, well-formed UTF-16.
// False for anything that would not survive being written between quotes.
bool plainStringText(const std::vector<std::byte>& data, std::u16string& text);

// The value of `key` called `name` (compared case-insensitively), or null.
const HiveValue* findValue(const HiveKey& key, std::u16string_view name);

class Hive {
  public:
    Hive();  // holds only the root key

    // The key at `path`, or null when there is none.
    const HiveKey* findKey(std::u16string_view path) const;

    // Adds the key and every missing parent; true when anything was added.
    bool createKey(std::u16string_view path);

    // Sets a value of an existing key, replacing one of the same name whatever
    // its type (the stored name keeps its case). False when the key does not
    // exist or the value was already exactly this.
    bool setValue(std::u16string_view keyPath, HiveValue value);

    // False when the key or the value does not exist.
    bool deleteValue(std::u16string_view keyPath, std::u16string_view name);

    // Removes the key with all its subkeys; false when it does not exist or is
    // the root, which always exists.
    bool deleteKey(std::u16string_view path);

    // Names (last part only) of the direct subkeys of `path`, in key order.
    std::vector<std::u16string> subKeyNames(std::u16string_view path) const;

    // Every key, each parent before its children.
    template <typename Visit>
    void forEachKey(Visit&& visit) const {
        for (const auto& [folded, key] : keys_) visit(key);
    }

  private:
    // Orders folded paths so that a key's subtree directly follows the key.
    struct TreeOrder {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };

    std::map<std::u16string, HiveKey, TreeOrder> keys_;  // by folded path
};

}  // namespace quillora::platform::hive
