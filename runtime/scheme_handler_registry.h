// The scheme handler factories by scheme and host name.
//
// Factories are registered on the UI thread and looked up for every request
// on the IO thread, so the registry owns a lock; lookups hand out the factory
// (shared_ptr), never a reference into the table. Owned by the runtime (one
// per process) or by a test.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/thread_annotations.h"
#include "runtime/scheme_handler_factory.h"

namespace quillora::runtime {

class SchemeHandlerRegistry {
  public:
    // Scheme and host compare without regard to ASCII letter case. An empty
    // host serves every host of the scheme that has no factory of its own. A
    // null factory removes the entry. False for an empty scheme.
    bool RegisterSchemeHandlerFactory(const std::string& schemeName, const std::string& domainName,
                                      std::shared_ptr<SchemeHandlerFactory> factory);
    void ClearSchemeHandlerFactories();

    // Every (scheme, host) with a factory, in lower case; host "" for a
    // factory of the whole scheme.
    std::vector<std::pair<std::string, std::string>> Registered() const;

    // The factory for a request to scheme://host/...; null when none.
    std::shared_ptr<SchemeHandlerFactory> FactoryFor(const std::string& schemeName,
                                                     const std::string& host) const;

  private:
    mutable platform::Mutex lock_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<SchemeHandlerFactory>> factories_
        GUARDED_BY(lock_);
};

}  // namespace quillora::runtime
