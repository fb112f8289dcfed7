#pragma once
// Result values of operations that report success or failure with a message, and the
// typed form that adds a payload.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule {

enum class TivraResultType : std::int32_t { Success = 0, Fail = 1 };

class ErrorCodeExtensions {
  public:
    // True for every type but Success.
    static bool HasError(TivraResultType type) { return type != TivraResultType::Success; }
};

struct TivraResult {
    TivraResultType ResultType = TivraResultType::Success;
    std::string Message;

    TivraResult() = default;
    TivraResult(TivraResultType type, std::string message) : ResultType(type), Message(std::move(message)) {}
    bool HasError() const { return ErrorCodeExtensions::HasError(ResultType); }
};

// The typed result (one form per payload type).
template <typename T>
struct TivraResultOf {
    TivraResultType ResultType = TivraResultType::Success;
    std::string Message;
    T Data{};

    TivraResultOf() = default;
    TivraResultOf(TivraResultType type, std::string message, T data)
        : ResultType(type), Message(std::move(message)), Data(std::move(data)) {}
    // Success, empty text, the data.
    explicit TivraResultOf(T data) : Data(std::move(data)) {}
    // Type and message of an untyped result; the payload's zero value.
    explicit TivraResultOf(const TivraResult& result)
        : ResultType(result.ResultType), Message(result.Message) {}

    template <typename U>
    TivraResultOf<U> ChangeType(U newData) const {
        return TivraResultOf<U>(ResultType, Message, std::move(newData));
    }
    operator TivraResult() const { return TivraResult(ResultType, Message); }
    bool HasError() const { return ErrorCodeExtensions::HasError(ResultType); }
    // Type, message and data; after a caught failure Success, "" and the zero value.
    std::tuple<TivraResultType, std::string, T> Deconstruct() const {
        using Parts = std::tuple<TivraResultType, std::string, T>;
        return GuardRun(GuardStyle::WarningOnlyPlatform, "Deconstruct",
                        Parts{TivraResultType::Success, {}, T{}}, [&] {
                            return Parts{ResultType, Message, Data};
                        });
    }
};

// An outcome passed between modules: ok, or not with a reason.
struct ErrorReason {
    bool isOk = false;
    std::string reason;

    static const ErrorReason Ok;
};

inline const ErrorReason ErrorReason::Ok{true, ""};

}  // namespace TivraModule
