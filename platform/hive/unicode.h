// Case folding for the hive's names: names compare the way the registry
// compares them, code point by code point after mapping each to its upper
// case. (The hive's text conversion is the strict one of
// platform/utf_conversion.h: a file must say exactly what is stored, so a
// value that does not convert is written in hex.)
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillora::platform::hive {

// The upper-case form of every code point (simple mapping of the C.UTF-8
// locale); unpaired surrogates stay as they are. Two names are the same name
// when their folded forms are equal.
std::u16string foldCase(std::u16string_view text);

// foldCase(a) == foldCase(b), without building either.
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace quillora::platform::hive
