// Conversion between UTF-8 and UTF-16, the stand-in for MultiByteToWideChar
// and WideCharToMultiByte with code page 65001, in two kinds:
// - strict, for what must say exactly what it holds (the hive files, the
//   registry stand-ins' names and paths, MB_ERR_INVALID_CHARS): ill-formed
//   input is refused with std::nullopt;
// - lenient, for text that is shown or measured (flags 0): every ill-formed
//   sequence becomes U+FFFD, as Windows does.
// Ill-formed UTF-8: stray continuation bytes, bytes that never occur, overlong
// forms, encoded surrogates, values above U+10FFFF and sequences cut short.
// Ill-formed UTF-16: a surrogate that is not part of a high-low pair.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora::platform {

[[nodiscard]] std::optional<std::u16string> strictUtf8ToUtf16(std::string_view text);
[[nodiscard]] std::optional<std::string> strictUtf16ToUtf8(std::u16string_view text);

// One U+FFFD per maximal subpart of an ill-formed sequence (the longest start
// of it that could begin a well-formed one, at least one byte), the practice
// Unicode recommends and Windows follows.
std::u16string lenientUtf8ToUtf16(std::string_view text);
// One U+FFFD per unpaired surrogate.
std::string lenientUtf16ToUtf8(std::u16string_view text);

// True when every surrogate of `text` is part of a pair.
bool isWellFormedUtf16(std::u16string_view text);

}  // namespace quillora::platform
