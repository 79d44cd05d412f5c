/*
 * Emulates the Windows registry calls over hive files. A RegistryKey holds only the hive, key
 * path, granted access and hive folder. Reads find the key again in the latest cached snapshot
 * through currentKey. Writes go through hive::updateHive with a lambda that checks the key again
 * in the hive it is handed and sets `changed` to whether it altered anything. Calls on an open key
 * first pass checkKey, so a closed or moved-from key fails before any hive is loaded.
 */
#include "platform/registry.h"

#include <cstring>
#include <utility>

#include "platform/hive/hive.h"
#include "platform/hive/hive_cache.h"
#include "platform/hive/hive_file.h"
#include "platform/hive/hive_location.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

using hive::Hive;
using hive::HiveCache;
using hive::HiveKey;
using hive::HiveLocation;
using hive::HiveValue;

// Every bit in neededAccess must be among the granted bits; one missing bit is enough for
// kErrorAccessDenied.
Win32Error checkKey(const RegistryKey& key, std::uint32_t neededAccess) {
    if (!key.isOpen()) return kErrorInvalidHandle;
    return (key.access() & neededAccess) == neededAccess ? kErrorSuccess : kErrorAccessDenied;
}

HiveLocation locationOf(const RegistryKey& key) {
    return hive::hiveLocationIn(key.hive(), key.hiveFolder());
}

// An open key as the hive holds it now (null once deleted), with the snapshot
// that keeps it alive. A hive that does not parse reads as one without keys.
struct KeyView {
    std::shared_ptr<const Hive> hive;
    const HiveKey* key = nullptr;
};

// The hive is loaded through the cache on each call, so the view shows writes made since the key
// was opened; the snapshot's error is not looked at here.
KeyView currentKey(const RegistryKey& key) {
    KeyView view{HiveCache::instance().load(locationOf(key)).hive};
    view.key = view.hive->findKey(key.path());
    return view;
}

}  // namespace

RegistryKey::RegistryKey(RegistryHive hive, std::u16string_view path, std::uint32_t access,
                         std::string folder)
    : open_(true), hive_(hive), path_(path), access_(access), folder_(std::move(folder)) {}

// The source is left closed with no access, so any later call on it fails checkKey with
// kErrorInvalidHandle.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : open_(std::exchange(other.open_, false)),
      hive_(other.hive_),
      path_(std::move(other.path_)),
      access_(std::exchange(other.access_, 0)),
      folder_(std::move(other.folder_)) {}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    open_ = std::exchange(other.open_, false);
    hive_ = other.hive_;
    path_ = std::move(other.path_);
    access_ = std::exchange(other.access_, 0);
    folder_ = std::move(other.folder_);
    return *this;
}

Win32Error regOpenKey(RegistryHive hive, std::u16string_view path, std::uint32_t access,
                      RegistryKey& out) {
    // Reset first, so every early return below leaves `out` as a default key.
    out = RegistryKey();
    if (!hive::isValidKeyPath(path)) return kErrorBadPathname;
    HiveLocation location;
    if (const Win32Error error = hive::locateHive(hive, location); error != kErrorSuccess)
        return error;
    const hive::HiveSnapshot snapshot = HiveCache::instance().load(location);
    // A hive that fails to parse (kErrorBadDatabase) does not stop the open by itself; the key
    // lookup on the snapshot's hive decides.
    if (snapshot.error != kErrorSuccess && snapshot.error != kErrorBadDatabase)
        return snapshot.error;
    if (snapshot.hive->findKey(path) == nullptr) return kErrorFileNotFound;
    out = RegistryKey(hive, path, access, std::move(location.folder));
    return kErrorSuccess;
}

Win32Error regCreateKey(RegistryHive hive, std::u16string_view path, std::uint32_t access,
                        RegistryKey& out) {
    out = RegistryKey();
    if (!hive::isValidKeyPath(path)) return kErrorBadPathname;
    HiveLocation location;
    if (const Win32Error error = hive::locateHive(hive, location); error != kErrorSuccess)
        return error;
    // `changed` carries whether createKey altered the hive, and the lambda succeeds either way, so
    // an existing key is not an error.
    const Win32Error error =
        hive::updateHive(location, [&](Hive& current, bool& changed) -> Win32Error {
            changed = current.createKey(path);
            return kErrorSuccess;
        });
    if (error != kErrorSuccess) return error;
    // Reopening through regOpenKey gives the same checks and the same kind of RegistryKey as a
    // plain open.
    return regOpenKey(hive, path, access, out);
}

void regCloseKey(RegistryKey& key) { key = RegistryKey(); }

