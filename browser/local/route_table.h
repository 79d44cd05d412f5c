// The endpoints of the themes host by path pattern, tried in the byte order
// of the pattern texts.
//
// Built in the ThemesHostHandler's constructor and never changed afterwards;
// used on the themes worker thread only. Owns its endpoints.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "browser/local/route_handler.h"
#include "platform/thread_checker.h"

namespace quillora {

// The standard library's matcher recurses once per character and overflows a
// thread's stack on paths of some ten thousand characters; no route is that
// long, so longer paths match nothing.
inline constexpr std::size_t kMaxRoutedPathLength = 2048;

class RouteTable {
  public:
    // Bound to the worker thread by the first match.
    RouteTable() { workerThread_.detach(); }

    // Files the endpoint under its pattern. A pattern that is present keeps
    // its first endpoint; the new one is discarded and false answered.
    bool add(std::unique_ptr<RouteHandler> route);

    // The first endpoint, in pattern order, whose pattern matches the whole
    // path; null when none does, and for paths over kMaxRoutedPathLength. Patterns are compiled
    // anew on every call: nothing is kept between requests.
    RouteHandler* match(const std::string& path) const;

    std::size_t size() const { return routes_.size(); }

  private:
    std::map<std::string, std::unique_ptr<RouteHandler>> routes_;
    platform::ThreadChecker workerThread_;
};

}  // namespace quillora
