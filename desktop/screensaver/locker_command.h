// The locker program that QUILLORA_LOCKER names, with its arguments: a
// session without a login manager locks by running it. It is run without a
// shell, so its text is split here into the words a shell would make of it,
// and nothing in it is expanded or run.
//
// A pure function; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora::desktop {

// The words of `text`, the program first: split at blanks (spaces, tabs,
// line ends); single and double quotes group what they hold into one word
// and join the pieces around them, as a shell does ("a b"c is one word).
// Nothing is expanded; the only escape is \" inside double quotes, every
// other backslash stays as it is. nullopt for a text with no words, an empty
// program word, or a quote left open.
std::optional<std::vector<std::string>> parseLockerCommand(std::string_view text);

}  // namespace quillora::desktop
