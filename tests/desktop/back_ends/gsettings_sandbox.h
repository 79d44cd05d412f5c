// The GSettings of this test program: GLib's keyfile back end in a config
// folder of its own, and a schema folder with exactly the schemas the tests
// mean (GNOME's and MATE's, and two made-up ones a back end must refuse or
// partly refuse), whatever desktops the machine has installed. GLib reads
// all of it once per process, so a test environment sets it up before the
// first test; the real `gsettings` tool, run by the tests, inherits it.
//
// Used on the test's main thread only.
#pragma once

#include <optional>
#include <string>

#include "desktop/back_ends/gsettings_back_end.h"

namespace quillora::testing {

// A schema with a picture but no colour key.
inline constexpr desktop::GSettingsLayout kIncompleteBackground{
    "org.quillora.test.incomplete-background", "picture-uri", true, nullptr};
// A schema whose picture-options have no "spanned", as older desktops'.
inline constexpr desktop::GSettingsLayout kOlderBackground{"org.quillora.test.older-background",
                                                           "picture-uri", true, nullptr};

// What `gsettings get SCHEMA KEY` prints, read back as the string it
// stands for; nullopt when the tool fails or prints something else.
std::optional<std::string> gsettingsString(const std::string& schema, const std::string& key);

}  // namespace quillora::testing
