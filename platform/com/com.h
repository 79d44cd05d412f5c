// The component-model stand-in the slideshow library drives, shipped as a
// shared library of its own (libquillora_com.so) the way the system's COM
// libraries are: per-thread apartments (CoInitialize and kin) and HRESULT
// results. One copy of the apartment state serves every module of the
// process that links it.
//
// Any thread; each thread has its own apartment.
#pragma once

#include <cstdint>

#include "platform/win32_error.h"

#define QUILLORA_COM_EXPORT __attribute__((visibility("default")))

namespace quillora::com {

using HRESULT = std::int32_t;

inline constexpr HRESULT kOk = 0;                                              // S_OK
inline constexpr HRESULT kFalse = 1;                                           // S_FALSE
inline constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);             // E_FAIL
inline constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000E);      // E_OUTOFMEMORY
inline constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057);  // E_INVALIDARG
inline constexpr HRESULT kPointer = static_cast<HRESULT>(0x80004003);          // E_POINTER
inline constexpr HRESULT kChangedMode = static_cast<HRESULT>(0x80010106);      // RPC_E_CHANGED_MODE
inline constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x800401F0);  // CO_E_NOTINITIALIZED

// HRESULT_FROM_WIN32.
constexpr HRESULT hresultFromWin32(platform::Win32Error error) {
    const std::uint32_t number = platform::toNumber(error);
    return number == 0 ? kOk : static_cast<HRESULT>((number & 0xFFFF) | 0x80070000);
}
constexpr bool failed(HRESULT result) { return result < 0; }

enum class Apartment { None, SingleThreaded, MultiThreaded };

// CoInitialize: a single-threaded apartment. kFalse when this thread has one
// already (it stays counted), kChangedMode when it has a multi-threaded one.
QUILLORA_COM_EXPORT HRESULT coInitialize();
// CoInitializeEx with COINIT_MULTITHREADED.
QUILLORA_COM_EXPORT HRESULT coInitializeMultiThreaded();
// CoUninitialize: one call per successful (or kFalse) initialisation.
QUILLORA_COM_EXPORT void coUninitialize();
// The calling thread's apartment.
QUILLORA_COM_EXPORT Apartment currentApartment();

// MultiByteToWideChar for UTF-8 with MB_ERR_INVALID_CHARS and a length of -1:
// converts `text` and its terminator into `buffer`. Answers the units written
// (terminator included), or 0 with `error` set: ERROR_NO_UNICODE_TRANSLATION
// (1113) for ill-formed UTF-8, ERROR_INSUFFICIENT_BUFFER (122) when it does
// not fit. Nothing is left half converted: on failure `buffer` holds "".
QUILLORA_COM_EXPORT int multiByteToWideChar(const char* text, char16_t* buffer, int bufferUnits,
                                            platform::Win32Error& error);

}  // namespace quillora::com
