// The interface through which the runtime has one request answered by the
// program: the request goes in, status, headers and body come out.
//
// The runtime creates one per request through a scheme handler factory and
// calls every method on its IO thread; it holds the handler by shared_ptr,
// and so may whatever the handler hands its work to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/callback.h"
#include "runtime/request.h"
#include "runtime/response.h"

namespace quillora::runtime {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    bool secure = false;
    bool httpOnly = false;
};

class ResourceHandler {
  public:
    virtual ~ResourceHandler() = default;

    // Starts the request. True: the handler calls callback->Continue() when
    // the headers are ready. False: the request is refused and cancelled.
    virtual bool ProcessRequest(std::shared_ptr<Request> request,
                                std::shared_ptr<Callback> callback) = 0;

    // Fills the response; responseLength gets the body size (-1 when unknown);
    // a non-empty redirectUrl sends the browser there instead.
    virtual void GetResponseHeaders(std::shared_ptr<Response> response,
                                    std::int64_t& responseLength, std::string& redirectUrl) = 0;

    // Copies up to bytesToRead bytes of the body. True with bytesRead > 0:
    // data delivered. True with bytesRead == 0: more comes later, through
    // callback->Continue(). False: the body is complete.
    virtual bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                              std::shared_ptr<Callback> callback) = 0;

    virtual bool CanGetCookie(const Cookie& /*cookie*/) { return true; }
    virtual bool CanSetCookie(const Cookie& /*cookie*/) { return true; }

    // The browser no longer wants the answer (the page went away).
    virtual void Cancel() = 0;
};

}  // namespace quillora::runtime
