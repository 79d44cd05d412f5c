/*
 * Exercises the registry API over sandboxed hive files: queries at every buffer size, key paths
 * and case-insensitive names, access rights per handle, values surviving a rewrite of the file,
 * deletion and enumeration order. RegistryModesTest checks the file modes of each hive and what
 * another user may read or write. Later tests cover leftover temporary files, a file replaced by
 * another program, where the environment puts each hive, and the size bound. BrokenHiveTest sends
 * the "app" logger into a string, so that tests can count how often a damaged or unreadable hive
 * is reported and can check that such a hive is never written over.
 */
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "platform/hive/hive_file_reader.h"
#include "platform/hive/hive_location.h"
#include "platform/registry_values.h"
#include "platform/win32_error.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using quillora::testing::bytes;
using quillora::testing::dwordBytes;
using quillora::testing::RegistrySandbox;
using quillora::testing::utf16Bytes;

constexpr auto kUser = RegistryHive::CurrentUser;

class RegistryTest : public ::testing::Test {
  protected:
    // A failed create is recorded but does not stop the test; the returned key is then not open.
    RegistryKey create(std::u16string_view path, std::uint32_t access = kKeyAllAccess) {
        RegistryKey key;
        EXPECT_EQ(regCreateKey(kUser, path, access, key), kErrorSuccess);
        return key;
    }

    static Win32Error set(const RegistryKey& key, std::u16string_view name, std::uint32_t type,
                          const std::vector<std::byte>& data) {
        return regSetValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
    }

    // The value's type and bytes, read through a buffer of exactly its size.
    static Win32Error get(const RegistryKey& key, std::u16string_view name, std::uint32_t& type,
                          std::vector<std::byte>& data) {
        // The first query passes no buffer, only to learn the size; the second passes a buffer of
        // exactly that size.
        std::uint32_t size = 0;
        if (const auto error = regQueryValue(key, name, &type, nullptr, &size);
            error != kErrorSuccess)
            return error;
        data.resize(size);
        return regQueryValue(key, name, &type, data.data(), &size);
    }

    RegistrySandbox sandbox_;
};

