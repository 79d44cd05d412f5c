/*
 * Splits a locker command into argv words in one pass over the characters. quote holds the open
 * quote, and inWord records that a word has begun, so a lone "" still gives an empty word.
 * Example: lock -t "a b"c gives lock, -t and a bc.
 */
#include "desktop/screensaver/locker_command.h"

namespace quillora::desktop {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<std::vector<std::string>> parseLockerCommand(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // a word has begun, even if it is still empty ("")
    char quote = 0;       // the quote that is open, or 0
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // This is tested before the general quoted case, so \" inside double quotes adds one quote
        // and skips both characters; inside single quotes a backslash stays literal.
        if (quote == '"' && c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            word += '"';
            ++i;
        } else if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (isBlank(c)) {
            // A run of blanks makes no empty words, because inWord is false after the first blank.
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    // Text of blanks only, or text starting with "" or '', leaves no program to run.
    if (words.empty() || words.front().empty()) return std::nullopt;
    return words;
}

}  // namespace quillora::desktop
