// One endpoint of the themes host: a path pattern, the methods its pre-flight
// answer announces, and its own work.
//
// Built by the ThemesHostHandler's set-up for every request and owned by its
// RouteTable; called on the themes worker thread. An endpoint holds a
// reference to the back end the host handler owns, and nothing else.
#pragma once

#include <string>

#include "browser/local/local_request.h"
#include "browser/local/local_response.h"

namespace quillora {

class RouteHandler {
  public:
    virtual ~RouteHandler() = default;

    // Answers a pre-flight ("OPTIONS") itself with methods(); otherwise the
    // endpoint's handle.
    int handleRequest(const LocalRequest& request, LocalResponse& response);

    // An ECMAScript regular expression that has to match the whole path.
    virtual std::string pattern() const = 0;
    // Comma-separated, for the pre-flight answer only: requests are not
    // filtered by it; handle answers 501 to a method it does not serve.
    virtual std::string methods() const = 0;
    virtual int handle(const LocalRequest& request, LocalResponse& response) = 0;
};

}  // namespace quillora
