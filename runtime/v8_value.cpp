/*
 * Each factory sets the kind and fills only the fields that kind reads; integers also keep their
 * double, so the number accessors treat both numeric kinds alike. Objects hold members in a map,
 * with first-set order and attributes beside them; arrays hold elements. Page functions are two
 * ids, carried to the page by one invoker shared by every value.
 */
#include "runtime/v8_value.h"

#include <cmath>
#include <limits>

namespace quillora::runtime {
namespace {

V8Value::PageFunctionInvoker pageFunctionInvoker = nullptr;

}  // namespace

V8ValueRef V8Value::CreateUndefined() { return V8ValueRef(new V8Value(Kind::Undefined)); }
V8ValueRef V8Value::CreateNull() { return V8ValueRef(new V8Value(Kind::Null)); }

V8ValueRef V8Value::CreateBool(bool value) {
    V8ValueRef result(new V8Value(Kind::Bool));
    result->bool_ = value;
    return result;
}

V8ValueRef V8Value::CreateInt(std::int32_t value) {
    V8ValueRef result(new V8Value(Kind::Int));
    result->int_ = value;
    // Stored as a double too, so GetDoubleValue on CreateInt(7) gives 7.0.
    result->double_ = value;
    return result;
}

V8ValueRef V8Value::CreateDouble(double value) {
    V8ValueRef result(new V8Value(Kind::Double));
    result->double_ = value;
    return result;
}

V8ValueRef V8Value::CreateString(const std::string& value) {
    V8ValueRef result(new V8Value(Kind::String));
    result->string_ = value;
    return result;
}

V8ValueRef V8Value::CreateObject() { return V8ValueRef(new V8Value(Kind::Object)); }

V8ValueRef V8Value::CreateArray(int length) {
    V8ValueRef result(new V8Value(Kind::Array));
    // A negative length gives an empty array; each element is its own undefined value.
    result->elements_.resize(static_cast<std::size_t>(std::max(length, 0)));
    for (auto& element : result->elements_) element = CreateUndefined();
    return result;
}

V8ValueRef V8Value::CreateFunction(const std::string& name, std::shared_ptr<V8Handler> handler) {
    V8ValueRef result(new V8Value(Kind::Function));
    result->string_ = name;
    result->handler_ = std::move(handler);
    return result;
}

V8ValueRef V8Value::CreatePageFunction(std::int64_t contextId, std::int64_t functionId) {
    V8ValueRef result(new V8Value(Kind::PageFunction));
    result->pageContext_ = contextId;
    result->pageFunction_ = functionId;
    return result;
}

bool V8Value::IsObject() const {
    return kind_ == Kind::Object || kind_ == Kind::Array || IsFunction();
}

std::int32_t V8Value::GetIntValue() const {
    if (kind_ == Kind::Int) return int_;
    // Non-numbers, NaN and infinities give 0.
    if (kind_ != Kind::Double || !std::isfinite(double_)) return 0;
    // Script's ToInt32: truncate, then wrap modulo 2^32.
    const double wrapped = std::fmod(std::trunc(double_), 4294967296.0);
    // -1.5 truncates to -1, wraps to 4294967295 and reads as -1; 4294967297.0 gives 1;
    // 2147483648.0 gives -2147483648.
    const double positive = wrapped < 0 ? wrapped + 4294967296.0 : wrapped;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(positive));
}

double V8Value::GetDoubleValue() const {
    return kind_ == Kind::Int || kind_ == Kind::Double ? double_ : 0.0;
}

bool V8Value::SetValue(const std::string& key, V8ValueRef value, V8PropertyAttribute attribute) {
    // Functions take members too; arrays and other kinds refuse them, as does a null value.
    if (kind_ != Kind::Object && !IsFunction()) return false;
    if (!value) return false;
    auto found = attributes_.find(key);
    // A key once set read-only refuses every later write, whatever attribute the new write asks
    // for.
    if (found != attributes_.end() && (found->second & V8_PROPERTY_ATTRIBUTE_READONLY))
        return false;
    // A key set again keeps its first place in GetKeys.
    if (members_.count(key) == 0) order_.push_back(key);
    members_[key] = std::move(value);
    attributes_[key] = attribute;
    return true;
}

V8ValueRef V8Value::GetValue(const std::string& key) const {
    auto found = members_.find(key);
    return found == members_.end() ? nullptr : found->second;
}

bool V8Value::SetValue(int index, V8ValueRef value) {
    if (kind_ != Kind::Array || index < 0 || !value) return false;
    const auto at = static_cast<std::size_t>(index);
    while (elements_.size() <= at) elements_.push_back(CreateUndefined());
    elements_[at] = std::move(value);
    return true;
}

V8ValueRef V8Value::GetValue(int index) const {
    if (kind_ != Kind::Array || index < 0 || static_cast<std::size_t>(index) >= elements_.size())
        return nullptr;
    return elements_[static_cast<std::size_t>(index)];
}

bool V8Value::ExecuteFunction(V8ValueRef, const V8ValueList& arguments) {
    // The object argument is unused; false when no invoker is set, else whatever the invoker
    // reports.
    if (kind_ != Kind::PageFunction || pageFunctionInvoker == nullptr) return false;
    return pageFunctionInvoker(pageContext_, pageFunction_, arguments);
}

void V8Value::SetPageFunctionInvoker(PageFunctionInvoker invoker) { pageFunctionInvoker = invoker; }

}  // namespace quillora::runtime
