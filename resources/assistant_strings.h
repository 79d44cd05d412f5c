// The string tables of the program QuilloraAssistant: the same ids in every
// language.
//
// Constant data; any thread.
#pragma once

#include <string>

#include "platform/string_resources.h"

namespace quillora {

namespace assistant_text {
inline constexpr int kOneMinute = 104;
inline constexpr int kTenMinutes = 105;
inline constexpr int kStartStopRotation = 106;
inline constexpr int kQuit = 108;
inline constexpr int kNewContent = 109;
inline constexpr int kNewClient = 110;
inline constexpr int kRotationDeactivated = 111;
inline constexpr int kAssistantName = 114;
inline constexpr int kRotateEvery = 115;
inline constexpr int kOpenMainProgram = 117;
inline constexpr int kThirtyMinutes = 118;
inline constexpr int kOneHour = 119;
inline constexpr int kSixHours = 120;
inline constexpr int kOneDay = 121;
inline constexpr int kIntervalWriteFailed = 122;
inline constexpr int kActivationWriteFailed = 123;
}  // namespace assistant_text

const platform::StringResources& assistantStrings();

// A text of the assistant's tables in the user's language, as UTF-8.
std::string assistantString(int id);

}  // namespace quillora
