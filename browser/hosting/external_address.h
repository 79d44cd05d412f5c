// Which addresses a page may hand to the desktop ("openUrl"): web and mail
// addresses only, so that a page can neither start a program nor open a
// local file or another scheme's handler this way.
//
// No state; any thread (the browser client calls it on the UI thread).
#pragma once

#include <string>
#include <string_view>

namespace quillora {

// True for "http://...", "https://..." and "mailto:..." (scheme letters in
// any case) without blanks or control characters.
bool isDesktopAddress(std::string_view address);

// Hands an allowed address to the desktop (xdg-open, the address as its one
// argument, never a shell); refuses any other with a warning line. True when
// it was handed over.
bool openExternalAddress(const std::string& address);

}  // namespace quillora
