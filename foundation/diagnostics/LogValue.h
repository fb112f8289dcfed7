#pragma once
// One value of a log call that takes "any objects" (critical lines, coloured console
// lines): its invariant text, absent for a null value, and the failure object when it is one.
#include <concepts>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace TivraModule {

// Shortest text that reads back as the same float ("12.5", "10.01").
std::string FloatText(float value);
std::string DoubleText(double value);

class LogValue {
  public:
    LogValue() = default;  // null
    LogValue(std::nullptr_t) {}
    LogValue(const char* text) {
        if (text != nullptr) text_ = text;
    }
    LogValue(std::string text) : text_(std::move(text)) {}
    LogValue(std::string_view text) : text_(std::string(text)) {}
    LogValue(std::optional<std::string> text) : text_(std::move(text)) {}
    LogValue(bool value) : text_(value ? "True" : "False") {}
    LogValue(char value) : text_(std::string(1, value)) {}
    template <typename I>
    requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>) LogValue(I value)
        : text_(std::to_string(value)) {}
    LogValue(float value) : text_(FloatText(value)) {}
    LogValue(double value) : text_(DoubleText(value)) {}
    // A failure object; take it inside a catch with std::current_exception().
    LogValue(std::exception_ptr failure);
    template <typename E>
    requires std::derived_from<E, std::exception> LogValue(const E& failure)
        : LogValue(std::make_exception_ptr(failure)) {}

    bool IsNull() const { return !text_.has_value(); }
    const std::optional<std::string>& Text() const { return text_; }
    // The text, or "" for a null value (as a join prints it).
    std::string TextOrEmpty() const { return text_.value_or(std::string()); }
    bool IsFailure() const { return static_cast<bool>(failure_); }
    const std::exception_ptr& Failure() const { return failure_; }

  private:
    std::optional<std::string> text_;
    std::exception_ptr failure_;
};

}  // namespace TivraModule
