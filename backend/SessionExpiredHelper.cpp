/*
 * Shows the session-expired popup and suspends the caller until the popup's quit callback runs.
 * The popup object is kept across scene loads and the screen lock is taken before it is shown; the
 * callback destroys the popup, releases the lock and only then completes the source the coroutine
 * waits on. A popup that cannot be built is removed and answered with Fail.
 */
#include "backend/SessionExpiredHelper.h"

#include <exception>

#include "backend/popups/AccountPopups.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSystem.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"

namespace Backend {

using TivraModule::TivraConstants;

engine::Task<std::int32_t> SessionExpiredHelper::Show() {
    engine::TaskCompletionSource<std::int32_t> source;
    bool built = false;
    engine::Ref<SessionExpiredRootPopup> root;
    bool locked = false;
    try {
        root = SessionExpiredRootPopup::Instantiate();
        if (root.Get() != nullptr) {
            engine::DontDestroyOnLoad(root->gameObject());
            Navlor::ScreenLock::Lock();
            // Remembers that the lock is held, so that the failure path below pairs its Unlock
            // with this Lock. When Instantiate throws or gives no popup, this stays false and
            // nothing is released.
            locked = true;
            built = root->Show([root, source]() mutable {
                TivraModule::Assertion::Check(root.Get() != nullptr,
                                              "SessionExpiredHelper.Show quitCallback root is null");
                if (SessionExpiredRootPopup* r = root.Get(); r != nullptr && r->gameObject() != nullptr)
                    DestroyPopupNow(r->gameObject());
                Navlor::ScreenLock::Unlock();
                source.TrySetResult(TivraConstants::Success);
            });
        }
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(TivraModule::FailureText(failure));
        // A throw and a false from Show meet in the same clean-up below.
        built = false;
    }
    if (!built) {
        TivraModule::TivraLogger::LogError("SessionExpiredHelper.Show : the popup could not be built");
        if (SessionExpiredRootPopup* r = root.Get(); r != nullptr && r->gameObject() != nullptr)
            DestroyPopupNow(r->gameObject());
        if (locked) Navlor::ScreenLock::Unlock();
        co_return TivraConstants::Fail;
    }
    engine::Task<std::int32_t> answer = source.Task();
    co_return co_await answer;
}

}  // namespace Backend
