/*
 * Maps the module calls onto dlopen, dlsym and dlclose, whose reference counts pair each load or
 * lookup with one free, and reads the executable's folder from /proc/self/exe.
 */
#include "platform/module.h"

#include <dlfcn.h>

#include <filesystem>

namespace quillora::platform {

ModuleHandle loadLibrary(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

ModuleHandle findLoadedModule(const std::string& path) {
    // RTLD_NOLOAD gives a handle, with a reference added, only for a library already loaded.
    return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

void* procAddress(ModuleHandle module, const char* name) {
    return module == nullptr ? nullptr : dlsym(module, name);
}

void freeLibrary(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

std::string programFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

}  // namespace quillora::platform
