// Page values as the render-side handlers see them: undefined, null, booleans,
// integers, doubles, strings, objects with named members, arrays, functions
// with a handler of ours, and functions of the page handed to us as
// arguments. A context's values are turned into real script values by the
// page bridge when a call returns; see docs/runtime.md.
//
// Used on the RENDERER thread only; shared through std::shared_ptr.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillora::runtime {

class V8Value;
class V8Handler;
using V8ValueRef = std::shared_ptr<V8Value>;
using V8ValueList = std::vector<V8ValueRef>;

enum V8PropertyAttribute { V8_PROPERTY_ATTRIBUTE_NONE = 0, V8_PROPERTY_ATTRIBUTE_READONLY = 1 };

// Runs a function of ours called by the page. Return true when handled: then
// a non-empty `exception` is thrown into the page as an Error with that text,
// else `retval` (undefined when null) is the result. Return false and the
// page receives undefined.
class V8Handler {
  public:
    virtual ~V8Handler() = default;
    virtual bool Execute(const std::string& name, V8ValueRef object, const V8ValueList& arguments,
                         V8ValueRef& retval, std::string& exception) = 0;
};

class V8Value : public std::enable_shared_from_this<V8Value> {
  public:
    enum class Kind {
        Undefined,
        Null,
        Bool,
        Int,
        Double,
        String,
        Object,
        Array,
        Function,
        PageFunction
    };

    static V8ValueRef CreateUndefined();
    static V8ValueRef CreateNull();
    static V8ValueRef CreateBool(bool value);
    static V8ValueRef CreateInt(std::int32_t value);
    static V8ValueRef CreateDouble(double value);
    static V8ValueRef CreateString(const std::string& value);
    static V8ValueRef CreateObject();
    static V8ValueRef CreateArray(int length);
    static V8ValueRef CreateFunction(const std::string& name, std::shared_ptr<V8Handler> handler);
    // A function that lives in the page of context `contextId` (see
    // ExecuteFunction).
    static V8ValueRef CreatePageFunction(std::int64_t contextId, std::int64_t functionId);

    Kind kind() const { return kind_; }
    bool IsUndefined() const { return kind_ == Kind::Undefined; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsInt() const { return kind_ == Kind::Int; }
    bool IsDouble() const { return kind_ == Kind::Double || kind_ == Kind::Int; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsObject() const;  // objects, arrays and functions, as in script
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsFunction() const { return kind_ == Kind::Function || kind_ == Kind::PageFunction; }

    // Each accessor gives its type's empty value for a value of another type.
    bool GetBoolValue() const { return kind_ == Kind::Bool && bool_; }
    std::int32_t GetIntValue() const;
    double GetDoubleValue() const;
    std::string GetStringValue() const { return kind_ == Kind::String ? string_ : std::string(); }

    // Members of objects (and functions); false for other kinds.
    bool SetValue(const std::string& key, V8ValueRef value, V8PropertyAttribute attribute);
    V8ValueRef GetValue(const std::string& key) const;  // null when absent
    bool HasValue(const std::string& key) const { return members_.count(key) != 0; }
    bool DeleteValue(const std::string& key) { return members_.erase(key) != 0; }
    // Member names in the order they were first set.
    std::vector<std::string> GetKeys() const { return order_; }

    // Elements of arrays.
    bool SetValue(int index, V8ValueRef value);
    V8ValueRef GetValue(int index) const;
    int GetArrayLength() const { return static_cast<int>(elements_.size()); }

    std::string GetFunctionName() const { return string_; }
    std::shared_ptr<V8Handler> GetFunctionHandler() const { return handler_; }
    std::int64_t pageContextId() const { return pageContext_; }
    std::int64_t pageFunctionId() const { return pageFunction_; }

    // Calls a page function with `arguments`. The call happens in the page
    // after the current script call returned, and its result is not
    // returned: always undefined here. False when this is not a page function
    // or its page is gone.
    bool ExecuteFunction(V8ValueRef object, const V8ValueList& arguments);

    bool IsSame(const V8ValueRef& other) const { return other.get() == this; }

    // Who carries ExecuteFunction to the page: set by the page bridge.
    using PageFunctionInvoker = bool (*)(std::int64_t contextId, std::int64_t functionId,
                                         const V8ValueList& arguments);
    static void SetPageFunctionInvoker(PageFunctionInvoker invoker);

  private:
    explicit V8Value(Kind kind) : kind_(kind) {}

    Kind kind_;
    bool bool_ = false;
    std::int32_t int_ = 0;
    double double_ = 0;
    std::string string_;  // the string, or the function's name
    std::map<std::string, V8ValueRef> members_;
    std::map<std::string, V8PropertyAttribute> attributes_;
    std::vector<std::string> order_;
    std::vector<V8ValueRef> elements_;
    std::shared_ptr<V8Handler> handler_;
    std::int64_t pageContext_ = 0;
    std::int64_t pageFunction_ = 0;
};

}  // namespace quillora::runtime
