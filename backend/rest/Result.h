#pragma once
// What every account call gives: an error code, a message and (typed) the data. Result<>
// is the untyped form; a typed result converts to it and drops the data.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace Backend {

enum class ErrorCode : std::int32_t {
    None = 0,
    ServerError = 1,
    NetworkError = 2,
    InvalidInput = 3,
    DeserializeFailed = 4,
    NotReadyToRequest = 5,
    InternalError = 6,
    SessionExpired = 7,
};

class ErrorCodeExtensions {
  public:
    static bool HasError(ErrorCode code) { return code != ErrorCode::None; }
    // The code's name ("NetworkError").
    static const char* Name(ErrorCode code);
};

template <typename T = void>
struct Result;

template <>
struct Result<void> {
    ErrorCode error = ErrorCode::None;
    std::string message;

    Result() = default;
    Result(ErrorCode error, std::string message) : error(error), message(std::move(message)) {}
    bool HasError() const { return ErrorCodeExtensions::HasError(error); }
};

template <typename T>
struct Result {
    ErrorCode error = ErrorCode::None;
    std::string message;
    std::optional<T> data;

    Result() = default;
    Result(ErrorCode error, std::string message, std::optional<T> data)
        : error(error), message(std::move(message)), data(std::move(data)) {}
    // Success with the data and the empty message.
    explicit Result(T value) : data(std::move(value)) {}
    // An untyped outcome's code and message, no data.
    explicit Result(const Result<>& result) : error(result.error), message(result.message) {}

    operator Result<>() const { return Result<>(error, message); }
    bool HasError() const { return ErrorCodeExtensions::HasError(error); }
    std::tuple<ErrorCode, std::string, std::optional<T>> Deconstruct() const {
        return {error, message, data};
    }
    // The same code and message with a payload of another type.
    template <typename U>
    Result<U> ChangeType(std::optional<U> newData) const {
        return Result<U>(error, message, std::move(newData));
    }
};

}  // namespace Backend
