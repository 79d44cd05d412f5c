// A named message with a list of arguments, sent between the browser side
// and the render side (SendProcessMessage of a browser). A sent message is
// copied, so the sender may reuse its object.
//
// A value type; not shared between threads while it is being changed.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quillora::runtime {

enum ProcessId { PID_BROWSER, PID_RENDERER };

class ListValue {
  public:
    using Value = std::variant<std::monostate, bool, int, double, std::string>;
    enum class Type { Null, Bool, Int, Double, String };

    std::size_t GetSize() const { return values_.size(); }
    bool SetSize(std::size_t size);
    Type GetType(std::size_t index) const;

    bool SetNull(std::size_t index) { return set(index, std::monostate{}); }
    bool SetBool(std::size_t index, bool value) { return set(index, value); }
    bool SetInt(std::size_t index, int value) { return set(index, value); }
    bool SetDouble(std::size_t index, double value) { return set(index, value); }
    bool SetString(std::size_t index, const std::string& value) { return set(index, value); }

    // Each getter gives its type's empty value for another type or index.
    bool GetBool(std::size_t index) const;
    int GetInt(std::size_t index) const;
    double GetDouble(std::size_t index) const;
    std::string GetString(std::size_t index) const;

  private:
    bool set(std::size_t index, Value value);
    std::vector<Value> values_;
};

class ProcessMessage;
using ProcessMessageRef = std::shared_ptr<ProcessMessage>;

class ProcessMessage {
  public:
    static ProcessMessageRef Create(const std::string& name);

    const std::string& GetName() const { return name_; }
    ListValue& GetArgumentList() { return arguments_; }
    const ListValue& GetArgumentList() const { return arguments_; }
    ProcessMessageRef Copy() const { return std::make_shared<ProcessMessage>(*this); }

    explicit ProcessMessage(std::string name) : name_(std::move(name)) {}

  private:
    std::string name_;
    ListValue arguments_;
};

}  // namespace quillora::runtime
