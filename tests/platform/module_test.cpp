/*
 * Checks the run-time library helpers on the system math library: a loaded library is found again
 * by name with the same handle, its exports resolve by name and work, and missing libraries,
 * names, exports or a null handle give null.
 */
#include "platform/module.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillora::platform {
namespace {

// The C math library stands in for any library loaded by name at run time.
constexpr const char* kLibrary = "libm.so.6";

TEST(ModuleTest, LoadedLibrariesAreFoundAgainAndTheirExportsByName) {
    ModuleHandle loaded = loadLibrary(kLibrary);
    ASSERT_NE(loaded, nullptr);
    // A name never loaded gives null, as the next test shows, so this lookup relies on the
    // loadLibrary above.
    ModuleHandle found = findLoadedModule(kLibrary);
    EXPECT_EQ(found, loaded);
    using Cosine = double (*)(double);
    auto cosine = reinterpret_cast<Cosine>(procAddress(found, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(procAddress(found, "NoSuchExport"), nullptr);
    freeLibrary(found);
    freeLibrary(loaded);
}

TEST(ModuleTest, WhatIsNotThereGivesNull) {
    EXPECT_EQ(loadLibrary("/nonexistent/libNothing.so"), nullptr);
    EXPECT_EQ(findLoadedModule("libNeverLoadedByThisTest.so"), nullptr);
    EXPECT_EQ(findLoadedModule(""), nullptr);
    EXPECT_EQ(procAddress(nullptr, "cos"), nullptr);
    freeLibrary(nullptr);  // nothing to give back, and no crash
}

TEST(ModuleTest, TheProgramFolderHoldsTheRunningProgram) {
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    // /proc/self/exe links to the running program, so its file name must sit in the returned
    // folder.
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(folder) /
                                std::filesystem::read_symlink("/proc/self/exe").filename()));
}

}  // namespace
}  // namespace quillora::platform
