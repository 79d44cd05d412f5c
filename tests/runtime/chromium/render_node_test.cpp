/*
 * Checks hasRenderNode against temporary folders filled with empty files named like DRI devices. A
 * folder counts as having a GPU only when it holds an entry named exactly like a render node. A
 * folder that does not exist gives false.
 */
#include "runtime/chromium/render_node.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace quillora::runtime {
namespace {

TEST(RenderNodeTest, OnlyARenderNodeCountsAsAGpu) {
    const struct {
        const char* name;
        std::vector<std::string> devices;
        bool gpu;
    } cases[] = {
        {"render node beside the card", {"card0", "renderD128"}, true},
        {"a card without render node", {"card0"}, false},
        {"empty folder", {}, false},
        {"a name that only contains it", {"by-path-renderD128"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder dri;
        // Writing an empty string creates an empty file. Only the names matter here, not the
        // contents.
        for (const auto& device : c.devices) std::ofstream(dri / device) << "";
        EXPECT_EQ(hasRenderNode(dri.path()), c.gpu);
    }
    testing::TempFolder none;
    // A missing folder is read as having no GPU rather than failing.
    EXPECT_FALSE(hasRenderNode(none / "missing"));
}

}  // namespace
}  // namespace quillora::runtime
