// The answer a resource handler writes for the runtime: status, status text,
// MIME type and header map.
//
// Created by the runtime and filled by the resource handler in
// GetResponseHeaders on the IO thread; shared_ptr between the two.
#pragma once

#include <memory>
#include <string>

#include "runtime/request.h"

namespace quillora::runtime {

class Response {
  public:
    static std::shared_ptr<Response> Create() { return std::make_shared<Response>(); }

    int GetStatus() const { return status_; }
    void SetStatus(int status) { status_ = status; }
    const std::string& GetStatusText() const { return statusText_; }
    void SetStatusText(const std::string& text) { statusText_ = text; }
    const std::string& GetMimeType() const { return mimeType_; }
    void SetMimeType(const std::string& mimeType) { mimeType_ = mimeType; }
    void GetHeaderMap(HeaderMap& headers) const { headers = headers_; }
    void SetHeaderMap(const HeaderMap& headers) { headers_ = headers; }

  private:
    int status_ = 0;
    std::string statusText_;
    std::string mimeType_;
    HeaderMap headers_;
};

}  // namespace quillora::runtime
