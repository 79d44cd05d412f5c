// Whether a well-known name on a bus has an owner, followed as the bus
// daemon announces it (NameOwnerChanged for that one name): how the service
// learns that a desktop's own service came up after it, or went away.
//
// Made, used and destroyed on the service's main thread, which processes
// the connection (processBus); `changed` runs there, from within that
// processing, so it should post its work rather than call the bus again.
// The connection must outlive the watch.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop/bus/bus_connection.h"
#include "platform/thread_checker.h"

namespace quillora::desktop {

class NameOwnerWatch {
  public:
    using Changed = std::function<void(bool owned)>;

    // Follows `name` on `bus` from now on; null with the reason in `whyNot`
    // when the bus refuses the match. Waits for the bus's answer.
    static std::unique_ptr<NameOwnerWatch> create(sd_bus* bus, std::string name, Changed changed,
                                                  std::string& whyNot);
    NameOwnerWatch(const NameOwnerWatch&) = delete;
    NameOwnerWatch& operator=(const NameOwnerWatch&) = delete;

    const std::string& name() const { return name_; }

  private:
    NameOwnerWatch(std::string name, Changed changed);
    static int onNameOwnerChanged(sd_bus_message* message, void* self, sd_bus_error* error);

    platform::ThreadChecker thread_;
    const std::string name_;
    const Changed changed_;
    BusSlot match_;
};

}  // namespace quillora::desktop
