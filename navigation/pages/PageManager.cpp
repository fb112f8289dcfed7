/*
 * Keeps pages by name and moves from one to the next in a coroutine, with all shared data in the
 * single State behind S(). Change and ChangeImmediate start ChangeAsync unless one is running;
 * they differ only in whether the installed transition is used. The old page leaves completely,
 * including its hide and back-key entry, before the new name is even looked up. Pages are held
 * through HandlerRef and fetched again after hooks and waits, since any of those may destroy them.
 */
#include "navigation/pages/PageManager.h"

#include <fmt/format.h>

#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/DeveloperHooks.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/NavigationEvents.h"
#include "navigation/core/NavigationGuard.h"
#include "navigation/core/ScreenLock.h"

namespace Navlor {

namespace {

// A page hook runs under its own guard so a failing hook does not skip the rest of its group.
template <typename F>
void Hook(std::string_view name, F&& body) {
    GuardRun(GuardStyle::Utility, name, std::forward<F>(body));
}

}  // namespace

// The function-local static runs the test-reset registration once, on the first use of the state,
// so it needs no separate start-up call.
PageManager::State& PageManager::S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Navlor::PageManager", &PageManager::ResetForTests);
    static State state;
    return state;
}

std::int32_t PageManager::Add(const std::string& pageName, IPageHandler* page) {
    return NAVLOR_GUARD_STATUS() {
        if (page == nullptr) throw TivraModule::ArgumentNullException("page");
        // try_emplace leaves an existing entry untouched, so on a duplicate name the first page
        // stays registered. The name counts as taken until it is removed, even if its page has
        // been destroyed.
        auto [it, added] = S().pages.try_emplace(pageName, page);
        if (!added)
            throw TivraModule::InvalidOperationException(
                fmt::format("An item with the same key has already been added. Key: {}", pageName));
        return TivraConstants::Success;
    };
}

std::int32_t PageManager::Remove(const std::string& pageName) {
    return NAVLOR_GUARD_STATUS() {
        S().pages.erase(pageName);
        return TivraConstants::Success;
    };
}

std::int32_t PageManager::RemoveIfSame(const std::string& pageName, const IPageHandler* page) {
    return NAVLOR_GUARD_STATUS() {
        auto it = S().pages.find(pageName);
        // The pointer serves only for comparison here, because PageParent passes a key whose page
        // may already be destroyed.
        if (it != S().pages.end() && it->second.SameTarget(page)) S().pages.erase(it);
        return TivraConstants::Success;
    };
}

std::int32_t PageManager::GetPageCount() {
    return NAVLOR_GUARD_STATUS() {
        return static_cast<std::int32_t>(S().pages.size());
    };
}

std::int32_t PageManager::Change(const std::string& name, std::any param) {
    return NAVLOR_GUARD_STATUS() {
        // A refused request also returns Success, so the status does not tell the caller whether a
        // change started.
        if (S().isChanging) return TivraConstants::Success;
        // The coroutine's own result is not passed on: a page name that turns out to be unknown
        // does not show in this return value.
        engine::Forget(ChangeAsync(name, std::move(param), true));
        return TivraConstants::Success;
    };
}

std::int32_t PageManager::ChangeImmediate(const std::string& name, std::any param) {
    return NAVLOR_GUARD_STATUS() {
        if (S().isChanging) return TivraConstants::Success;
        engine::Forget(ChangeAsync(name, std::move(param), false));
        return TivraConstants::Success;
    };
}

std::int32_t PageManager::Clear() {
    return NAVLOR_GUARD_STATUS() {
        // Both leave groups run back to back with no transition between them. The page is not
        // hidden here, and the registry and the installed transition stay as they are.
        if (IPageHandler* page = S().currentPage.Get()) {
            LeaveWillGroup(page);
            LeaveDidGroup(page);
        }
        S().currentPage = nullptr;
        S().isChanging = false;
        return TivraConstants::Success;
    };
}

IPageHandler* PageManager::CurrentPage() {
    return S().currentPage.Get();
}

bool PageManager::IsChanging() {
    return S().isChanging;
}

IPageTransition* PageManager::Transition() {
    return S().transition.get();
}

void PageManager::SetTransition(std::shared_ptr<IPageTransition> transition) {
    S().transition = std::move(transition);
}

void PageManager::ResetForTests() {
    S() = State{};
}

// Mirrors the will-enter group in ChangeAsync: developer bindings are removed before the page's
// hook here and added after it there, so they exist only between the two hooks.
void PageManager::LeaveWillGroup(IPageHandler* page) {
    GuardRun(GuardStyle::Utility, "OnWillLeave", [&] {
        DeveloperHooks::RemoveKeyBindings(page);
        DeveloperHooks::RemoveCheatButtons(page);
        Hook("OnWillLeave", [&] { page->OnWillLeave(); });
        GameSceneEvent::PublishOnWillLeave();
    });
}

