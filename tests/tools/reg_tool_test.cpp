/*
 * Tests the command-line registry tool against a fresh sandbox registry for each test. Each test
 * feeds it argument lists and standard input, then compares the exit code, standard output and
 * standard error word for word with the expected messages. play() runs a list of invocations in
 * order, so each step works on the hive files the earlier steps left, and a SCOPED_TRACE of the
 * joined arguments names the step that failed. Some tests then open the registry through the
 * platform API to check what was stored.
 */
#include "tools/reg_tool.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/win32_error.h"
#include "tests/support/registry_sandbox.h"

namespace quillora::tools {

// The tool speaks the registry stand-in's own terms throughout.
using namespace platform;
namespace {

using quillora::testing::RegistrySandbox;
using quillora::testing::utf16Bytes;

// One command line and what it must produce; in these tests exit is 0 on success, 1 when the
// operation fails and 2 for a malformed command line.
struct Invocation {
    std::vector<std::string> args;
    std::string input;  // standard input, for the prompts
    int exit;
    std::string out;
    std::string err;
};

const std::string kDone = "The operation completed successfully.\n";
const std::string kCanceled = "The operation was canceled by the user.\n";
const std::string kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

// The usage hint ends the operation with a space, so syntax("QUERY ") gives "Type "QUILLORA-REG
// QUERY /?" for usage." and syntax("") gives "Type "QUILLORA-REG /?" for usage.".
std::string syntax(const std::string& operation) {
    return "ERROR: Invalid syntax.\nType \"QUILLORA-REG " + operation + "/?\" for usage.\n";
}

class RegToolTest : public ::testing::Test {
  protected:
    // Runs one command line after another, each on the hives the earlier
    // ones left.
    void play(const std::vector<Invocation>& session) {
        for (const auto& run : session) {
            std::string line;
            for (const auto& arg : run.args) line += arg + ' ';
            SCOPED_TRACE(line);
            std::istringstream in(run.input);
            std::ostringstream out, err;
            // Each step gets fresh streams, so out and err hold only that step's output.
            EXPECT_EQ(RegTool(in, out, err).run(run.args), run.exit);
            EXPECT_EQ(out.str(), run.out);
            EXPECT_EQ(err.str(), run.err);
        }
    }

