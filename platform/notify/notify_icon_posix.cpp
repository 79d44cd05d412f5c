#include "platform/notify/notify_icon.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "platform/notify/desktop_notifications.h"
#include "platform/notify/status_notifier_item.h"
#include "platform/notify/xembed_tray_icon.h"
#include "platform/thread_annotations.h"
#include "platform/utf_conversion.h"

namespace quillora::platform {
namespace {

// UTF-16 text up to its NUL (or the field's end) as UTF-8; the texts come
// from the programs' own tables, so an ill-formed one shows as U+FFFD.
template <std::size_t N>
std::string fieldText(const char16_t (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != u'\0') ++length;
    return strictUtf16ToUtf8(std::u16string_view(field, length)).value_or("\uFFFD");
}

// The icons of this process; owns its lock.
class IconSet {
  public:
    static IconSet& instance() {
        static IconSet icons;
        return icons;
    }

    // Adds (or, with `mustExist`, finds) the icon; false when that is wrong.
    bool track(const NotifyIconData& data, bool mustExist) {
        platform::MutexLock lock(mutex_);
        const bool exists = icons_.count({data.hWnd, data.uID}) > 0;
        if (exists != mustExist) return false;
        icons_.insert({data.hWnd, data.uID});
        return true;
    }

    bool forget(const NotifyIconData& data) {
        platform::MutexLock lock(mutex_);
        return icons_.erase({data.hWnd, data.uID}) > 0;
    }

  private:
    platform::Mutex mutex_;
    std::set<std::pair<WindowHandle, std::uint32_t>> icons_ GUARDED_BY(mutex_);
};

void report(const char* what, const NotifyIconData& data, const std::string& tip) {
    std::fprintf(stderr, "tray: icon %u %s%s%s\n", data.uID, what, tip.empty() ? "" : ": ",
                 tip.c_str());
    std::fflush(stderr);
}

void showBalloonIfAny(const NotifyIconData& data) {
    if ((data.uFlags & kNifInfo) == 0 || data.szInfo[0] == u'\0') return;
    notify::DesktopNotifications::instance().show(
        {data.hWnd, data.uID, data.uCallbackMessage, fieldText(data.szTip),
         fieldText(data.szInfoTitle), fieldText(data.szInfo),
         static_cast<std::int32_t>(data.uTimeoutOrVersion)});
}

// The icon goes to a panel when one follows the session bus's watcher,
// else into the display's system tray if it has one. Without either it
// stays a line of its own and waits for both, on the bus and on the
// display, as a panel started with the session may come after the
// program; whichever comes first has it (TrayClaim). A docked icon does not
// wait on the bus.
void showIcon(const NotifyIconData& data) {
    using Added = notify::StatusNotifierItem::Added;
    const notify::TrayIcon icon{data.hWnd, data.uID, data.uCallbackMessage, fieldText(data.szTip)};
    auto& item = notify::StatusNotifierItem::instance();
    const Added added = item.add(icon);
    if (added == Added::kRegistered) return;
    using Docked = notify::XembedTrayIcon::Added;
    if (notify::XembedTrayIcon::instance().add(icon) == Docked::kDocked &&
        added == Added::kWaiting) {
        item.remove();
    }
}

void updateIcon(const NotifyIconData& data) {
    auto& item = notify::StatusNotifierItem::instance();
    if ((data.uFlags & kNifTip) != 0 && item.serves(data.hWnd, data.uID)) {
        item.setTip(fieldText(data.szTip));
    }
}

void hideIcon(const NotifyIconData& data) {
    auto& item = notify::StatusNotifierItem::instance();
    if (item.serves(data.hWnd, data.uID)) item.remove();
    auto& docked = notify::XembedTrayIcon::instance();
    if (docked.serves(data.hWnd, data.uID)) docked.remove();
}

}  // namespace

bool shellNotifyIcon(std::uint32_t message, const NotifyIconData& data) {
    IconSet& icons = IconSet::instance();
    switch (message) {
        case kNimAdd:
            if (!icons.track(data, false)) return false;
            report("added", data, fieldText(data.szTip));
            showIcon(data);
            showBalloonIfAny(data);
            return true;
        case kNimModify:
            if (!icons.track(data, true)) return false;
            updateIcon(data);
            showBalloonIfAny(data);
            return true;
        case kNimDelete:
            if (!icons.forget(data)) return false;
            hideIcon(data);
            report("removed", data, {});
            return true;
        case kNimSetVersion:
            return icons.track(data, true);
        default:
            return false;
    }
}

}  // namespace quillora::platform
