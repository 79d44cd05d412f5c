// The slideshow library's exports when memory runs out at any point of a
// call: C callers cannot catch an exception, so every call must answer an
// HRESULT and close the apartment it opened, wherever the allocation failed.
//
// This test program replaces the global operator new (the library, loaded at
// run time, uses the program's) so that a chosen allocation of the calling
// thread fails.
#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace {

// Allocations of this thread still allowed before one fails; negative: none
// fails (again).
thread_local long gAllocationsLeft = -1;
thread_local bool gOneFailed = false;

void* allocate(std::size_t size) {
    if (gAllocationsLeft == 0) {
        gAllocationsLeft = -1;  // one failure per call; the unwinding may allocate
        gOneFailed = true;
        throw std::bad_alloc();
    }
    if (gAllocationsLeft > 0) --gAllocationsLeft;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace quillora {
namespace {

using testing::RegistrySandbox;
using testing::TempFolder;

class DeskslideFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = dlopen(DESKSLIDE_LIBRARY, RTLD_NOW);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (library_ != nullptr) dlclose(library_);
    }
    template <typename Function>
    Function find(const char* name) const {
        return reinterpret_cast<Function>(dlsym(library_, name));
    }

    RegistrySandbox registry_;
    TempFolder wallpapers_;
    void* library_ = nullptr;
};

// Fails the first allocation of a call, then the second, and so on until the
// call gets through: a call that fails answers E_OUTOFMEMORY, none throws,
// and each closes its apartment.
TEST_F(DeskslideFailureTest, EveryExportAnswersWhereverMemoryRunsOut) {
    const auto activate = find<std::int32_t (*)(const char*)>("ActivateWallpaper");
    const auto deactivate = find<std::int32_t (*)()>("DeactivateWallpaper");
    const auto frequency = find<std::int32_t (*)(std::int32_t)>("SetWallpaperRotationFrequency");
    const auto style = find<std::int32_t (*)()>("UpdateWallpaperStyle");
    ASSERT_TRUE(activate && deactivate && frequency && style);
    const std::string folder = wallpapers_.path();
    const std::pair<const char*, std::function<std::int32_t()>> exports[] = {
        {"ActivateWallpaper", [&] { return activate(folder.c_str()); }},
        {"DeactivateWallpaper", [&] { return deactivate(); }},
        {"SetWallpaperRotationFrequency", [&] { return frequency(60); }},
        {"UpdateWallpaperStyle", [&] { return style(); }},
    };
    for (const auto& [name, call] : exports) {
        for (long allowed = 0;; ++allowed) {
            SCOPED_TRACE(std::string(name) + " with allocation " + std::to_string(allowed) +
                         " failing");
            std::int32_t result = 0;
            bool threw = false;
            gAllocationsLeft = allowed;
            gOneFailed = false;
            try {
                result = call();
            } catch (...) {
                threw = true;
            }
            gAllocationsLeft = -1;
            ASSERT_FALSE(threw);
            EXPECT_EQ(com::currentApartment(), com::Apartment::None);
            if (!gOneFailed) {
                EXPECT_FALSE(com::failed(result)) << std::hex << result;
                break;
            }
            // Some steps go on without what they could not allocate (a
            // write count is lost, not the write): those calls succeed.
            if (allowed == 0 || com::failed(result)) {
                ASSERT_EQ(result, com::kOutOfMemory) << std::hex << result;
            }
        }
    }
}

}  // namespace
}  // namespace quillora