void PageManager::LeaveDidGroup(IPageHandler* page) {
    GuardRun(GuardStyle::Utility, "OnDidLeave", [&] {
        Hook("OnDidLeave", [&] { page->OnDidLeave(); });
        GameSceneEvent::PublishOnDidLeave();
    });
}

// Name and param are taken by value because the coroutine can outlive the caller's arguments
// across its waits. It does not test isChanging itself; the callers must do that first.
engine::Task<std::int32_t> PageManager::ChangeAsync(std::string name, std::any param, bool enableTransition) {
    float start = GuardStart();
    std::int32_t result = TivraConstants::Fail;
    // The handler may be destroyed during a wait, so it is held by Ref and tested before each
    // later use. The two flags record which locks were really taken, so a failure halfway releases
    // no lock that this change does not hold.
    engine::Ref<EscapeButtonHandler> escape;
    bool escapeLocked = false;
    bool screenLocked = false;
    try {
        S().isChanging = true;
        if (EscapeButtonHandler* handler = EscapeButtonHandler::Instance()) {
            escape = handler;
            handler->Lock();
            escapeLocked = true;
        }
        ScreenLock::Lock();
        screenLocked = true;
        // Held for the whole change: a caller may install another transition meanwhile.
        std::shared_ptr<IPageTransition> transition = enableTransition ? S().transition : nullptr;

        HandlerRef<IPageHandler> oldPage = S().currentPage;
        // Raw tells whether a page was current at all, Get whether it is still alive. A destroyed
        // page gets no hooks, yet its back-key entry still has to be removed below.
        if (oldPage.Raw() != nullptr) {
            if (IPageHandler* page = oldPage.Get()) LeaveWillGroup(page);
            if (transition) {
                engine::Task<std::int32_t> out = transition->TransitionOut(oldPage.Get());
                co_await out;
            }
            // Fetched again because the page may have been destroyed while the transition ran.
            if (IPageHandler* page = oldPage.Get()) {
                LeaveDidGroup(page);
                GuardRun(GuardStyle::Utility, "Hide", [&] { page->Hide(); });
            }
            // Undoes the Insert at index 0 made when this page finished entering.
            if (EscapeButtonHandler* handler = escape.Get()) handler->Remove(0);
            // It has left: a failing look-up below must not leave it current, or the next
            // change would run its leave hooks twice and take a popup's back-key entry.
            S().currentPage = nullptr;
        }

        // Looking up only now means a page registered during the out transition is still found. An
        // unknown name ends the change with the old page hidden and no page current.
        auto found = S().pages.find(name);
        if (found == S().pages.end())
            throw TivraModule::InvalidOperationException(
                fmt::format("PageManager.ChangeAsync: no page registered under '{}'", name));
        // A copy rather than the iterator, since the entry may be removed from the map during the
        // wait below.
        HandlerRef<IPageHandler> newPage = found->second;
        if (!newPage)
            throw TivraModule::NullReferenceException(
                fmt::format("PageManager.ChangeAsync: page '{}' was destroyed", name));
        // Set before Show and the enter hooks, so code they call already gets the new page from
        // CurrentPage.
        S().currentPage = newPage;

        if (IPageHandler* page = newPage.Get()) GuardRun(GuardStyle::Utility, "Show", [&] { page->Show(); });
        if (IPageHandler* page = newPage.Get()) {
            GuardRun(GuardStyle::Utility, "OnWillEnter", [&] {
                Hook("OnWillEnter", [&] { page->OnWillEnter(param); });
                GameSceneEvent::PublishOnWillEnter();
                DeveloperHooks::AddKeyBindings(page);
                DeveloperHooks::AddCheatButtons(page);
            });
        }
        if (transition) {
            engine::Task<std::int32_t> in = transition->TransitionIn(newPage.Get());
            co_await in;
        }
        // Checked once more after the transition in; from here to the end there is no further
        // wait.
        IPageHandler* entered = newPage.Get();
        if (entered == nullptr)
            throw TivraModule::NullReferenceException(
                fmt::format("PageManager.ChangeAsync: page '{}' was destroyed while it entered", name));
        // The page joins the back-key stack only after its transition, and before OnDidEnter runs.
        if (EscapeButtonHandler* handler = escape.Get()) handler->Insert(0, entered);
        GuardRun(GuardStyle::Utility, "OnDidEnter", [&] {
            Hook("OnDidEnter", [&] { entered->OnDidEnter(param); });
            GameSceneEvent::PublishOnDidEnter();
        });
        // Fail is kept for exceptions that reach the catch below, such as an unknown or destroyed
        // page; a failure contained by a hook's own guard still ends here.
        result = TivraConstants::Success;
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
    // Every exit gives back the flag and both locks: the page switcher waits on the flag.
    S().isChanging = false;
    if (escapeLocked && escape) escape->Unlock();
    if (screenLocked) ScreenLock::Unlock();
    GuardEnd("ChangeAsync", start);
    co_return result;
}

}  // namespace Navlor
