// Strict text conversion and case folding for the hive files.
//
// A hive file must say exactly what is stored, so unlike the lenient
// conversions the programs use for display, these refuse ill-formed input
// instead of repairing it: a value that does not convert is written in hex.
// Names compare the way the registry compares them: code point by code point
// after mapping each to its upper case.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillora::platform::hive {

// UTF-8 to UTF-16; false on any ill-formed sequence (out is then unspecified).
bool utf8ToUtf16(std::string_view text, std::u16string& out);

// UTF-16 to UTF-8; false on an unpaired surrogate (out is then unspecified).
bool utf16ToUtf8(std::u16string_view text, std::string& out);

// True when every surrogate of `text` is part of a pair.
bool isWellFormedUtf16(std::u16string_view text);

// The upper-case form of every code point (simple mapping of the C.UTF-8
// locale); unpaired surrogates stay as they are. Two names are the same name
// when their folded forms are equal.
std::u16string foldCase(std::u16string_view text);

// foldCase(a) == foldCase(b), without building either.
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace quillora::platform::hive