    // As a member, the sandbox exists before each test body runs, so every registry access in the
    // test, the tool's included, goes to its folder through QUILLORA_REGISTRY_DIR; the folder is
    // removed after the test.
    RegistrySandbox sandbox_;
};

TEST_F(RegToolTest, AddQueryAndDeleteAsTheWindowsToolDoes) {
    // Output spells out the full root name even where the command used HKCU or lower case.
    const std::string key = "HKEY_CURRENT_USER\\Software\\Q";
    play({
        {{"query", "HKCU\\Software\\Q"}, "", 1, "", kNotFound},
        {{"add", "HKCU\\Software\\Q"}, "", 0, kDone, ""},
        {{"ADD", "hkey_current_user\\Software\\Q", "/V", "Name", "/D", "say \"hi\" C:\\x"},
         "",
         0,
         kDone,
         ""},
        {{"add", "HKCU\\Software\\Q", "/v", "Count", "/t", "reg_dword", "/d", "31"},
         "",
         0,
         kDone,
         ""},
        {{"add", "HKCU\\Software\\Q", "/ve", "/d", "dflt"}, "", 0, kDone, ""},
        {{"add", "HKCU\\Software\\Q\\Sub\\", "/f"}, "", 0, kDone, ""},
        {{"query", "HKCU\\Software\\Q"},
         "",
         0,
         "\n" + key +
             "\n"
             "    Name    REG_SZ    say \"hi\" C:\\x\n"
             "    Count    REG_DWORD    0x1f\n"
             "    (Default)    REG_SZ    dflt\n"
             "\n" +
             key + "\\Sub\n",
         ""},
        {{"query", "HKCU\\Software\\Q", "/v", "Count"},
         "",
         0,
         "\n" + key + "\n    Count    REG_DWORD    0x1f\n\n",
         ""},
        {{"query", "HKCU\\Software\\Q\\Sub", "/ve"},
         "",
         0,
         "\n" + key + "\\Sub\n    (Default)    REG_SZ    (value not set)\n\n",
         ""},
        {{"query", "HKCU\\Software\\Q", "/v", "Nope"}, "", 1, "", kNotFound},
        {{"query", "HKCU\\Software"}, "", 0, "\n" + key + "\n", ""},
        // Overwriting asks first; "No" and the end of input both decline.
        {{"add", "HKCU\\Software\\Q", "/v", "Count", "/t", "REG_DWORD", "/d", "0x10"},
         "n\n",
         0,
         "Value Count exists, overwrite(Yes/No)? " + kCanceled,
         ""},
        {{"add", "HKCU\\Software\\Q", "/v", "Count", "/t", "REG_DWORD", "/d", "0x10"},
         "",
         0,
         "Value Count exists, overwrite(Yes/No)? \n" + kCanceled,
         ""},
        {{"add", "HKCU\\Software\\Q", "/v", "Count", "/t", "REG_DWORD", "/d", "0x10"},
         "maybe\nYes\n",
         0,
         "Value Count exists, overwrite(Yes/No)? Value Count exists, overwrite(Yes/No)? " + kDone,
         ""},
        {{"add", "HKCU\\Software\\Q", "/v", "Max", "/t", "REG_DWORD", "/d", "4294967295"},
         "",
         0,
         kDone,
         ""},
        {{"query", "HKCU\\Software\\Q", "/v", "max"},
         "",
         0,
         "\n" + key + "\n    max    REG_DWORD    0xffffffff\n\n",
         ""},
        {{"delete", "HKCU\\Software\\Q", "/v", "Nope", "/f"}, "", 1, "", kNotFound},
        {{"delete", "HKCU\\Software\\Q", "/v", "Count"},
         "y\n",
         0,
         "Delete the registry value Count (Yes/No)? " + kDone,
         ""},
        {{"delete", "HKCU\\Software\\Q", "/ve", "/F"}, "", 0, kDone, ""},
        {{"delete", "HKCU\\Software\\Q"},
         "",
         0,
         "Permanently delete the registry key " + key + " (Yes/No)? \n" + kCanceled,
         ""},
        {{"delete", "HKCU\\Software\\Q", "/f"}, "", 0, kDone, ""},
        {{"query", "HKCU\\Software\\Q\\Sub"}, "", 1, "", kNotFound},
        {{"delete", "HKCU\\Software\\Q", "/f"}, "", 1, "", kNotFound},
        {{"add", "HKLM\\Software\\M", "/v", "Zoë", "/d", "Bilder – ü"}, "", 0, kDone, ""},
        {{"query", "HKEY_LOCAL_MACHINE\\Software\\M"},
         "",
         0,
         "\nHKEY_LOCAL_MACHINE\\Software\\M\n    Zoë    REG_SZ    Bilder – ü\n\n",
         ""},
    });
}

// Wrong syntax ends with 2, told apart from a failed operation (1).
TEST_F(RegToolTest, RefusesMalformedCommandLines) {
    // HKCR and a path with no root are refused as bad key names rather than as bad syntax, and
    // they also exit with 2.
    const std::string keyName =
        "ERROR: Invalid key name.\nType \"QUILLORA-REG ADD /?\" for usage.\n";
    // DWORD data must be a whole number from 0 to 4294967295, written in decimal or as 0x with at
    // least one hex digit; 12x, 4294967296, -1 and 0x each fail.
    const std::string number =
        "ERROR: Invalid syntax. Specify valid numeric value for '/d'.\n"
        "Type \"QUILLORA-REG ADD /?\" for usage.\n";
    play({
        {{}, "", 2, "", syntax("")},
        {{"copy", "HKCU\\A"}, "", 2, "", syntax("")},
        {{"query"}, "", 2, "", syntax("QUERY ")},
        {{"query", "HKCU\\A", "/v"}, "", 2, "", syntax("QUERY ")},
        {{"query", "HKCU\\A", "/v", "x", "/ve"}, "", 2, "", syntax("QUERY ")},
        {{"query", "HKCU\\A", "/d", "x"}, "", 2, "", syntax("QUERY ")},
        {{"add", "HKCU\\A", "/v", "x", "/V", "y"}, "", 2, "", syntax("ADD ")},
        {{"add", "HKCU\\A", "HKCU\\B"}, "", 2, "", syntax("ADD ")},
        {{"add", "HKCU\\A", "/t", "REG_BINARY"}, "", 2, "", syntax("ADD ")},
        {{"delete", "HKCU\\A", "/t", "REG_SZ"}, "", 2, "", syntax("DELETE ")},
        {{"add", "HKCR\\A"}, "", 2, "", keyName},
        {{"add", "Software\\A"}, "", 2, "", keyName},
        {{"add", "HKCU\\A", "/v", "n", "/t", "REG_DWORD", "/d", "12x"}, "", 2, "", number},
        {{"add", "HKCU\\A", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"}, "", 2, "", number},
        {{"add", "HKCU\\A", "/v", "n", "/t", "REG_DWORD", "/d", "-1"}, "", 2, "", number},
        {{"add", "HKCU\\A", "/v", "n", "/t", "REG_DWORD", "/d", "0x"}, "", 2, "", number},
        {{"delete", "HKCU", "/f"},
         "",
         2,
         "",
         "ERROR: Invalid key name.\nType \"QUILLORA-REG DELETE /?\" for usage.\n"},
    });
    // After the session, key A under HKCU must still be missing, which shows that none of the
    // refused commands wrote anything.
    RegistryKey key;
    EXPECT_EQ(regOpenKey(RegistryHive::CurrentUser, u"A", kKeyRead, key), kErrorFileNotFound)
        << "nothing was written";
}

TEST_F(RegToolTest, HelpIsShownForEachOperation) {
    // An empty operation means "/?" alone; the help text must then begin with "QUILLORA-REG " and,
    // for the others, with that prefix followed by the operation name.
    for (const std::string operation : {"", "QUERY", "ADD", "DELETE"}) {
        SCOPED_TRACE(operation);
        std::vector<std::string> args{"/?"};
        if (!operation.empty()) args.insert(args.begin(), operation);
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(RegTool(in, out, err).run(args), 0);
        EXPECT_TRUE(out.str().starts_with("QUILLORA-REG " + operation)) << out.str();
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(RegToolTest, StoresDataAsWindowsDoes) {
    std::istringstream in;
    std::ostringstream out, err;
    // The same streams are shared by both runs; only the exit codes matter here, and the stored
    // data is checked through the registry API below.
    ASSERT_EQ(RegTool(in, out, err).run({{"add", "HKCU\\K", "/v", "S", "/d", "é"}}), 0);
    ASSERT_EQ(RegTool(in, out, err)
                  .run({{"add", "HKCU\\K", "/v", "D", "/t", "REG_DWORD", "/d", "0X102"}}),
              0);
    RegistryKey key;
    ASSERT_EQ(regOpenKey(RegistryHive::CurrentUser, u"K", kKeyRead, key), kErrorSuccess);
    // size goes in as the buffer's capacity and comes back as the number of bytes stored, which is
    // why it is reset to 16 before the second query.
    std::uint32_t type = 0, size = 16;
    std::byte data[16];
    ASSERT_EQ(regQueryValue(key, u"S", &type, data, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegSz);
    // REG_SZ data is UTF-16 little-endian with a two-byte terminator: é, U+00E9, is stored as E9
    // 00 00 00.
    EXPECT_EQ(std::vector<std::byte>(data, data + size), utf16Bytes(u"é"));
    size = 16;
    ASSERT_EQ(regQueryValue(key, u"D", &type, data, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegDword);
    // "0X102" with a capital X is still read as hex, 258, and stored as four little-endian bytes:
    // 02 01 00 00.
    EXPECT_EQ(std::vector<std::byte>(data, data + size), quillora::testing::dwordBytes(0x102));
}

// A hive the tool cannot read is refused in words that say why, and not
// waited on; one that a change would make too large is left as it was.
TEST_F(RegToolTest, SaysWhyAHiveIsNotReadOrWritten) {
    namespace fs = std::filesystem;
    const std::string hive = sandbox_.userHive();
    fs::create_directories(sandbox_.folder());
    // The user hive's path becomes a symbolic link to a FIFO. Opening a FIFO for reading blocks
    // until a writer appears, so the expected message shows the tool refuses it instead of
    // waiting.
    ASSERT_EQ(::mkfifo((sandbox_.root() + "/fifo").c_str(), 0600), 0);
    fs::create_symlink(sandbox_.root() + "/fifo", hive);
    const std::string notRegular = "ERROR: " + hive +
                                   " is not read or written: it is not a regular file: a FIFO or "
                                   "device is in its place.\n";
    play({
        {{"query", "HKCU\\Software"}, "", 1, "", notRegular},
        {{"add", "HKCU\\Software", "/v", "V", "/d", "x", "/f"}, "", 1, "", notRegular},
    });
    // The FIFO is still in place after the refused add, so the tool did not write a regular file
    // over the link.
    EXPECT_TRUE(fs::is_fifo(hive));

    // Once the link is gone, the add creates the hive normally, and its text becomes the reference
    // for the size check.
    fs::remove(hive);
    play({{{"add", "HKCU\\Software", "/v", "V", "/d", "x"}, "", 0, kDone, ""}});
    const std::string before = RegistrySandbox::readText(hive);
    // A 17 MiB string alone is past the 16 MiB hive limit, so the add must fail with 1 and leave
    // the file byte for byte as it was.
    play({{{"add", "HKCU\\Software", "/v", "Huge", "/d", std::string(17 * 1024 * 1024, 'x')},
           "",
           1,
           "",
           "ERROR: " + hive +
               " is not read or written past 16 MiB, the most a hive file may hold: it is that "
               "large, or this change would make it so.\n"}});
    EXPECT_EQ(RegistrySandbox::readText(hive), before);
}

}  // namespace
}  // namespace quillora::tools
