/*
 * Stores the argument list as a vector of variants: setters grow the vector to reach any index,
 * and getters never fail, giving their type's empty value for a missing index or another type.
 */
#include "runtime/process_message.h"

namespace quillora::runtime {

ProcessMessageRef ProcessMessage::Create(const std::string& name) {
    return std::make_shared<ProcessMessage>(name);
}

bool ListValue::SetSize(std::size_t size) {
    values_.resize(size);
    return true;
}

ListValue::Type ListValue::GetType(std::size_t index) const {
    if (index >= values_.size()) return Type::Null;
    // The variant's alternative index serves as the Type because both list null, bool, int, double
    // and string in that order.
    return static_cast<Type>(values_[index].index());
}

bool ListValue::set(std::size_t index, Value value) {
    // Setting index 5 on a two-element list grows it to six, leaving slots 2 to 4 as monostate,
    // which reads as Null.
    if (index >= values_.size()) values_.resize(index + 1);
    values_[index] = std::move(value);
    return true;
}

bool ListValue::GetBool(std::size_t index) const {
    if (index >= values_.size()) return false;
    auto value = std::get_if<bool>(&values_[index]);
    return value != nullptr && *value;
}

int ListValue::GetInt(std::size_t index) const {
    if (index >= values_.size()) return 0;
    auto value = std::get_if<int>(&values_[index]);
    return value != nullptr ? *value : 0;
}

double ListValue::GetDouble(std::size_t index) const {
    if (index >= values_.size()) return 0;
    if (auto value = std::get_if<double>(&values_[index])) return *value;
    // An int slot also reads as a double, so SetInt(0, 3) then GetDouble(0) gives 3.0.
    if (auto value = std::get_if<int>(&values_[index])) return *value;
    return 0;
}

std::string ListValue::GetString(std::size_t index) const {
    if (index >= values_.size()) return {};
    auto value = std::get_if<std::string>(&values_[index]);
    return value != nullptr ? *value : std::string();
}

}  // namespace quillora::runtime
