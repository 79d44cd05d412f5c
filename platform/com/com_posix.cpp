/*
 * Keeps a per-thread apartment record and converts UTF-8 to UTF-16 in the manner of
 * MultiByteToWideChar. The first initialisation fixes the thread's apartment kind; later ones of
 * the same kind only raise the count, and coUninitialize lowers it.
 */
#include "platform/com/com.h"

#include <algorithm>
#include <string>

#include "platform/utf_conversion.h"
#include "platform/win32_error.h"

namespace quillora::com {
namespace {

struct ThreadApartment {
    Apartment kind = Apartment::None;
    // Initialisations not yet undone; the kind returns to None when it reaches zero.
    int count = 0;
};

thread_local ThreadApartment tApartment;

HRESULT initialize(Apartment kind) {
    if (tApartment.kind == Apartment::None) {
        tApartment = {kind, 1};
        return kOk;
    }
    if (tApartment.kind != kind) return kChangedMode;
    ++tApartment.count;
    return kFalse;
}

}  // namespace

HRESULT coInitialize() { return initialize(Apartment::SingleThreaded); }

HRESULT coInitializeMultiThreaded() { return initialize(Apartment::MultiThreaded); }

// A call with the count already at zero does nothing.
void coUninitialize() {
    if (tApartment.count > 0 && --tApartment.count == 0) tApartment.kind = Apartment::None;
}

Apartment currentApartment() { return tApartment.kind; }

int multiByteToWideChar(const char* text, char16_t* buffer, int bufferUnits,
                        platform::Win32Error& error) {
    constexpr platform::Win32Error kNoUnicodeTranslation{1113};
    // The buffer is emptied before any check, so each failure below leaves it holding "".
    if (bufferUnits > 0) buffer[0] = u'\0';
    if (text == nullptr || buffer == nullptr) {
        error = platform::kErrorInvalidParameter;
        return 0;
    }
    const std::optional<std::u16string> converted = platform::strictUtf8ToUtf16(text);
    if (!converted) {
        error = kNoUnicodeTranslation;
        return 0;
    }
    const std::u16string& wide = *converted;
    // One extra unit for the terminator: "ab" needs 3 units, so a buffer of 2 fails.
    if (static_cast<int>(wide.size()) + 1 > bufferUnits) {
        error = platform::kErrorInsufficientBuffer;
        return 0;
    }
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = u'\0';
    error = platform::kErrorSuccess;
    return static_cast<int>(wide.size()) + 1;
}

}  // namespace quillora::com
