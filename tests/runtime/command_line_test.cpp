/*
 * Checks how CommandLine splits an argument vector into switches and plain arguments. A switch
 * starts with "--", "-" or "/", its name is lower-cased, and its value follows the first "=". A
 * later repeat of a switch replaces the earlier one, and everything after a bare "--" is a plain
 * argument. Switches and arguments appended later are found, and argv() writes them back in the
 * order they were added.
 */
#include "runtime/command_line.h"

#include <gtest/gtest.h>

namespace quillora::runtime {
namespace {

TEST(CommandLineTest, SwitchesAndArgumentsFollowTheWindowsRules) {
    // The first entry is the program name and is counted neither as a switch nor as an argument.
    const CommandLine line({"Quillora", "--verbose", "-Crash", "/remote-debugger", "--src=a=b",
                            "first", "/c:123", "second", "--", "--not-a-switch", "/s"});
    EXPECT_TRUE(line.hasSwitch("verbose"));
    EXPECT_TRUE(line.hasSwitch("crash"));  // names are lower-cased
    EXPECT_TRUE(line.hasSwitch("remote-debugger"));
    // A colon does not start a value, so "/c:123" is one switch named "c:123".
    EXPECT_TRUE(line.hasSwitch("c:123"));
    EXPECT_EQ(line.switchValue("src"), "a=b");  // the value follows the first "="
    EXPECT_FALSE(line.hasSwitch("not-a-switch"));
    EXPECT_FALSE(line.hasSwitch("s"));
    EXPECT_EQ(line.arguments(),
              (std::vector<std::string>{"first", "second", "--not-a-switch", "/s"}));
    // argv() keeps every original entry, including the program name and the bare "--", which is
    // why there are 11.
    EXPECT_EQ(line.argv().size(), 11u);
}

TEST(CommandLineTest, RepeatedSwitchKeepsTheLastValueAndBarePrefixesAreArguments) {
    // The bare "--src" at the end repeats the switch with no value, so it resets the value to
    // empty. A lone "-" or "/" names nothing and stays an argument.
    const CommandLine line({"p", "--src=one", "--src=two", "-", "/", "--src"});
    EXPECT_EQ(line.switchValue("src"), "");
    EXPECT_EQ(line.arguments(), (std::vector<std::string>{"-", "/"}));
    EXPECT_EQ(CommandLine({"p", "--src=one", "--src=two"}).switchValue("src"), "two");
}

TEST(CommandLineTest, AppendedSwitchesAndArgumentsAreSeenAndWritten) {
    CommandLine line({"p"});
    line.appendSwitch("disable-extensions");
    line.appendSwitch("lang", "de");
    line.appendArgument("/s");
    EXPECT_TRUE(line.hasSwitch("disable-extensions"));
    EXPECT_EQ(line.switchValue("lang"), "de");
    // Appended switches are written in the "--name" or "--name=value" form, and arguments follow
    // in the order they were appended.
    EXPECT_EQ(line.argv(),
              (std::vector<std::string>{"p", "--disable-extensions", "--lang=de", "/s"}));
}

TEST(CommandLineTest, AnEmptyLineHasNothing) {
    // A default-built line has not even a program name.
    const CommandLine line;
    EXPECT_TRUE(line.argv().empty());
    EXPECT_TRUE(line.arguments().empty());
    EXPECT_FALSE(line.hasSwitch("verbose"));
}

}  // namespace
}  // namespace quillora::runtime