// Each case starts from the same stored value; size is both the buffer length passed in and the
// value length passed back.
TEST_F(RegistryTest, QueryAnswersAsWindowsDoesForEveryBufferSize) {
    const RegistryKey key = create(u"Software\\Q");
    ASSERT_EQ(set(key, u"Text", kRegSz, utf16Bytes(u"abc")), kErrorSuccess);  // 8 bytes
    struct Case {
        const char* what;
        bool withBuffer;
        std::uint32_t size;
        Win32Error error;
    };
    const Case cases[] = {
        {"measuring without a buffer", false, 0, kErrorSuccess},
        {"a buffer of exactly the size", true, 8, kErrorSuccess},
        {"a larger buffer", true, 100, kErrorSuccess},
        {"one byte short", true, 7, kErrorMoreData},
        {"an empty buffer", true, 0, kErrorMoreData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At least one byte, so that even the empty-buffer case passes a real pointer; 0x55 marks
        // bytes that were not written.
        std::vector<std::byte> buffer(std::max<std::uint32_t>(c.size, 1), std::byte{0x55});
        std::uint32_t type = 0, size = c.size;
        // "TEXT" finds the value stored as "Text", so lookups ignore case.
        EXPECT_EQ(regQueryValue(key, u"TEXT", &type, c.withBuffer ? buffer.data() : nullptr, &size),
                  c.error);
        // The full length, 8, comes back in every case, including when the buffer is too short or
        // absent.
        EXPECT_EQ(size, 8u);
        EXPECT_EQ(type, kRegSz);
        if (c.error == kErrorSuccess && c.withBuffer) {
            EXPECT_EQ(std::vector<std::byte>(buffer.begin(), buffer.begin() + 8),
                      utf16Bytes(u"abc"));
        }
        // Checked only where the caller offered at least one byte, since a zero-size buffer has
        // nothing to inspect.
        if (c.error == kErrorMoreData && c.size > 0) {
            EXPECT_EQ(buffer[0], std::byte{0x55}) << "nothing is copied into a short buffer";
        }
    }
    std::uint32_t size = 4;
    EXPECT_EQ(regQueryValue(key, u"Missing", nullptr, nullptr, &size), kErrorFileNotFound);
    std::byte one{};
    // A buffer without a size to say how large it is is refused.
    EXPECT_EQ(regQueryValue(key, u"Text", nullptr, &one, nullptr), kErrorInvalidParameter);
}

TEST_F(RegistryTest, OpeningFindsOnlyExistingKeysAndCreatingAddsParents) {
    RegistryKey key;
    // A failed open leaves the key closed.
    EXPECT_EQ(regOpenKey(kUser, u"Software\\Vendor", kKeyRead, key), kErrorFileNotFound);
    EXPECT_FALSE(key.isOpen());
    // Creating a key three levels deep also creates Software\Vendor.
    create(u"Software\\Vendor\\Product");
    EXPECT_EQ(regOpenKey(kUser, u"SOFTWARE\\vendor", kKeyRead, key), kErrorSuccess);
    EXPECT_TRUE(key.isOpen());
    // The empty path opens the root of the hive.
    EXPECT_EQ(regOpenKey(kUser, u"", kKeyRead, key), kErrorSuccess) << "the root";
    // A leading or trailing separator, an empty part between two separators and a control
    // character are each a bad path, for open and for create alike.
    for (std::u16string_view bad : {u"\\Software", u"Software\\", u"A\\\\B", u"A\tB"}) {
        SCOPED_TRACE(std::string(bad.begin(), bad.end()));
        EXPECT_EQ(regOpenKey(kUser, bad, kKeyRead, key), kErrorBadPathname);
        EXPECT_EQ(regCreateKey(kUser, bad, kKeyRead, key), kErrorBadPathname);
    }
    // Only the user hive was written to, so the machine hive has no Software key.
    EXPECT_EQ(regOpenKey(RegistryHive::LocalMachine, u"Software", kKeyRead, key),
              kErrorFileNotFound)
        << "the hives are separate";
}

// Each handle carries only the rights it was opened with.
TEST_F(RegistryTest, EachCallNeedsItsAccessRight) {
    create(u"K");
    RegistryKey queryOnly, setOnly;
    ASSERT_EQ(regOpenKey(kUser, u"K", kKeyQueryValue, queryOnly), kErrorSuccess);
    ASSERT_EQ(regOpenKey(kUser, u"K", kKeySetValue, setOnly), kErrorSuccess);
    const auto data = dwordBytes(1);
    std::u16string name;
    WaitableEvent event(WaitableEvent::ResetMode::Manual);
    EXPECT_EQ(set(queryOnly, u"v", kRegDword, data), kErrorAccessDenied);
    EXPECT_EQ(regDeleteValue(queryOnly, u"v"), kErrorAccessDenied);
    // Listing subkeys and arming a change event need rights that query-value alone does not give.
    EXPECT_EQ(regEnumKey(queryOnly, 0, name), kErrorAccessDenied);
    EXPECT_EQ(regNotifyChangeKeyValue(queryOnly, event), kErrorAccessDenied);
    EXPECT_EQ(set(setOnly, u"v", kRegDword, data), kErrorSuccess);
    EXPECT_EQ(regQueryValue(setOnly, u"v", nullptr, nullptr, nullptr), kErrorAccessDenied);
    EXPECT_EQ(regEnumValue(setOnly, 0, name, nullptr, nullptr), kErrorAccessDenied);
    EXPECT_EQ(regQueryValue(queryOnly, u"v", nullptr, nullptr, nullptr), kErrorSuccess);

    // Moving a key leaves the source handle invalid, and closing a key makes later calls fail the
    // same way.
    RegistryKey moved = std::move(queryOnly);
    EXPECT_EQ(regQueryValue(queryOnly, u"v", nullptr, nullptr, nullptr), kErrorInvalidHandle);
    regCloseKey(moved);
    EXPECT_EQ(regQueryValue(moved, u"v", nullptr, nullptr, nullptr), kErrorInvalidHandle);
}

TEST_F(RegistryTest, ValuesOfEveryTypeComeBackExactlyAfterTheFileIsRewritten) {
    const RegistryKey key = create(u"Software\\Types");
    // The strings carry a quote, a backslash, a newline and non-ASCII text, which must survive the
    // hive file's text form; the list ends with a type code that has no named constant and no
    // data.
    const std::pair<std::uint32_t, std::vector<std::byte>> values[] = {
        {kRegSz, utf16Bytes(u"Zoë \"q\" \\ \n end")},
        {kRegSz, bytes({0x41})},
        {kRegDword, dwordBytes(0xDEADBEEF)},
        {kRegBinary, bytes({0, 1, 2, 0xFF})},
        {kRegExpandSz, utf16Bytes(u"%TEMP%")},
        {kRegQword, bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {0x99, {}},
    };
    for (std::size_t i = 0; i < std::size(values); ++i) {
        // Names v0 to v6: i stays below ten, so one digit is enough.
        ASSERT_EQ(set(key, u"v" + std::u16string(1, static_cast<char16_t>(u'0' + i)),
                      values[i].first, values[i].second),
                  kErrorSuccess);
    }
    ASSERT_EQ(set(key, u"last", kRegDword, dwordBytes(0)), kErrorSuccess);  // one more rewrite
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        std::uint32_t type = 0;
        std::vector<std::byte> data;
        // Read back as V0 to V6, so names also match without case after the file is rewritten.
        ASSERT_EQ(get(key, u"V" + std::u16string(1, static_cast<char16_t>(u'0' + i)), type, data),
                  kErrorSuccess);
        EXPECT_EQ(type, values[i].first);
        EXPECT_EQ(data, values[i].second);
    }
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
    const RegistryKey key = create(u"Software\\Del\\Sub");
    ASSERT_EQ(set(key, u"v", kRegDword, dwordBytes(1)), kErrorSuccess);
    // Deleting a missing value reports kErrorFileNotFound, as does deleting one a second time.
    EXPECT_EQ(regDeleteValue(key, u"missing"), kErrorFileNotFound);
    EXPECT_EQ(regDeleteValue(key, u"V"), kErrorSuccess);
    EXPECT_EQ(regDeleteValue(key, u"v"), kErrorFileNotFound);

    EXPECT_EQ(regDeleteKey(kUser, u"Software\\Nothing"), kErrorFileNotFound);
    // The root of a hive cannot be deleted.
    EXPECT_EQ(regDeleteKey(kUser, u""), kErrorAccessDenied);
    // Deleting Software\Del, named here in other case, also removes its subkey Sub.
    EXPECT_EQ(regDeleteKey(kUser, u"software\\del"), kErrorSuccess);
    RegistryKey gone;
    EXPECT_EQ(regOpenKey(kUser, u"Software\\Del\\Sub", kKeyRead, gone), kErrorFileNotFound);
    // Deleting Software\Del leaves Software, its parent, in place.
    EXPECT_EQ(regOpenKey(kUser, u"Software", kKeyRead, gone), kErrorSuccess);

    // The key that stayed open now refers to nothing, and does not bring it back.
    EXPECT_EQ(set(key, u"v", kRegDword, dwordBytes(1)), kErrorKeyDeleted);
    EXPECT_EQ(regQueryValue(key, u"v", nullptr, nullptr, nullptr), kErrorKeyDeleted);
    // The failed write through the deleted key did not recreate it.
    EXPECT_EQ(regOpenKey(kUser, u"Software\\Del", kKeyRead, gone), kErrorFileNotFound);
}

TEST_F(RegistryTest, EnumeratesValuesInCreationOrderAndDirectSubkeys) {
    // kKeyRead covers both kinds of enumeration, and kKeySetValue lets the key be written too.
    const RegistryKey key = create(u"E", kKeyRead | kKeySetValue);
    create(u"E\\Second\\Deeper");
    create(u"E\\First");
    for (const char16_t* name : {u"b", u"a", u"c"}) {
        // Each value holds its name's character code as a DWORD.
        ASSERT_EQ(set(key, name, kRegDword, dwordBytes(name[0])), kErrorSuccess);
    }
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::byte> data;
    std::vector<std::u16string> names;
    std::uint32_t i = 0;
    // The loop stops at the first call that does not succeed; the next check shows that this is
    // the end of the list.
    for (; regEnumValue(key, i, name, &type, &data) == kErrorSuccess; ++i) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"b", u"a", u"c"}));
    EXPECT_EQ(regEnumValue(key, i, name, &type, &data), kErrorNoMoreItems);
    names.clear();
    for (i = 0; regEnumKey(key, i, name) == kErrorSuccess; ++i) names.push_back(name);
    // Subkeys come back as First, Second although Second was created first, and Deeper, which sits
    // under Second, is not listed.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"First", u"Second"}));
}

