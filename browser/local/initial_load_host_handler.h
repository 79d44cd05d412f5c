// The host handler of "initialload": a tiny page that sends a new window on
// to the start page of the screen the query names (?screen=N).
//
// Made per request on the runtime's IO thread, used once on the initialload
// worker thread; owned by the request's resource handler. It keeps only the
// function that builds a screen's start address.
#pragma once

#include <functional>
#include <string>

#include "browser/local/host_handler.h"

namespace quillora {

// The start page address of a window by its screen index (buildStartUrl);
// empty when it cannot be built.
using StartAddress = std::function<std::string(int screenIndex)>;

class InitialLoadHostHandler : public HostHandler {
  public:
    explicit InitialLoadHostHandler(StartAddress startAddress);

    // HostHandler methods:
    int handle(const LocalRequest& request, LocalResponse& response) override;

  private:
    StartAddress startAddress_;
};

}  // namespace quillora
