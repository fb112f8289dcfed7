#pragma once
// What the account-deletion popups run their handlers under: a failure is logged as a
// warning with its full text and answers the result type's default; a call past 10 s of
// pause-aware time gets the slow-call warning naming "ExecuteInternal".
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"

namespace Backend {

class AccountDeletionPopupBase {
  public:
    virtual ~AccountDeletionPopupBase() = default;

  protected:
    template <typename F>
    auto ExecuteWithProfilingAndErrorHandling(F&& func, std::string_view methodName) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            return ExecuteInternal(
                [&] {
                    func();
                    return true;
                },
                methodName);
        } else {
            return ExecuteInternal(std::forward<F>(func), methodName);
        }
    }

  public:
    // The frame itself (public for the tests of the frame). `methodName` is logged nowhere.
    template <typename F>
    static auto ExecuteInternal(F&& func, std::string_view /*methodName*/) -> std::invoke_result_t<F&> {
        using T = std::invoke_result_t<F&>;
        const float start = TivraModule::TivraTime::UnscaledTime();
        T result{};
        try {
            result = func();
        } catch (const std::exception& failure) {
            TivraModule::TivraLogger::LogWarning(TivraModule::FailureText(failure));
            result = T{};
        }
        TivraModule::TivraLogger::LogProfiling(start, "ExecuteInternal");
        return result;
    }
};

}  // namespace Backend