// The user hive is private; the machine hive is read by every user (as
// HKEY_LOCAL_MACHINE\SOFTWARE is) and written by its owner only. Its lock
// file stays private: other users do not write.
TEST(RegistryModesTest, UserHiveIsPrivateAndMachineHiveReadableByAll) {
    struct Case {
        RegistryHive hive;
        mode_t folder, file;
    };
    // User hive folder 0700 and file 0600; machine hive folder 0755 and file 0644.
    const Case cases[] = {{kUser, 0700, 0600}, {RegistryHive::LocalMachine, 0755, 0644}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hive == kUser ? "user" : "machine");
        RegistrySandbox sandbox;
        const mode_t previous = ::umask(0);  // the modes must not depend on the caller's umask
        RegistryKey key;
        EXPECT_EQ(regCreateKey(c.hive, u"Software", kKeyAllAccess, key), kErrorSuccess);
        ::umask(previous);
        const std::string hive = c.hive == kUser ? sandbox.userHive() : sandbox.machineHive();
        struct stat st {};
        ASSERT_EQ(::stat(sandbox.folder().c_str(), &st), 0);
        // Masking with 07777 drops the file-type bits and keeps the permission bits, including
        // setuid, setgid and sticky.
        EXPECT_EQ(st.st_mode & 07777, c.folder);
        ASSERT_EQ(::stat(hive.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.file);
        // The lock file is 0600 for both hives.
        ASSERT_EQ(::stat((hive + ".lock").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

// A machine hive that an older version made private is opened to every user
// at its next write.
TEST(RegistryModesTest, AMachineHiveMadePrivateBeforeIsOpenedAtTheNextWrite) {
    RegistrySandbox sandbox;
    EXPECT_EQ(writeStringValue(RegistryHive::LocalMachine, "Software\\X", "A", "1"), kErrorSuccess);
    // The machine hive is made private by hand, and the second write must open it to all again.
    ASSERT_EQ(::chmod(sandbox.machineHive().c_str(), 0600), 0);
    EXPECT_EQ(writeStringValue(RegistryHive::LocalMachine, "Software\\X", "A", "2"), kErrorSuccess);
    struct stat st {};
    ASSERT_EQ(::stat(sandbox.machineHive().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// What another user (uid 65534) gets of the hives root wrote, through the
// registry console tool: the installation values of the machine hive,
// nothing of the user hive, and no write to the machine hive.
TEST(RegistryModesTest, AnotherUserReadsTheMachineHiveButNotTheUserHive) {
    // Switching to uid 65534 through setpriv needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    RegistrySandbox sandbox;
    // Other users must be able to pass through the sandbox root to reach the hive folder.
    ASSERT_EQ(::chmod(sandbox.root().c_str(), 0755), 0);  // the way to the hives is open
    ASSERT_EQ(writeStringValue(RegistryHive::LocalMachine, "SOFTWARE\\Q", "InstallPath", "/opt/q"),
              kErrorSuccess);
    ASSERT_EQ(writeStringValue(kUser, "SOFTWARE\\Q", "Secret", "mine"), kErrorSuccess);
    // Both hives share the sandbox's folder here; the default layout keeps
    // the user hive in the user's own private folder.
    ASSERT_EQ(::chmod(sandbox.folder().c_str(), 0755), 0);
    // Runs the registry tool as uid and gid 65534, with no supplementary groups, so that only the
    // modes of the hive files decide what it may do.
    auto asNobody = [&](std::vector<std::string> command) {
        std::vector<std::string> arguments = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                              "--clear-groups", QUILLORA_REG_TOOL};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return quillora::testing::runChild("/usr/bin/setpriv", arguments);
    };
    const auto machine = asNobody({"query", "HKLM\\SOFTWARE\\Q", "/v", "InstallPath"});
    EXPECT_EQ(machine.exitCode, 0) << machine.err;
    EXPECT_NE(machine.out.find("/opt/q"), std::string::npos) << machine.out;
    // The user hive is 0600, so the query fails and prints nothing of its data.
    const auto user = asNobody({"query", "HKCU\\SOFTWARE\\Q", "/v", "Secret"});
    EXPECT_NE(user.exitCode, 0);
    EXPECT_EQ(user.out.find("mine"), std::string::npos) << user.out;
    const auto write =
        asNobody({"add", "HKLM\\SOFTWARE\\Q", "/v", "InstallPath", "/d", "/tmp/evil", "/f"});
    EXPECT_NE(write.exitCode, 0);
    // The refused add with /f left the machine hive's value as it was.
    EXPECT_EQ(readStringValue(RegistryHive::LocalMachine, "SOFTWARE\\Q", "InstallPath"), "/opt/q");
}

// Writers killed between creating and renaming their temporary file leave
// it behind; the next writer holding the lock removes them, and nothing else.
TEST_F(RegistryTest, TheNextWriterRemovesTemporaryFilesOfKilledWriters) {
    // The first write creates the hive and its folder before the leftovers are placed beside it.
    create(u"Software");
    const std::string folder = sandbox_.folder();
    // The user hive's file name with a dot in front and a six-character suffix: these names count
    // as leftovers.
    const std::string leftovers[] = {folder + "/.HKEY_CURRENT_USER.reg.a1B2c3",
                                     folder + "/.HKEY_CURRENT_USER.reg.zzzzzz"};
    // Kept: the same pattern for the other hive, a seven-character suffix, and an unrelated file.
    const std::string kept[] = {folder + "/.HKEY_LOCAL_MACHINE.reg.a1B2c3",
                                folder + "/.HKEY_CURRENT_USER.reg.seven77", folder + "/other.txt"};
    for (const auto& path : leftovers) quillora::testing::writeFile(path, std::string(4096, 'x'));
    for (const auto& path : kept) quillora::testing::writeFile(path, "keep");
    // This write takes the lock and must clear the leftovers.
    create(u"Software\\New");
    for (const auto& path : leftovers) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    for (const auto& path : kept) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

TEST_F(RegistryTest, ReadsSeeAFileReplacedByAnotherProgram) {
    // Opened with only the query-value right, before the file is replaced.
    const RegistryKey key = create(u"Software\\X", kKeyQueryValue);
    EXPECT_EQ(regQueryValue(key, u"N", nullptr, nullptr, nullptr), kErrorFileNotFound);
    // The file is replaced behind the open handle, in the hive's text format.
    RegistrySandbox::replaceText(sandbox_.userHive(),
                                 "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\Software\\X]\n\"N\"=dword:00000007\n");
    std::uint32_t type = 0;
    std::vector<std::byte> data;
    // The handle opened earlier sees the new content, so reads do not keep to what the file held
    // when the key was opened.
    EXPECT_EQ(get(key, u"N", type, data), kErrorSuccess);
    EXPECT_EQ(data, dwordBytes(7));
}

TEST_F(RegistryTest, FindsTheHiveWhereTheEnvironmentSaysAtEachCall) {
    struct Case {
        const char* registryDir;
        const char* configHome;
        RegistryHive hive;
        std::string expectedFolder;
    };
    // QUILLORA_REGISTRY_DIR wins for both hives; without it, the user hive goes under an absolute
    // XDG_CONFIG_HOME, or under HOME/.config when that variable is relative or unset, and the
    // machine hive always goes to /etc/quillora/registry.
    const Case cases[] = {
        {"/r", "/c", kUser, "/r"},
        {"/r", nullptr, RegistryHive::LocalMachine, "/r"},
        {nullptr, "/c", kUser, "/c/quillora/registry"},
        {nullptr, "relative", kUser, "/h/.config/quillora/registry"},
        {nullptr, nullptr, kUser, "/h/.config/quillora/registry"},
        {nullptr, "/c", RegistryHive::LocalMachine, "/etc/quillora/registry"},
    };
    // HOME and XDG_CONFIG_HOME are saved so that they can be put back after the cases.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    ::setenv("HOME", "/h", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedFolder);
        const auto put = [](const char* name, const char* value) {
            // A null value unsets the variable, which the cases need for "not set".
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        };
        put("QUILLORA_REGISTRY_DIR", c.registryDir);
        put("XDG_CONFIG_HOME", c.configHome);
        hive::HiveLocation location;
        // The location is worked out again at each call from the variables as they stand now.
        ASSERT_EQ(hive::locateHive(c.hive, location), kErrorSuccess);
        EXPECT_EQ(location.folder, c.expectedFolder);
        EXPECT_EQ(location.fileName,
                  c.hive == kUser ? "HKEY_CURRENT_USER.reg" : "HKEY_LOCAL_MACHINE.reg");
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    // An empty saved value is put back as unset.
    savedConfig.empty() ? ::unsetenv("XDG_CONFIG_HOME")
                        : ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

// A hive that does not parse must never be overwritten from a partial
// reading; reads see no keys and the damage is reported once per version.
class BrokenHiveTest : public RegistryTest {
  protected:
    // Routes the logger named "app" into log_, so that reports of a broken hive can be counted.
    void SetUp() override {
        sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
        spdlog::register_logger(std::make_shared<spdlog::logger>("app", sink_));
    }
    // Dropping the logger leaves later tests without an "app" logger, and those report on standard
    // error.
    void TearDown() override { spdlog::drop("app"); }

    // Each report is one line, so this counts reports.
    std::size_t logLines() const {
        const std::string text = log_.str();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    // Declared before sink_, so the stream outlives the sink that writes into it.
    std::ostringstream log_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

TEST_F(BrokenHiveTest, IsLeftUntouchedReadAsMissingAndReportedOncePerVersion) {
    const RegistryKey key = create(u"Software\\App");
    ASSERT_EQ(set(key, u"Kept", kRegDword, dwordBytes(1)), kErrorSuccess);
    const std::string whole = RegistrySandbox::readText(sandbox_.userHive());
    // Drops the last seven characters, so the file ends partway through its last line.
    const std::string truncated = whole.substr(0, whole.size() - 7);  // cut inside the last line
    RegistrySandbox::replaceText(sandbox_.userHive(), truncated);

    RegistryKey reopened;
    // A hive that does not parse reads as having no keys.
    EXPECT_EQ(regOpenKey(kUser, u"Software\\App", kKeyRead, reopened), kErrorFileNotFound);
    // The handle opened before the damage now refers to a key that is gone.
    EXPECT_EQ(regQueryValue(key, u"Kept", nullptr, nullptr, nullptr), kErrorKeyDeleted);
    // Every write is refused with kErrorBadDatabase, so no partial reading is saved over the file.
    EXPECT_EQ(set(key, u"New", kRegDword, dwordBytes(2)), kErrorBadDatabase);
    EXPECT_EQ(regCreateKey(kUser, u"Other", kKeyWrite, reopened), kErrorBadDatabase);
    EXPECT_EQ(regDeleteKey(kUser, u"Software"), kErrorBadDatabase);
    // The damaged file still holds exactly what was put there.
    EXPECT_EQ(RegistrySandbox::readText(sandbox_.userHive()), truncated);

    // Six failing calls, one report.
    EXPECT_EQ(logLines(), 1u);
    EXPECT_NE(log_.str().find(sandbox_.userHive() + " line 8"), std::string::npos) << log_.str();

    // Different broken content counts as a new version, which is reported once more however many
    // calls meet it.
    RegistrySandbox::replaceText(sandbox_.userHive(), "not a hive\n");
    EXPECT_EQ(regOpenKey(kUser, u"Software", kKeyRead, reopened), kErrorFileNotFound);
    EXPECT_EQ(regOpenKey(kUser, u"Software", kKeyRead, reopened), kErrorFileNotFound);
    EXPECT_EQ(logLines(), 2u) << "a new broken version is reported again, once";

    // Restoring the good file makes writes succeed again through the key that was opened first.
    RegistrySandbox::replaceText(sandbox_.userHive(), whole);
    EXPECT_EQ(set(key, u"New", kRegDword, dwordBytes(2)), kErrorSuccess) << "repaired";
}

// A hive that exists but cannot be read at all (a folder in its place here)
// is said once too, and nothing is written over it.
TEST_F(BrokenHiveTest, AnUnreadableHiveIsReportedOnceAndLeftAlone) {
    // A folder takes the place of the hive file.
    std::filesystem::create_directories(sandbox_.userHive());
    RegistryKey key;
    EXPECT_NE(regOpenKey(kUser, u"Software", kKeyRead, key), kErrorSuccess);
    EXPECT_NE(regCreateKey(kUser, u"Software\\App", kKeyWrite, key), kErrorSuccess);
    EXPECT_NE(regOpenKey(kUser, u"Software", kKeyRead, key), kErrorSuccess);
    // The failed create did not replace the folder with a file.
    EXPECT_TRUE(std::filesystem::is_directory(sandbox_.userHive()));
    EXPECT_EQ(logLines(), 1u) << log_.str();
    EXPECT_NE(log_.str().find(sandbox_.userHive() + " cannot be read"), std::string::npos)
        << log_.str();

    // Once the empty folder is gone, a create writes a fresh hive.
    std::filesystem::remove(sandbox_.userHive());
    EXPECT_EQ(regCreateKey(kUser, u"Software\\App", kKeyWrite, key), kErrorSuccess);
}

// What is put in place of the hive file must not block the reader (a
// FIFO), feed it without end (a device) or make it read a file of any size:
// such a hive is refused, said once in words, and nothing is written over it.
TEST_F(BrokenHiveTest, WhatIsNotAHiveFileIsRefusedSaidAndLeftAlone) {
    namespace fs = std::filesystem;
    const std::string hive = sandbox_.userHive();
    const std::string elsewhere = sandbox_.root() + "/elsewhere";
    fs::create_directories(sandbox_.folder());
    fs::create_directories(elsewhere);
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    // A hive that would parse (comment lines), one byte past the bound.
    std::string tooLarge = header;
    while (tooLarge.size() <= hive::kMaxHiveFileBytes) tooLarge += "; padding of a large hive\n";
    tooLarge.resize(hive::kMaxHiveFileBytes + 1);
    tooLarge.back() = '\n';
    const struct {
        const char* what;
        std::function<void()> put;
        Win32Error error;
        const char* reason;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0); }, kErrorBadFileType,
         hive::kNotARegularFileReason},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo((elsewhere + "/fifo").c_str(), 0600), 0);
             fs::create_symlink(elsewhere + "/fifo", hive);
         },
         kErrorBadFileType, hive::kNotARegularFileReason},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", hive); },
         kErrorBadFileType, hive::kNotARegularFileReason},
        {"a link to a folder", [&] { fs::create_directory_symlink(elsewhere, hive); },
         kErrorAccessDenied, hive::kFolderReason},
        {"a folder", [&] { fs::create_directory(hive); }, kErrorAccessDenied, hive::kFolderReason},
        {"a file past the bound", [&] { RegistrySandbox::replaceText(hive, tooLarge); },
         kErrorFileTooLarge, hive::kTooLargeReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.str("");
        c.put();
        // symlink_status does not follow a link, so any change to the link itself, or to what
        // stands in its place, shows up.
        const auto before = fs::symlink_status(hive).type();
        // Only the file past the bound is a regular file here, so it is the one case whose size is
        // compared.
        const auto sizeBefore =
            fs::is_regular_file(fs::symlink_status(hive)) ? fs::file_size(hive) : 0;
        RegistryKey key;
        EXPECT_EQ(regOpenKey(kUser, u"Software", kKeyRead, key), c.error);
        EXPECT_EQ(regCreateKey(kUser, u"Software\\App", kKeyWrite, key), c.error);
        EXPECT_EQ(regDeleteKey(kUser, u"Software"), c.error);
        EXPECT_EQ(regOpenKey(kUser, u"Software", kKeyRead, key), c.error);
        EXPECT_EQ(fs::symlink_status(hive).type(), before) << "written over";
        // Its size must not change: nothing was written into it or cut off.
        if (sizeBefore > 0) {
            EXPECT_EQ(fs::file_size(hive), sizeBefore);
        }
        // Four calls meet the refused file, and one report is made.
        EXPECT_EQ(logLines(), 1u) << log_.str();
        EXPECT_NE(log_.str().find(hive + " cannot be read (" + c.reason + ")"), std::string::npos)
            << log_.str();
        // Each case starts with no hive and an empty elsewhere folder.
        fs::remove(hive);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
    }

    // A hive the user keeps elsewhere and links to is read as ever, and a
    // file of exactly the bound is still a hive.
    log_.str("");
    RegistrySandbox::replaceText(elsewhere + "/linked.reg",
                                 header + "[HKEY_CURRENT_USER\\Software]\n\"V\"=dword:00000007\n");
    // A link to a regular file is followed and read like the hive itself.
    fs::create_symlink(elsewhere + "/linked.reg", hive);
    EXPECT_EQ(readDwordValue(kUser, "Software", "V"), 7u);
    fs::remove(hive);
    // Padded to exactly the bound, so the bound itself is still accepted.
    std::string atTheBound = header + "[HKEY_CURRENT_USER\\Software]\n";
    while (atTheBound.size() < hive::kMaxHiveFileBytes) atTheBound += "; padding of a hive\n";
    atTheBound.resize(hive::kMaxHiveFileBytes);
    atTheBound.back() = '\n';
    RegistrySandbox::replaceText(hive, atTheBound);
    RegistryKey key;
    EXPECT_EQ(regOpenKey(kUser, u"Software", kKeyRead, key), kErrorSuccess);
    EXPECT_EQ(logLines(), 0u) << log_.str();
}

// The write counts beside the hive are read with the same care: a FIFO in
// their place neither blocks a write nor stays, since the write replaces it.
TEST_F(RegistryTest, AFifoInPlaceOfTheWriteCountsBlocksNoWrite) {
    const RegistryKey key = create(u"Software\\Q");
    // The file of write counts sits next to the hive and is named after it with ".writes"
    // appended.
    const std::string counts = sandbox_.userHive() + ".writes";
    std::filesystem::remove(counts);
    // A FIFO takes the place of the counts file written by the create above.
    ASSERT_EQ(::mkfifo(counts.c_str(), 0600), 0);
    EXPECT_EQ(set(key, u"V", kRegDword, dwordBytes(1)), kErrorSuccess);
    // The write replaced the FIFO with a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(counts));
    std::uint32_t type = 0;
    std::vector<std::byte> data;
    ASSERT_EQ(get(key, u"V", type, data), kErrorSuccess);
    EXPECT_EQ(data, dwordBytes(1));
}

// No write makes a hive the readers would refuse.
TEST_F(RegistryTest, AWriteThatWouldPassTheBoundIsRefused) {
    const RegistryKey key = create(u"Software\\Q");
    // One MiB of binary is about three MiB of text, which stays under the bound.
    ASSERT_EQ(set(key, u"Small", kRegBinary, std::vector<std::byte>(1024 * 1024)), kErrorSuccess);
    const std::string before = RegistrySandbox::readText(sandbox_.userHive());
    // Binary data is written as hex: about three characters a byte.
    const std::vector<std::byte> large(hive::kMaxHiveFileBytes / 3 + 1);
    EXPECT_EQ(set(key, u"Large", kRegBinary, large), kErrorFileTooLarge);
    // The refused write left the file byte for byte as it was.
    EXPECT_EQ(RegistrySandbox::readText(sandbox_.userHive()), before);
    std::uint32_t type = 0;
    std::vector<std::byte> data;
    EXPECT_EQ(get(key, u"Large", type, data), kErrorFileNotFound);
    // The value written before the refused one is still there.
    EXPECT_EQ(get(key, u"Small", type, data), kErrorSuccess);
}

// RegistryTest registers no "app" logger, so reports of a broken hive go to standard error.
TEST_F(RegistryTest, ABrokenHiveIsReportedOnStandardErrorWithoutAnAppLogger) {
    RegistrySandbox::replaceText(sandbox_.userHive(),
                                 "Windows Registry Editor Version 5.00\n\nx\n");
    RegistryKey key;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(regOpenKey(kUser, u"Software", kKeyRead, key), kErrorFileNotFound);
    EXPECT_EQ(regOpenKey(kUser, u"Software", kKeyRead, key), kErrorFileNotFound);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Two failing opens of one broken version print one line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NE(printed.find(sandbox_.userHive() + " line 3"), std::string::npos) << printed;
}

}  // namespace
}  // namespace quillora::platform
