/*
 * Keeps one factory per lower-cased (scheme, host) pair in a map guarded by lock_. Registration
 * and lookup both lower-case their strings, so callers may use any ASCII case. FactoryFor tries
 * the exact host first and then the scheme-wide entry stored under an empty host. It returns a
 * shared_ptr copy, so the factory stays alive after the lock is released.
 */
#include "runtime/scheme_handler_registry.h"

#include <algorithm>

namespace quillora::runtime {
namespace {

// Only 'A' to 'Z' change, so "HTTPS" becomes "https" while bytes of 0x80 and above pass through
// unchanged.
std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

}  // namespace

bool SchemeHandlerRegistry::RegisterSchemeHandlerFactory(
    const std::string& schemeName, const std::string& domainName,
    std::shared_ptr<SchemeHandlerFactory> factory) {
    if (schemeName.empty()) return false;
    // The key is built before the lock is taken, so the copying is done outside the critical
    // section.
    auto key = std::make_pair(lowerAscii(schemeName), lowerAscii(domainName));
    platform::MutexLock guard(lock_);
    if (factory) {
        factories_[std::move(key)] = std::move(factory);
    } else {
        // A null factory erases the pair; when the pair is absent, nothing changes and the call
        // still reports true.
        factories_.erase(key);
    }
    return true;
}

void SchemeHandlerRegistry::ClearSchemeHandlerFactories() {
    platform::MutexLock guard(lock_);
    factories_.clear();
}

std::vector<std::pair<std::string, std::string>> SchemeHandlerRegistry::Registered() const {
    std::vector<std::pair<std::string, std::string>> entries;
    platform::MutexLock guard(lock_);
    // The map orders its keys, so entries come out sorted by scheme and then by host, with ""
    // first within each scheme.
    for (const auto& [key, factory] : factories_) entries.push_back(key);
    return entries;
}

std::shared_ptr<SchemeHandlerFactory> SchemeHandlerRegistry::FactoryFor(
    const std::string& schemeName, const std::string& host) const {
    const std::string scheme = lowerAscii(schemeName);
    platform::MutexLock guard(lock_);
    // For ("app", "Docs") this looks up ("app", "docs") and then ("app", ""), so a host's own
    // factory wins over the scheme-wide one.
    for (const auto& domain : {lowerAscii(host), std::string()}) {
        if (auto found = factories_.find({scheme, domain}); found != factories_.end()) {
            return found->second;
        }
    }
    return nullptr;
}

}  // namespace quillora::runtime
