// Reading the bodies of settings requests: the setting name in the path, an
// integer body, a JSON body; and writing the answers' texts.
//
// Pure functions; the themes worker thread calls them.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/local/local_request.h"
#include "browser/local/local_response.h"

namespace quillora {

// The first capture group of `pattern` matched against the whole path: ""
// when the group took part in no match, std::nullopt when the path does not
// match at all.
std::optional<std::string> settingNameFromPath(const std::string& pattern, const std::string& path);

// The body read as the standard string-to-int conversion does (leading
// blanks, sign, digits, anything after ignored). On failure `failure` holds
// "invalid stoi argument" or "stoi argument out of range".
std::optional<std::int32_t> parseIntegerBody(const Bytes& body, std::string& failure);

// Answers 400 "Error code " + failure + " while parsing timeout value".
int answerBadTimeout(LocalResponse& response, const std::string& failure);

// The body parsed as one JSON document; on a syntax error `errorNumber`
// holds the parser's error number (101 for unexpected input).
std::optional<nlohmann::json> parseJsonBody(const Bytes& body, int& errorNumber);

// Answers 400 "Error code " + number + " while parsing json".
int answerBadJson(LocalResponse& response, int errorNumber);

// Replaces the response body with `text` and answers `status`.
int answerText(LocalResponse& response, int status, std::string_view text);

// "true" or "false".
std::string_view jsonBool(bool value);

}  // namespace quillora
