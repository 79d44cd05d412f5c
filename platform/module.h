// Shared libraries loaded at run time: the stand-ins for LoadLibraryA,
// GetModuleHandleA, GetProcAddress and FreeLibrary, over the dynamic linker.
//
// No state of its own; any thread. Every handle that loadLibrary or
// findLoadedModule answers is a reference the caller gives back with
// freeLibrary, as with the Windows calls.
#pragma once

#include <string>

namespace quillora::platform {

using ModuleHandle = void*;

// Loads the library at `path` (a bare file name: the system's search), or
// adds a reference to it when it is loaded; null when it cannot be loaded.
ModuleHandle loadLibrary(const std::string& path);

// The library loaded under `path`, with a reference added; null when it is
// not loaded. Never loads anything.
ModuleHandle findLoadedModule(const std::string& path);

// The address of the export `name`, or null when the library has none.
void* procAddress(ModuleHandle module, const char* name);

// Gives back one reference; the library is unloaded with the last.
void freeLibrary(ModuleHandle module);

// The folder of the running program's executable; "" when unknown.
std::string programFolder();

}  // namespace quillora::platform
