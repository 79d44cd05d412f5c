// Chromium's network error names ("net::ERR_CONNECTION_REFUSED") and the
// numbers the runtime reports for them (-102). Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillora::runtime {

struct NetError {
    int code;          // ERR_FAILED (-2) for a name we do not know
    std::string name;  // without "net::", e.g. "ERR_CONNECTION_REFUSED"
};

// From the text the DevTools protocol reports for a failed load.
NetError netErrorFromText(std::string_view errorText);

}  // namespace quillora::runtime
