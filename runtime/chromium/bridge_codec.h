// How page values cross the page bridge as JSON. Every value is an object
// with a type tag "t": "u" undefined, "n" null, "b" boolean, "i" integer,
// "d" double, "s" string ("v" holds the value), "o" object and "f" function
// of ours ("p": [[name, value], ...] in member order; a function also has
// "id" and "n", its name), "a" array ("e": elements), "pf" function of the
// page ("id": its number in the page's table).
//
// Used on the RENDERER thread; a FunctionTable belongs to one page context.
#pragma once

#include "runtime/v8_value.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>

namespace quillora::runtime {

// The functions of ours that one page context can call, by number.
class FunctionTable {
  public:
    // The function's number, giving it one on first sight.
    std::int64_t add(const V8ValueRef& function);
    V8ValueRef find(std::int64_t id) const;  // null when unknown
    std::size_t size() const { return byId_.size(); }

  private:
    std::map<std::int64_t, V8ValueRef> byId_;
    std::map<const V8Value*, std::int64_t> byValue_;
    std::int64_t next_ = 1;
};

// Values nested deeper than this are sent as undefined (cycles end there).
inline constexpr int kMaxValueDepth = 32;

nlohmann::json encodeValue(const V8ValueRef& value, FunctionTable& functions, int depth = 0);
// A value that the page sent; anything unreadable becomes undefined.
V8ValueRef decodeValue(const nlohmann::json& encoded, std::int64_t contextId,
                       const FunctionTable& functions, int depth = 0);

}  // namespace quillora::runtime
