// Text helpers shared by both programs: conversion between UTF-8 (used
// everywhere inside the system) and UTF-16 (used where Windows would take
// wide strings: registry data, string resources, buffer limits), in-place
// replacement, and the escaping of a local path for a file address.
//
// Pure functions without state; any thread.
#pragma once

#include <string>
#include <string_view>

#include "common/error_code.h"

namespace quillora {

// UTF-8 to UTF-16. Never fails: every ill-formed sequence (stray
// continuation bytes, overlong forms, encoded surrogates, values above
// U+10FFFF, a sequence cut short) becomes one U+FFFD per maximal subpart
// (platform::lenientUtf8ToUtf16).
std::u16string utf8ToWide(std::string_view text);

// UTF-16 to UTF-8. Never fails: an unpaired surrogate becomes U+FFFD
// (platform::lenientUtf16ToUtf8).
std::string wideToUtf8(std::u16string_view text);

// Replaces every occurrence of `find` by `replacement`, scanning on after each
// inserted replacement, so a replacement that contains `find` is not replaced
// again. An empty `find` changes nothing.
void replaceAll(std::string& text, std::string_view find, std::string_view replacement);

// Escapes a path with forward slashes for use after "file://": the part before
// the first "?" or "#" has its unsafe characters (blank, controls, "%" and
// " < > \ ^ ` { | } [ ]") written as %XX; the rest is copied unchanged; then
// every "#" becomes "%23". Non-ASCII characters are kept as they are (the
// browser encodes them as UTF-8). A result longer than 32767 UTF-16 units is
// refused with an error code and the text is left unchanged.
[[nodiscard]] ErrorCode escapeFileUrl(std::string& text);

}  // namespace quillora
