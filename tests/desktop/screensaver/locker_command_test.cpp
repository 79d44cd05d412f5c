/*
 * Checks parseLockerCommand against a table of command texts. It splits words at spaces, tabs and
 * newlines and joins adjacent quoted pieces into one word. It expands nothing a shell would. Texts
 * with no words, an empty first word or an unclosed quote give no command.
 */
#include "desktop/screensaver/locker_command.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillora::desktop {
namespace {

using Words = std::vector<std::string>;

TEST(LockerCommandTest, WordsAsAShellWouldSplitThemWithoutExpanding) {
    const struct {
        const char* text;
        std::optional<Words> expected;
    } cases[] = {
        {"xsecurelock", Words{"xsecurelock"}},
        {"  i3lock   -n\t-c 000000\n", Words{"i3lock", "-n", "-c", "000000"}},
        {"/opt/my locker/lock", Words{"/opt/my", "locker/lock"}},
        {"'/opt/my locker/lock' --now", Words{"/opt/my locker/lock", "--now"}},
        {"\"/opt/my locker/lock\" --now", Words{"/opt/my locker/lock", "--now"}},
        {"lock --text=\"good night\"", Words{"lock", "--text=good night"}},
        {"lock 'a'\"b\"c", Words{"lock", "abc"}},
        {"lock '' x", Words{"lock", "", "x"}},
        {"lock \"\"", Words{"lock", ""}},
        {"lock \"say \\\"hi\\\"\"", Words{"lock", "say \"hi\""}},
        {"lock 'it\\'", Words{"lock", "it\\"}},
        {"lock a\\ b", Words{"lock", "a\\", "b"}},
        {"lock \"\\n\\\\b\"", Words{"lock", "\\n\\\\b"}},
        // A backslash escapes nothing but a double quote, not even itself:
        // the last quote here is escaped and so the quote stays open.
        {"lock \"a\\\\\"", std::nullopt},
        {"lock '\"'", Words{"lock", "\""}},
        {"lock \"'\"", Words{"lock", "'"}},
        {"lock $HOME `id` $(id) ~ *;&&|", Words{"lock", "$HOME", "`id`", "$(id)", "~", "*;&&|"}},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
        {"'' --now", std::nullopt},
        {"lock 'open", std::nullopt},
        {"lock \"open", std::nullopt},
        {"lock \"open\\\"", std::nullopt},
        {"lock 'mixed\"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing the optionals checks both whether a command came back and, when it did, every
        // word in order.
        EXPECT_EQ(parseLockerCommand(c.text), c.expected);
    }
}

}  // namespace
}  // namespace quillora::desktop
