#include "browser/local/java_script_string.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(JavaScriptStringTest, EscapesWhatCouldEndTheStringOrTheScript) {
    // \n and \r keep their short escapes while tab becomes \x09. The NUL case is built with an
    // explicit length of 7 so the byte survives the string constructor.
    const std::tuple<std::string, char, std::string> cases[] = {
        // Ordinary addresses come out unchanged.
        {"file:///home/A%20B/x%25y%23z/index.html#/?browserId=2", '"',
         "file:///home/A%20B/x%25y%23z/index.html#/?browserId=2"},
        {"http://127.0.0.1:8080/v2/latest/index.html#/configurator?src=&tab=a b#frag", '"',
         "http://127.0.0.1:8080/v2/latest/index.html#/configurator?src=&tab=a b#frag"},
        {"caf\xC3\xA9 \xE2\x82\xAC", '"', "caf\xC3\xA9 \xE2\x82\xAC"},
        {"it's", '"', "it's"},
        {"it's", '\'', "it\\'s"},
        {"say \"hi\"", '"', "say \\\"hi\\\""},
        {"say \"hi\"", '\'', "say \"hi\""},
        {"a\\b", '"', "a\\\\b"},
        {"a\nb\rc\td", '"', "a\\nb\\rc\\x09d"},
        {std::string("nul\0end", 7), '"', "nul\\x00end"},
        {"\x7f", '"', "\\x7F"},
        {"</script><script>alert(1)</script>", '"',
         "\\x3C/script>\\x3Cscript>alert(1)\\x3C/script>"},
        {"<!--", '"', "\\x3C!--"},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         '"', "a\\u2028b\\u2029"},
        {"\xE2\x80", '"', "\xE2\x80"},  // a cut sequence is copied as it is
    };
    for (const auto& [input, quote, expected] : cases) {
        // Names the failing input in the test output.
        SCOPED_TRACE(input);
        EXPECT_EQ(escapeJavaScriptString(input, quote), expected);
    }
}

}  // namespace
}  // namespace quillora