Win32Error regQueryValue(const RegistryKey& key, std::u16string_view name, std::uint32_t* type,
                         std::byte* data, std::uint32_t* size) {
    if (const Win32Error error = checkKey(key, kKeyQueryValue); error != kErrorSuccess)
        return error;
    // A null `data` with a `size` asks only for the type and size; a buffer with no size to bound
    // it is refused.
    if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
    const KeyView view = currentKey(key);
    if (view.key == nullptr) return kErrorKeyDeleted;
    const HiveValue* value = hive::findValue(*view.key, name);
    if (value == nullptr) return kErrorFileNotFound;
    const auto valueSize = static_cast<std::uint32_t>(value->data.size());
    if (type != nullptr) *type = value->type;
    // Example: a 6-byte value with *size 4 copies nothing, sets *size to 6 and returns
    // kErrorMoreData; *type is still set.
    const bool fits = data == nullptr || *size >= valueSize;
    if (data != nullptr && fits) std::memcpy(data, value->data.data(), valueSize);
    if (size != nullptr) *size = valueSize;
    return fits ? kErrorSuccess : kErrorMoreData;
}

Win32Error regSetValue(const RegistryKey& key, std::u16string_view name, std::uint32_t type,
                       const std::byte* data, std::uint32_t size) {
    if (const Win32Error error = checkKey(key, kKeySetValue); error != kErrorSuccess) return error;
    if (!hive::isValidValueName(name) || (data == nullptr && size != 0)) {
        return kErrorInvalidParameter;
    }
    HiveValue value{std::u16string(name), type, std::vector<std::byte>(data, data + size)};
    // The key is looked up again in the hive being updated, because it may have been deleted after
    // this handle was opened.
    const auto set = [&](Hive& current, bool& changed) -> Win32Error {
        if (current.findKey(key.path()) == nullptr) return kErrorKeyDeleted;
        changed = current.setValue(key.path(), std::move(value));
        return kErrorSuccess;
    };
    return hive::updateHive(locationOf(key), set, key.path());
}

Win32Error regDeleteValue(const RegistryKey& key, std::u16string_view name) {
    if (const Win32Error error = checkKey(key, kKeySetValue); error != kErrorSuccess) return error;
    // This first check on the cached snapshot reports a missing key or value without calling
    // updateHive; the lambda repeats both checks because the hive can change in between.
    const KeyView view = currentKey(key);
    if (view.key == nullptr) return kErrorKeyDeleted;
    if (hive::findValue(*view.key, name) == nullptr) return kErrorFileNotFound;
    const auto remove = [&](Hive& current, bool& changed) -> Win32Error {
        if (current.findKey(key.path()) == nullptr) return kErrorKeyDeleted;
        changed = current.deleteValue(key.path(), name);
        return changed ? kErrorSuccess : kErrorFileNotFound;
    };
    return hive::updateHive(locationOf(key), remove, key.path());
}

Win32Error regDeleteKey(RegistryHive hive, std::u16string_view path) {
    if (!hive::isValidKeyPath(path)) return kErrorBadPathname;
    if (path.empty()) return kErrorAccessDenied;
    HiveLocation location;
    if (const Win32Error error = hive::locateHive(hive, location); error != kErrorSuccess)
        return error;
    const hive::HiveSnapshot snapshot = HiveCache::instance().load(location);
    // Only a snapshot that parsed cleanly is trusted to say the key is absent; after any other
    // snapshot error the update runs and deleteKey decides.
    if (snapshot.error == kErrorSuccess && snapshot.hive->findKey(path) == nullptr) {
        return kErrorFileNotFound;  // nothing to lock for
    }
    return hive::updateHive(location, [&](Hive& current, bool& changed) -> Win32Error {
        changed = current.deleteKey(path);
        return changed ? kErrorSuccess : kErrorFileNotFound;
    });
}

Win32Error regEnumValue(const RegistryKey& key, std::uint32_t index, std::u16string& name,
                        std::uint32_t* type, std::vector<std::byte>* data) {
    if (const Win32Error error = checkKey(key, kKeyQueryValue); error != kErrorSuccess)
        return error;
    const KeyView view = currentKey(key);
    if (view.key == nullptr) return kErrorKeyDeleted;
    // Indexes follow the order of `values`: with three values, index 3 gives kErrorNoMoreItems.
    // The view is reloaded on each call, so a change between calls can shift the entries.
    if (index >= view.key->values.size()) return kErrorNoMoreItems;
    const HiveValue& value = view.key->values[index];
    name = value.name;
    if (type != nullptr) *type = value.type;
    if (data != nullptr) *data = value.data;
    return kErrorSuccess;
}

Win32Error regEnumKey(const RegistryKey& key, std::uint32_t index, std::u16string& name) {
    if (const Win32Error error = checkKey(key, kKeyEnumerateSubKeys); error != kErrorSuccess)
        return error;
    const KeyView view = currentKey(key);
    if (view.key == nullptr) return kErrorKeyDeleted;
    // Subkey names come from the whole hive by path; the HiveKey found above only proves the key
    // still exists.
    const std::vector<std::u16string> names = view.hive->subKeyNames(key.path());
    if (index >= names.size()) return kErrorNoMoreItems;
    name = names[index];
    return kErrorSuccess;
}

}  // namespace quillora::platform
