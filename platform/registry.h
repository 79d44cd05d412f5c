// The registry: keys and typed values in two hives, reached the way Windows
// code reaches them (RegOpenKeyExW, RegQueryValueExW, RegNotifyChangeKeyValue
// and their kin). Every function answers a Windows error number
// (platform/win32_error.h) and never throws.
//
// Here each hive is a text file in the registry editor's export format
// (HKEY_CURRENT_USER.reg, HKEY_LOCAL_MACHINE.reg), found from the environment
// at each open: $QUILLORA_REGISTRY_DIR, else the user's config folder for the
// user hive and /etc/quillora/registry for the machine hive. A write replaces
// the file atomically under an advisory lock shared with other processes; a
// file that does not parse is never overwritten (reads see no keys, writes
// answer kErrorBadDatabase, the problem is logged once).
//
// Data crosses this interface as Windows stores it: REG_SZ as UTF-16LE with
// one terminating NUL, REG_DWORD as 4 little-endian bytes. Key and value names
// compare case-insensitively and keep their case; "" names the default value.
//
// Any thread may call any function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/waitable_event.h"
#include "platform/win32_error.h"

namespace quillora::platform {

enum class RegistryHive { CurrentUser, LocalMachine };

// Value types, numbered as Windows numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Access masks, numbered as Windows numbers them.
inline constexpr std::uint32_t kKeyQueryValue = 0x1;
inline constexpr std::uint32_t kKeySetValue = 0x2;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x4;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x8;
inline constexpr std::uint32_t kKeyNotify = 0x10;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;

// Value data laid out as Windows lays it out, for callers that build or read
// values. Pure functions.

// REG_SZ data: the UTF-16LE units of `text` and one terminating NUL.
std::vector<std::byte> regSzData(std::u16string_view text);

// The UTF-16LE units of `data`, terminators included; an odd last byte is
// dropped.
std::u16string regSzUnits(std::span<const std::byte> data);

// REG_DWORD data: 4 little-endian bytes.
std::vector<std::byte> regDwordData(std::uint32_t value);

// The little-endian number in `data` (its first 8 bytes at most).
std::uint64_t regNumberFromData(std::span<const std::byte> data);

// An open key: the stand-in for HKEY. It names the hive file it was opened in,
// so it keeps referring to that file even if the environment changes, and it
// may stay open for an object's whole life. Once its key is deleted, calls on
// it answer kErrorKeyDeleted. Move-only; owned by whoever opened it; the
// functions below may use one key from several threads at once.
class RegistryKey {
  public:
    RegistryKey() = default;
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool isOpen() const { return open_; }
    RegistryHive hive() const { return hive_; }
    const std::u16string& path() const { return path_; }  // as the caller wrote it
    std::uint32_t access() const { return access_; }
    const std::string& hiveFolder() const { return folder_; }

  private:
    friend Win32Error regOpenKey(RegistryHive, std::u16string_view, std::uint32_t, RegistryKey&);
    RegistryKey(RegistryHive hive, std::u16string_view path, std::uint32_t access,
                std::string folder);

    bool open_ = false;
    RegistryHive hive_ = RegistryHive::CurrentUser;
    std::u16string path_;
    std::uint32_t access_ = 0;
    std::string folder_;
};

// Opens an existing key; kErrorFileNotFound when it does not exist (also when
// its hive file is missing or does not parse), kErrorBadPathname for a path
// with empty parts or control characters. "" opens the hive's root.
Win32Error regOpenKey(RegistryHive hive, std::u16string_view path, std::uint32_t access,
                      RegistryKey& out);

// Opens the key, creating it and its missing parents first.
Win32Error regCreateKey(RegistryHive hive, std::u16string_view path, std::uint32_t access,
                        RegistryKey& out);

// Closes the key; using it afterwards answers kErrorInvalidHandle.
void regCloseKey(RegistryKey& key);

// RegQueryValueExW: `type` and `data` may be null. On entry *size is the size
// of `data` in bytes; on return it is the size of the value. A buffer too
// small gives kErrorMoreData (with *size and *type set); a missing value
// kErrorFileNotFound. Needs kKeyQueryValue.
Win32Error regQueryValue(const RegistryKey& key, std::u16string_view name, std::uint32_t* type,
                         std::byte* data, std::uint32_t* size);

// RegSetValueExW: stores `size` bytes of `data` as they are, replacing a value
// of the same name whatever its type. Needs kKeySetValue.
Win32Error regSetValue(const RegistryKey& key, std::u16string_view name, std::uint32_t type,
                       const std::byte* data, std::uint32_t size);

// kErrorFileNotFound when the value does not exist. Needs kKeySetValue.
Win32Error regDeleteValue(const RegistryKey& key, std::u16string_view name);

// Deletes the key with all its subkeys (RegDeleteTreeW followed by
// RegDeleteKeyW). kErrorFileNotFound when it does not exist; the root cannot
// be deleted (kErrorAccessDenied).
Win32Error regDeleteKey(RegistryHive hive, std::u16string_view path);

// RegEnumValueW: the value at `index` in the order the values were created;
// kErrorNoMoreItems past the last. `type` and `data` may be null. Needs
// kKeyQueryValue.
Win32Error regEnumValue(const RegistryKey& key, std::uint32_t index, std::u16string& name,
                        std::uint32_t* type, std::vector<std::byte>* data);

// RegEnumKeyExW: the name of the subkey at `index`; kErrorNoMoreItems past the
// last. Needs kKeyEnumerateSubKeys.
Win32Error regEnumKey(const RegistryKey& key, std::uint32_t index, std::u16string& name);

// RegNotifyChangeKeyValue without subtree and with the filter
// REG_NOTIFY_CHANGE_LAST_SET: `event` is signalled when a value of this key
// is set (the same data again included), deleted or changes type, or the key
// is deleted; changes to other keys leave it alone. Once per call, as on
// Windows; unlike Windows, the call also resets the event and replaces an
// earlier notification on it, so a change seen before arming is forgotten.
// Waits on the event (waitForAny) fail with kErrorGenFailure once the hive's
// folder can no longer be watched. Needs kKeyNotify.
Win32Error regNotifyChangeKeyValue(const RegistryKey& key, WaitableEvent& event);

}  // namespace quillora::platform
