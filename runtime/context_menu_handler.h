// The context menu and drag-and-drop of a page. Called on the UI thread;
// owned by the client.
#pragma once

#include "runtime/browser.h"

#include <string>
#include <vector>

namespace quillora::runtime {

// Where the menu was asked for.
struct ContextMenuParams {
    int x = 0;
    int y = 0;
    std::string linkUrl;
};

// The menu's entries. The page shows its own menu only when the model is
// not empty after OnBeforeContextMenu; see docs/runtime.md.
class MenuModel {
  public:
    MenuModel() : labels_{"Back", "Forward", "Reload", "Save as...", "Print...", "Inspect"} {}
    bool Clear() {
        labels_.clear();
        return true;
    }
    std::size_t GetCount() const { return labels_.size(); }
    bool AddItem(const std::string& label) {
        labels_.push_back(label);
        return true;
    }

  private:
    std::vector<std::string> labels_;
};

class ContextMenuHandler {
  public:
    virtual ~ContextMenuHandler() = default;
    virtual void OnBeforeContextMenu(BrowserRef browser, FrameRef frame,
                                     const ContextMenuParams& params, MenuModel& model) {
        (void)browser, (void)frame, (void)params, (void)model;
    }
};

// What is being dragged onto the page.
struct DragData {
    bool isFile = false;
    bool isLink = false;
};

enum DragOperationsMask {
    DRAG_OPERATION_NONE = 0,
    DRAG_OPERATION_COPY = 1,
    DRAG_OPERATION_MOVE = 16
};

class DragHandler {
  public:
    virtual ~DragHandler() = default;
    // True refuses the drag: nothing can be dropped.
    virtual bool OnDragEnter(BrowserRef browser, const DragData& dragData,
                             DragOperationsMask mask) {
        (void)browser, (void)dragData, (void)mask;
        return false;
    }
};

}  // namespace quillora::runtime
