/*
 * Converts page values to and from the tagged JSON of the page bridge, and numbers our functions
 * so the page can name them. encodeValue walks a value recursively and registers each function it
 * meets in the context's FunctionTable. decodeValue rebuilds values, resolving 'f' numbers through
 * that same table and turning 'pf' numbers into page-function values bound to the given context.
 * Both stop past kMaxValueDepth and fall back to undefined for anything they cannot read.
 */
#include "runtime/chromium/bridge_codec.h"

#include <cmath>

namespace quillora::runtime {

std::int64_t FunctionTable::add(const V8ValueRef& function) {
    // Keyed by the object's address: adding the same object again returns its first number, and
    // next_ only grows from 1, so no number is handed out twice.
    auto found = byValue_.find(function.get());
    if (found != byValue_.end()) return found->second;
    const std::int64_t id = next_++;
    byId_[id] = function;
    byValue_[function.get()] = id;
    return id;
}

V8ValueRef FunctionTable::find(std::int64_t id) const {
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

namespace {

// A string member of a value the page sent; empty when missing or of
// another type (json::value would throw for another type).
std::string textMember(const nlohmann::json& encoded, const char* key) {
    const auto found = encoded.find(key);
    return found != encoded.end() && found->is_string() ? found->get<std::string>() : std::string();
}

nlohmann::json encodeMembers(const V8ValueRef& value, FunctionTable& functions, int depth) {
    auto members = nlohmann::json::array();
    for (const auto& key : value->GetKeys()) {
        // Each member becomes a two-element array [key, encoded value] in GetKeys order, one level
        // deeper than its owner.
        members.push_back({key, encodeValue(value->GetValue(key), functions, depth + 1)});
    }
    return members;
}

}  // namespace

nlohmann::json encodeValue(const V8ValueRef& value, FunctionTable& functions, int depth) {
    using Kind = V8Value::Kind;
    // A null value, or anything past the depth limit, encodes as undefined; with a limit of 32, a
    // value at depth 33 becomes {"t":"u"}, which is where self-referencing objects end.
    if (!value || depth > kMaxValueDepth) return {{"t", "u"}};
    switch (value->kind()) {
        case Kind::Undefined:
            return {{"t", "u"}};
        case Kind::Null:
            return {{"t", "n"}};
        case Kind::Bool:
            return {{"t", "b"}, {"v", value->GetBoolValue()}};
        case Kind::Int:
            return {{"t", "i"}, {"v", value->GetIntValue()}};
        case Kind::Double: {
            const double number = value->GetDoubleValue();
            // JSON has no NaN or infinities, so a non-finite double goes as a name under "x"
            // instead of "v".
            if (std::isfinite(number)) return {{"t", "d"}, {"v", number}};
            return {{"t", "d"},
                    {"x", std::isnan(number) ? "NaN"
                          : number > 0       ? "Infinity"
                                             : "-Infinity"}};
        }
        case Kind::String:
            return {{"t", "s"}, {"v", value->GetStringValue()}};
        case Kind::Object:
            return {{"t", "o"}, {"p", encodeMembers(value, functions, depth)}};
        case Kind::Array: {
            auto elements = nlohmann::json::array();
            for (int i = 0; i < value->GetArrayLength(); ++i) {
                elements.push_back(encodeValue(value->GetValue(i), functions, depth + 1));
            }
            return {{"t", "a"}, {"e", elements}};
        }
        case Kind::Function:
            // The function gets its table number, so the page can call it back, and carries its
            // own members as an object would.
            return {{"t", "f"},
                    {"id", functions.add(value)},
                    {"n", value->GetFunctionName()},
                    {"p", encodeMembers(value, functions, depth)}};
        case Kind::PageFunction:
            return {{"t", "pf"}, {"id", value->pageFunctionId()}};
    }
    return {{"t", "u"}};
}

V8ValueRef decodeValue(const nlohmann::json& encoded, std::int64_t contextId,
                       const FunctionTable& functions, int depth) {
    // Anything that is not a JSON object, or lies too deep, decodes as undefined; so does a tag
    // whose "v" has the wrong type, such as {"t":"b","v":1}, which falls through to the last
    // return.
    if (!encoded.is_object() || depth > kMaxValueDepth) return V8Value::CreateUndefined();
    const std::string tag = textMember(encoded, "t");
    const auto value = encoded.find("v");
    const bool hasValue = value != encoded.end();
    if (tag == "n") return V8Value::CreateNull();
    if (tag == "b" && hasValue && value->is_boolean())
        return V8Value::CreateBool(value->get<bool>());
    if (tag == "i" && hasValue && value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        // Integers outside 32 bits become doubles: 3000000000 is read as the double 3e9.
        if (number >= INT32_MIN && number <= INT32_MAX)
            return V8Value::CreateInt(static_cast<std::int32_t>(number));
        return V8Value::CreateDouble(static_cast<double>(number));
    }
    if (tag == "d" && hasValue && value->is_number())
        return V8Value::CreateDouble(value->get<double>());
    if (tag == "d" && encoded.contains("x")) {
        const std::string special = textMember(encoded, "x");
        if (special == "Infinity") return V8Value::CreateDouble(INFINITY);
        if (special == "-Infinity") return V8Value::CreateDouble(-INFINITY);
        // Any "x" other than the two infinity names, a non-string included, decodes as NaN.
        return V8Value::CreateDouble(NAN);
    }
    if (tag == "s" && hasValue && value->is_string())
        return V8Value::CreateString(value->get<std::string>());
    if (tag == "a") {
        auto array = V8Value::CreateArray(0);
        const auto elements = encoded.find("e");
        if (elements != encoded.end() && elements->is_array()) {
            int index = 0;
            for (const auto& element : *elements) {
                // Elements are placed at consecutive indices from 0, in JSON order.
                array->SetValue(index++, decodeValue(element, contextId, functions, depth + 1));
            }
        }
        return array;
    }
    if (tag == "o") {
        auto object = V8Value::CreateObject();
        const auto members = encoded.find("p");
        if (members != encoded.end() && members->is_array()) {
            for (const auto& member : *members) {
                // Members that are not a [string, value] pair are skipped.
                if (!member.is_array() || member.size() != 2 || !member[0].is_string()) continue;
                object->SetValue(member[0].get<std::string>(),
                                 decodeValue(member[1], contextId, functions, depth + 1),
                                 V8_PROPERTY_ATTRIBUTE_NONE);
            }
        }
        return object;
    }
    const auto id = encoded.find("id");
    if (id != encoded.end() && id->is_number_integer()) {
        // A 'pf' number becomes a page-function value for `contextId` as it stands; an 'f' number
        // resolves only when the table holds it, and otherwise the value is undefined.
        if (tag == "pf") return V8Value::CreatePageFunction(contextId, id->get<std::int64_t>());
        if (tag == "f") {
            if (auto function = functions.find(id->get<std::int64_t>())) return function;
        }
    }
    return V8Value::CreateUndefined();
}

}  // namespace quillora::runtime
