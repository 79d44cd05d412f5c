// The common ground of the eight settings endpoints: the back end they work
// on, and how a back-end result becomes a status.
//
// Built per request by the themes set-up, owned by the route table, called
// on the themes worker thread. Holds a reference to the back end, which the
// host handler owns and keeps alive longer than the endpoints.
#pragma once

#include "browser/local/route_handler.h"
#include "browser/settings/system_settings.h"

namespace quillora {

class SettingsEndpoint : public RouteHandler {
  public:
    explicit SettingsEndpoint(SystemSettings& settings) : settings_(settings) {}

  protected:
    static constexpr int kNotServed = 501;

    // 200 for success, else the status of the code; no body either way.
    static int statusOf(ErrorCode code) {
        return code == ErrorCode::kSuccess ? 200 : responseStatusFor(code);
    }

    SystemSettings& settings_;
};

}  // namespace quillora
