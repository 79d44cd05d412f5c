#include "assistant/assistant_settings.h"

#include <gtest/gtest.h>

#include "assistant/assistant_tray.h"
#include "common/error_code.h"
#include "common/registry.h"
#include "tests/support/registry_sandbox.h"

namespace quillora::assistant {
namespace {

// Remembers the errors the settings report instead of showing balloons.
class RecordingTray : public AssistantTray {
  public:
    void notifyError(int code) override { errors.push_back(code); }
    std::vector<int> errors;
};

// The rotation switches itself off through deactivate: the registry says
// off, and so does the field, unless the write was refused, which the tray
// reports while rotation stays on.
TEST(AssistantSettingsTest, DeactivatingWritesOffOrReportsARefusedWrite) {
    const struct {
        const char* name;
        bool hiveBroken;
        bool activeAfter;
        std::vector<int> errors;
    } cases[] = {
        {"written", false, false, {}},
        {"refused", true, true, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RegistrySandbox registry;
        auto tray = std::make_shared<RecordingTray>();
        AssistantSettings settings(tray);
        ASSERT_TRUE(settings.toggleActivation());
        if (c.hiveBroken) {
            testing::RegistrySandbox::replaceText(registry.userHive(), "this is no hive\n");
        }
        settings.deactivate();
        EXPECT_EQ(settings.isActive(), c.activeAfter);
        EXPECT_EQ(tray->errors, c.errors);
        if (!c.hiveBroken) {
            std::uint32_t stored = 1;
            EXPECT_EQ(
                readRegistryDword(RegistryHive::CurrentUser, AssistantKey, "Activation", stored),
                ErrorCode::kSuccess);
            EXPECT_EQ(stored, 0u);
        }
    }
}

}  // namespace
}  // namespace quillora::assistant
