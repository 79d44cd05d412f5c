// The string tables of the program Quillora.
//
// Constant data; any thread.
#pragma once

#include <string>

#include "platform/string_resources.h"

namespace quillora {

namespace text_id {
inline constexpr int kAlreadyRunningCaption = 101;
inline constexpr int kAlreadyRunningText = 102;
inline constexpr int kProgramName = 103;
inline constexpr int kFolderAccessBefore = 104;
inline constexpr int kFolderAccessAfter = 105;
inline constexpr int kNoInternet = 106;
inline constexpr int kServerUnreachable = 107;
inline constexpr int kUnknownError = 108;
inline constexpr int kReportIssueLink = 109;
}  // namespace text_id

const platform::StringResources& browserStrings();

// A text of Quillora's tables in the user's language; empty when that
// language's table lacks it.
std::string browserString(int id);

}  // namespace quillora
