#pragma once
// A value crossing the Java-style bridge: null, bool, int, long, float, string, string array
// or an object handle. Accessors throw JavaException on a kind mismatch, so a wrong answer
// from the device side is a failure the caller's guard logs, never undefined behaviour.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// Raised by the bridge: a missing class or method, a failed call, a wrong value kind.
class JavaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An object on the Java side; id 0 is null.
struct JavaHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(JavaHandle, JavaHandle) = default;
};

class JavaValue {
  public:
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, std::string,
                                 std::vector<std::string>, JavaHandle>;

    JavaValue() = default;
    JavaValue(std::nullptr_t) {}
    JavaValue(bool value) : value_(value) {}
    JavaValue(std::int32_t value) : value_(value) {}
    JavaValue(std::int64_t value) : value_(value) {}
    JavaValue(float value) : value_(value) {}
    JavaValue(std::string value) : value_(std::move(value)) {}
    JavaValue(const char* value) : value_(std::string(value ? value : "")) {}
    JavaValue(std::vector<std::string> value) : value_(std::move(value)) {}
    JavaValue(JavaHandle value) : value_(value) {}

    // A null handle counts as null too.
    bool IsNull() const;
    bool AsBool() const;
    std::int32_t AsInt() const;
    // An int widens.
    std::int64_t AsLong() const;
    // Ints and longs convert.
    float AsFloat() const;
    const std::string& AsString() const;
    const std::vector<std::string>& AsStringArray() const;
    JavaHandle AsObject() const;

    const Storage& storage() const { return value_; }
    friend bool operator==(const JavaValue&, const JavaValue&) = default;

  private:
    Storage value_;
};

using JavaArgs = std::vector<JavaValue>;

// Text for logs and test messages: "null", "true", "12", "12L", "1.5f", "\"text\"", "[a,b]", "@3".
std::string ToString(const JavaValue& value);

}  // namespace engine
