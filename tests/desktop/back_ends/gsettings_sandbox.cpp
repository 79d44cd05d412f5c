/*
 * Gives the whole test program a private GSettings. A gtest global environment writes the schema
 * XML into a temporary folder and compiles it with glib-compile-schemas. It then sets environment
 * variables so that GLib and the gsettings tool use only those schemas and the keyfile back end.
 * The environment is registered during static initialisation, so its SetUp runs before the first
 * test can touch GLib. gsettingsString reads a value by running the real gsettings tool, which
 * inherits the variables, and parses what it prints.
 */
#include "tests/desktop/back_ends/gsettings_sandbox.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::testing {
namespace {

// GNOME's and MATE's background schemas as far as the back end uses them,
// and the two made-up ones of the header. Cinnamon's is left out on purpose:
// the tests of a missing schema use it.
constexpr const char* kSchemas = R"(<schemalist>
  <enum id="org.quillora.test.picture-options">
    <value nick="none" value="0"/>
    <value nick="wallpaper" value="1"/>
    <value nick="centered" value="2"/>
    <value nick="scaled" value="3"/>
    <value nick="stretched" value="4"/>
    <value nick="zoom" value="5"/>
    <value nick="spanned" value="6"/>
  </enum>
  <enum id="org.quillora.test.older-picture-options">
    <value nick="none" value="0"/>
    <value nick="wallpaper" value="1"/>
    <value nick="centered" value="2"/>
    <value nick="scaled" value="3"/>
    <value nick="stretched" value="4"/>
    <value nick="zoom" value="5"/>
  </enum>
  <enum id="org.quillora.test.shading">
    <value nick="horizontal" value="0"/>
    <value nick="vertical" value="1"/>
    <value nick="solid" value="2"/>
  </enum>
  <schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">
    <key name="picture-options" enum="org.quillora.test.picture-options">
      <default>'zoom'</default>
    </key>
    <key name="picture-uri" type="s">
      <default>'file:///usr/share/backgrounds/gnome/adwaita-l.webp'</default>
    </key>
    <key name="picture-uri-dark" type="s">
      <default>'file:///usr/share/backgrounds/gnome/adwaita-d.webp'</default>
    </key>
    <key name="primary-color" type="s"><default>'#023c88'</default></key>
    <key name="secondary-color" type="s"><default>'#5789ca'</default></key>
    <key name="color-shading-type" enum="org.quillora.test.shading">
      <default>'solid'</default>
    </key>
  </schema>
  <schema id="org.mate.background" path="/org/mate/desktop/background/">
    <key name="picture-filename" type="s"><default>''</default></key>
    <key name="picture-options" enum="org.quillora.test.picture-options">
      <default>'zoom'</default>
    </key>
    <key name="primary-color" type="s"><default>'#58589191bcbc'</default></key>
    <key name="color-shading-type" enum="org.quillora.test.shading">
      <default>'vertical'</default>
    </key>
  </schema>
  <schema id="org.quillora.test.incomplete-background" path="/org/quillora/test/incomplete/">
    <key name="picture-uri" type="s"><default>''</default></key>
    <key name="picture-options" enum="org.quillora.test.picture-options">
      <default>'zoom'</default>
    </key>
  </schema>
  <schema id="org.quillora.test.older-background" path="/org/quillora/test/older/">
    <key name="picture-uri" type="s"><default>'file:///usr/share/old.png'</default></key>
    <key name="picture-options" enum="org.quillora.test.older-picture-options">
      <default>'zoom'</default>
    </key>
    <key name="primary-color" type="s"><default>'#000000'</default></key>
  </schema>
</schemalist>
)";

// After AddGlobalTestEnvironment, gtest owns this object and calls SetUp before the first test and
// TearDown after the last.
class GSettingsSandbox final : public ::testing::Environment {
  public:
    void SetUp() override {
        // The folder is made here rather than in a constructor, so it exists only between the
        // environment's SetUp and TearDown.
        folder_ = std::make_unique<TempFolder>();
        const std::string schemas = *folder_ / "schemas";
        std::filesystem::create_directories(schemas);
        // glib-compile-schemas picks up files ending in .gschema.xml and writes the compiled file
        // into this same folder.
        writeFile(schemas + "/quillora-test.gschema.xml", kSchemas);
        const ChildResult compiled = runChild("/usr/bin/glib-compile-schemas", {schemas});
        if (compiled.exitCode != 0) {
            // A failed environment only skips the tests, which would pass.
            std::fprintf(stderr, "glib-compile-schemas failed: %s\n", compiled.err.c_str());
            // Ends the process with a failure status before any test runs.
            std::exit(EXIT_FAILURE);
        }
        // With the keyfile back end, written values go to a key file under XDG_CONFIG_HOME, which
        // is set below inside the temporary folder.
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        // This folder is searched for schemas, which is how the test schemas, including the two
        // made-up ones, are found.
        setenv("GSETTINGS_SCHEMA_DIR", schemas.c_str(), 1);
        // GLib also reads the schemas of every data folder; empty ones keep
        // the desktops this machine has installed out of the tests.
        const std::string data = *folder_ / "data";
        std::filesystem::create_directories(data);
        // Both data variables point at the same empty folder, so no installed schema is found
        // there.
        setenv("XDG_DATA_DIRS", data.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        // Nor the GIO modules a desktop brings (its virtual file system):
        // the keyfile back end and local files are GIO's own.
        setenv("GIO_MODULE_DIR", data.c_str(), 1);
        // Only GIO's local file handling is used.
        setenv("GIO_USE_VFS", "local", 1);
        // The config folder starts empty for each run, so every key reads its schema default until
        // a test writes it; for example, MATE's primary-color starts as '#58589191bcbc'.
        setenv("XDG_CONFIG_HOME", (*folder_ / "config").c_str(), 1);
    }
    // Deletes the temporary folder with its schemas and key file after the last test.
    void TearDown() override { folder_.reset(); }

  private:
    std::unique_ptr<TempFolder> folder_;
};

// The variable is never read. Its initialiser's side effect, registering the environment before
// main, is the point.
[[maybe_unused]] ::testing::Environment* const kSandbox =
    ::testing::AddGlobalTestEnvironment(new GSettingsSandbox);

}  // namespace

// gsettings prints a value as GVariant text, for example 'zoom' with its quotes, and parsing it as
// a string type removes the quoting and escapes. An unknown schema or key gives a nonzero exit,
// and output that is not a string fails to parse; both give nullopt.
std::optional<std::string> gsettingsString(const std::string& schema, const std::string& key) {
    const ChildResult got = runChild("/usr/bin/gsettings", {"get", schema, key});
    if (got.exitCode != 0) return std::nullopt;
    GVariant* value =
        g_variant_parse(G_VARIANT_TYPE_STRING, got.out.c_str(), nullptr, nullptr, nullptr);
    if (value == nullptr) return std::nullopt;
    // The text is copied into the std::string before the variant is released, because
    // g_variant_get_string returns memory the variant owns.
    std::string text = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return text;
}

}  // namespace quillora::testing
