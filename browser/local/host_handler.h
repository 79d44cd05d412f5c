// The handler of one local host: answers one request with an HTTP status and
// a filled response.
//
// The host's factory makes a new one per request on the runtime's IO thread;
// the request's resource handler owns it, and it is called once, on the
// host's worker thread. Implementations keep no state between requests.
#pragma once

#include "browser/local/local_request.h"
#include "browser/local/local_response.h"

namespace quillora {

class HostHandler {
  public:
    virtual ~HostHandler() = default;

    // `response` arrives with every field empty; whatever is left in it is
    // sent with the returned status.
    virtual int handle(const LocalRequest& request, LocalResponse& response) = 0;
};

}  // namespace quillora
