// Checked reads of the members of JSON that came from outside the program:
// messages on the DevTools pipe and the bridge requests of pages. Chromium
// (or a page) decides what a member holds, so nothing here trusts its type:
// a member that is missing or of another type reads as absent. None of them
// throws, so a message of an unexpected shape cannot end the IO thread.
//
// Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace quillora::runtime {

// False when the member is missing or of another type; `out` is then left
// as it was. An integer is one that fits int64_t.
bool readText(const nlohmann::json& object, const char* key, std::string& out);
bool readInteger(const nlohmann::json& object, const char* key, std::int64_t& out);
bool readFlag(const nlohmann::json& object, const char* key, bool& out);

// For event readers, where Chromium leaves out what does not apply: the
// member, or `fallback` when it is missing or of another type. The integer
// readers also take a number with a fraction (the protocol sends its
// "number" members as doubles), cut toward zero; one out of range of the
// result reads as missing. `object` need not be an object.
std::string stringMember(const nlohmann::json& object, const char* key);
std::int64_t integerMember(const nlohmann::json& object, const char* key,
                           std::int64_t fallback = 0);
int intMember(const nlohmann::json& object, const char* key, int fallback = 0);
bool flagMember(const nlohmann::json& object, const char* key, bool fallback = false);
// The member when it is an object, else an empty object (which lives for
// the whole program).
const nlohmann::json& objectMember(const nlohmann::json& object, const char* key);

}  // namespace quillora::runtime
