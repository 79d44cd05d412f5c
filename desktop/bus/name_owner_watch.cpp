/*
 * Subscribes to the bus daemon's NameOwnerChanged signal for one name and reports each change to
 * `changed` as owned or not. create adds the match and keeps its slot in match_, so the
 * subscription lasts exactly as long as the watch.
 */
#include "desktop/bus/name_owner_watch.h"

#include <cerrno>
#include <cstring>

namespace quillora::desktop {

NameOwnerWatch::NameOwnerWatch(std::string name, Changed changed)
    : name_(std::move(name)), changed_(std::move(changed)) {}

std::unique_ptr<NameOwnerWatch> NameOwnerWatch::create(sd_bus* bus, std::string name,
                                                       Changed changed, std::string& whyNot) {
    // Made first so the match can carry its pointer as handler data.
    std::unique_ptr<NameOwnerWatch> watch(new NameOwnerWatch(std::move(name), std::move(changed)));
    // arg0 keeps the bus from waking us for every other name's comings and
    // goings, which on a desktop session are many.
    const std::string rule =
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
        watch->name_ + "'";
    sd_bus_slot* slot = nullptr;
    // Returns only after the bus has answered, and the watch is handed back only if it accepted
    // the rule.
    const int added = sd_bus_add_match(bus, &slot, rule.c_str(),
                                       &NameOwnerWatch::onNameOwnerChanged, watch.get());
    if (added < 0) {
        whyNot = "the bus refused to report " + watch->name_ + "'s owner (" +
                 std::strerror(-added) + ")";
        return nullptr;
    }
    watch->match_.reset(slot);
    return watch;
}

int NameOwnerWatch::onNameOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* watch = static_cast<NameOwnerWatch*>(self);
    DCHECK_ON_THREAD(watch->thread_);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
    // The name is compared again here instead of relying on the rule's arg0 alone.
    if (name == nullptr || watch->name_ != name) return 0;
    // An empty new owner means the name was released: "" gives false, and ":1.42" gives true.
    watch->changed_(newOwner != nullptr && *newOwner != '\0');
    return 0;
}

}  // namespace quillora::desktop
