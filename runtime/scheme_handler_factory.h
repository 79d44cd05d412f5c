// Makes the resource handler of each request to one scheme and host.
//
// Registered on the UI thread (SchemeHandlerRegistry); Create is called by
// the runtime on its IO thread. Shared by the registry and the runtime.
#pragma once

#include <memory>
#include <string>

#include "runtime/request.h"
#include "runtime/resource_handler.h"

namespace quillora::runtime {

// The browser window and the frame a request comes from; the runtime that
// hosts pages defines them, and they are null for requests from elsewhere.
class Browser;
class Frame;

class SchemeHandlerFactory {
  public:
    virtual ~SchemeHandlerFactory() = default;

    // Null leaves the request to the runtime's default handling.
    virtual std::shared_ptr<ResourceHandler> Create(std::shared_ptr<Browser> browser,
                                                    std::shared_ptr<Frame> frame,
                                                    const std::string& schemeName,
                                                    std::shared_ptr<Request> request) = 0;
};

}  // namespace quillora::runtime
