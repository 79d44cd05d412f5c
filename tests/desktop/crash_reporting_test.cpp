// What quillora-desktop logs when it ends by std::terminate, before the
// abort that files the crash report.
#include "desktop/crash_reporting.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace quillora::desktop {
namespace {

// Checks that terminateText, given the exception in flight when std::terminate runs (or none),
// gives the one line the program logs before it aborts. A table of cases covers a standard
// exception, a message holding a newline, a thrown value that is no std::exception and an empty
// exception_ptr, and a second test checks that a very long message is cut short.
TEST(TerminateTextTest, SaysWhatTheUncaughtExceptionSays) {
    struct Case {
        const char* name;
        std::exception_ptr exception;
        std::string says;
    };
    // The runtime_error case expects the newline written as the two characters backslash and n, so
    // a message cannot begin a new "[error]" line of its own in the log. The int case has no
    // what() to quote, and nullptr stands for terminate being called with nothing thrown.
    const Case cases[] = {
        {"failed allocation", std::make_exception_ptr(std::bad_alloc()),
         "ended by an uncaught std::bad_alloc: std::bad_alloc"},
        {"a text that would forge a line",
         std::make_exception_ptr(std::runtime_error("bad\n[error] forged")),
         "ended by an uncaught std::runtime_error: bad\\n[error] forged"},
        {"not a std::exception", std::make_exception_ptr(42),
         "ended by an uncaught exception that is no std::exception"},
        {"none in flight", nullptr, "ended by std::terminate without an exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminateText(c.exception), c.says);
    }
}

TEST(TerminateTextTest, BoundsALongText) {
    // The message is 1 << 20 = 1,048,576 'x' characters; the result must stay under 1024 bytes and
    // still start with the usual prefix, so the text is cut rather than dropped.
    const std::string text =
        terminateText(std::make_exception_ptr(std::runtime_error(std::string(1 << 20, 'x'))));
    EXPECT_LT(text.size(), 1024u);
    // rfind from position 0 returning 0 is a starts-with test.
    EXPECT_EQ(text.rfind("ended by an uncaught std::runtime_error: xxx", 0), 0u);
}

}  // namespace
}  // namespace quillora::desktop
