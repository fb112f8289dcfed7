#pragma once
// The base of the account-deletion popups: a UI component that is on the cancel stack while
// it is active (so the back action cancels the topmost one), and the frame its handlers run
// under: a failure is logged as a warning with its full text and answers the result type's
// default; a call past 10 s of pause-aware time gets the slow-call warning naming
// "ExecuteInternal".
#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Component.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"

namespace Backend {

class ICancelablePopup {
  public:
    virtual ~ICancelablePopup() = default;
    virtual std::int32_t Cancel() = 0;
    // The class name the cancel stack's assertions print.
    virtual std::string_view ClassName() const = 0;
};

class AccountDeletionPopupBase : public engine::Behaviour, public ICancelablePopup {
  public:
    void SetCancelAction(std::function<void()> action) { action_ = std::move(action); }
    // Runs the cancel action.
    std::int32_t Cancel() override;

  protected:
    // Active: on the cancel stack. Inactive or destroyed: off it.
    virtual void OnActivate();
    virtual void OnDeactivate();
    void ShowBase();
    void HideBase();

    void OnEnable() override { OnActivate(); }
    void OnDisable() override { OnDeactivate(); }
    void OnDestroy() override;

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

    std::function<void()> action_;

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

  private:
    bool onStack_ = false;
};

}  // namespace Backend
