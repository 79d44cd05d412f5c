// The host handler of "themes": the settings interface, served through a
// route table of endpoints over one settings back end.
//
// Made by the themes factory for every request on the runtime's IO thread and
// used once on the themes worker thread; owned by the request's resource
// handler. The back end and the endpoints come from the settings subsystem
// through a ThemesSetup, which is called in the constructor for every
// handler: nothing is kept from one request to the next.
#pragma once

#include <functional>
#include <memory>

#include "browser/local/host_handler.h"
#include "browser/local/route_table.h"

namespace quillora {

// Builds the back end, registers the endpoints over it in `table`, and hands
// the back end over: the handler owns it and keeps it alive until after the
// endpoints are gone.
using ThemesSetup = std::function<std::shared_ptr<void>(RouteTable& table)>;

class ThemesHostHandler : public HostHandler {
  public:
    explicit ThemesHostHandler(const ThemesSetup& setup);

    // HostHandler methods:
    int handle(const LocalRequest& request, LocalResponse& response) override;

  private:
    std::shared_ptr<void> backEnd_;  // declared first: outlives the endpoints
    RouteTable table_;
};

}  // namespace quillora
