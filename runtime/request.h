// A request as the browser runtime hands it to a scheme handler factory and a
// resource handler: the normalised absolute URL, the method, the headers in
// the browser's own order (a name may repeat) and the upload data.
//
// Filled by the runtime on its IO thread before any handler sees it, then
// only read there; shared between the runtime and the handler (shared_ptr).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/post_data.h"

namespace quillora::runtime {

// Header name and value pairs in the order the browser gives them.
using HeaderMap = std::vector<std::pair<std::string, std::string>>;

class Request {
  public:
    static std::shared_ptr<Request> Create() { return std::make_shared<Request>(); }

    const std::string& GetURL() const { return url_; }
    void SetURL(const std::string& url) { url_ = url; }
    const std::string& GetMethod() const { return method_; }
    void SetMethod(const std::string& method) { method_ = method; }
    void GetHeaderMap(HeaderMap& headers) const { headers = headers_; }
    void SetHeaderMap(const HeaderMap& headers) { headers_ = headers; }
    // Null when the request carries no upload data.
    std::shared_ptr<PostData> GetPostData() const { return postData_; }
    void SetPostData(std::shared_ptr<PostData> postData) { postData_ = std::move(postData); }

  private:
    std::string url_;
    std::string method_ = "GET";
    HeaderMap headers_;
    std::shared_ptr<PostData> postData_;
};

}  // namespace quillora::runtime
