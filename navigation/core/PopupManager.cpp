/*
 * Runs the popup stack: loads popups by name, opens them in front, closes them and starts the ones
 * queued behind. Show and Queue load the popup, wrap it in a PopupItem and reach
 * ShowInternalAsync, which pushes it on the stack. The closing calls take the item off the stack
 * first, then run the leave hooks, hide the popup and report the result through its close
 * callback. They share the State behind S(), whose isChanging flag admits one sequence at a time:
 * a show arriving meanwhile is dropped with a warning, and a close does nothing.
 */
#include "navigation/core/PopupManager.h"

#include <algorithm>
#include <deque>

#include "engine/core/TestResets.h"
#include "engine/tasks/OperationCanceled.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/DeveloperHooks.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/NavigationEvents.h"
#include "navigation/core/NavigationGuard.h"
#include "navigation/core/ScreenLock.h"

namespace Navlor {

using TivraModule::Debugger;

namespace {

// A queue request waiting for its popup to load, served strictly in the order of the calls.
struct QueueRequest {
    std::string name;
    std::any param;
    CloseCallback closeCallback;
    // Set when the load attempt has ended, even if it failed; otherwise one failed popup would
    // hold up the whole line.
    bool loaded = false;
};

struct State {
    // An entry can outlast its popup, so finding a name is not enough: the reference has to be
    // tested as well.
    std::map<std::string, HandlerRef<IPopupHandler>> popups;
    // One load per name at a time: later requests for a popup that is loading await it.
    struct Load {
        std::uint64_t id;
        engine::TaskCompletionSource<void> done;
    };
    std::map<std::string, Load> loading;
    // Starts at 1 because LoadOrCreatePopup uses id 0 to mean that it made no entry.
    std::uint64_t nextLoad = 1;
    std::deque<std::shared_ptr<QueueRequest>> queueRequests;
    // Bottom popup first, top popup last. An item being closed is no longer in here, while one
    // being opened already is.
    std::list<std::shared_ptr<PopupItem>> popupStack;
    std::shared_ptr<IPopupMemoryPolicy> memoryPolicy;
    HandlerRef<IGlobalPopupAnimation> globalAnimation;
    // Stays set through the hooks and the animation, so a hook cannot start a second sequence in
    // the middle of the first.
    bool isChanging = false;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Navlor::PopupManager", &PopupManager::ResetForTests);
    static State state;
    return state;
}

// Literals arrive as text, so callers can read results as std::string.
std::any Normalize(std::any value) {
    // any_cast matches the exact type, so const char* and char* each need their own test.
    // std::any("ok") becomes a std::string "ok", a null pointer becomes "", and other values pass
    // unchanged.
    if (const char* const* text = std::any_cast<const char*>(&value))
        return std::any(std::string(*text != nullptr ? *text : ""));
    if (char* const* text = std::any_cast<char*>(&value))
        return std::any(std::string(*text != nullptr ? *text : ""));
    return value;
}

// One hook and the event after it: a failing hook skips its event, and the sequence goes on.
template <typename F>
void Step(const char* name, F&& body) {
    GuardRun(GuardStyle::Utility, name, std::forward<F>(body));
}

IPopupHandler* Require(const std::shared_ptr<PopupItem>& item) {
    // Popups are looked up again through the item before use, since a hook or an animation may
    // have destroyed the object since the last look.
    IPopupHandler* popup = item->popup();
    if (popup == nullptr) throw TivraModule::NullReferenceException("PopupItem.popup is null");
    return popup;
}

// The locks one sequence took, released once each whatever happens to the sequence.
struct SequenceLocks {
    // There is no destructor, so each way out of a sequence has to call both unlocks. They may be
    // called repeatedly: the flags make later calls do nothing. The handler that was locked is
    // remembered, so the unlock goes to that one and is skipped if it has been destroyed.
    engine::Ref<EscapeButtonHandler> escape;
    bool escapeLocked = false;
    bool screenLocked = false;

    void Lock() {
        if (EscapeButtonHandler* handler = EscapeButtonHandler::Instance()) {
            escape = handler;
            handler->Lock();
            escapeLocked = true;
        }
        ScreenMultiLock::Lock();
        screenLocked = true;
    }
    void UnlockEscape() {
        if (!escapeLocked) return;
        // Cleared before the unlock call, so a failure or a nested call cannot release the lock
        // twice.
        escapeLocked = false;
        if (escape) escape->Unlock();
    }
    void UnlockScreen() {
        if (!screenLocked) return;
        screenLocked = false;
        ScreenMultiLock::Unlock();
    }
};

bool Gone(const std::shared_ptr<PopupItem>& item) {
    return item->popup() == nullptr;
}

// The popup's object went during its open or close sequence: its entry and back-key
// listener go too, and whoever waits on it hears none.
void AbandonSequence(const std::shared_ptr<PopupItem>& item, const char* sequence) {
    Debugger::Warning(std::string(sequence) + ": the popup was destroyed; the sequence is abandoned");
    // Does nothing for a closing popup, whose item has already left the stack.
    S().popupStack.remove(item);
    if (EscapeButtonHandler* escape = EscapeButtonHandler::Instance())
        escape->RemoveListener(static_cast<IEscapeListener*>(item->popupRef().Raw()));
    // The waiting caller is still answered, with an empty value, even when a close result had been
    // given.
    if (const CloseCallback& callback = item->closeCallback())
        GuardRun(GuardStyle::Utility, "closeCallback", [&] { callback(std::any()); });
}

}  // namespace

// --- PopupItem ---

PopupItem::PopupItem(IPopupHandler* popup, std::any param, CloseCallback closeCallback)
    : popup_(popup), param_(Normalize(std::move(param))), closeCallback_(std::move(closeCallback)) {}

void PopupItem::QueuePopup(std::shared_ptr<PopupItem> popupItem) {
    // Walks to the end of the chain, so follow-ups keep their order: A with B behind it and C
    // queued next becomes A, B, C.
    PopupItem* last = this;
    while (last->next_) last = last->next_.get();
    last->next_ = std::move(popupItem);
}

void PopupItem::CallCloseCallback(const std::any& callbackParam) const {
    // Covers this item and the whole chain behind it, so callers whose popups never opened are
    // answered too. Each callback has its own guard, so one that fails does not silence the rest.
    for (const PopupItem* item = this; item != nullptr; item = item->next_.get()) {
        if (!item->closeCallback_) continue;
        GuardRun(GuardStyle::Utility, "CallCloseCallback", [&] { item->closeCallback_(callbackParam); });
    }
}

// --- registry ---

std::int32_t PopupManager::Add(const std::string& popupName, IPopupHandler* popup) {
    return NAVLOR_GUARD_STATUS() {
        auto it = S().popups.find(popupName);
        // A name can be held by one living popup only; a second Add under it throws inside the
        // guard and answers Fail, leaving the first registered.
        if (it != S().popups.end()) {
            if (it->second)
                throw TivraModule::ArgumentException(
                    "An item with the same key has already been added. Key: " + popupName, "popupName");
            S().popups.erase(it);  // its popup is gone: the name is free again
        }
        S().popups.emplace(popupName, HandlerRef<IPopupHandler>(popup));
        return TivraConstants::Success;
    };
}

std::int32_t PopupManager::Remove(const std::string& popupName) {
    return NAVLOR_GUARD_STATUS() {
        S().popups.erase(popupName);
        return TivraConstants::Success;
    };
}

bool PopupManager::Contains(const std::string& popupName) {
    return NAVLOR_GUARD(false) {
        auto it = S().popups.find(popupName);
        return it != S().popups.end() && static_cast<bool>(it->second);
    };
}

std::int32_t PopupManager::GetPopupCount() {
    // Counts registrations, including those whose popup has been destroyed and for which Contains
    // answers false.
    return static_cast<std::int32_t>(S().popups.size());
}

std::int32_t PopupManager::ClearPopups() {
    S().popups.clear();
    return TivraConstants::Success;
}

std::int32_t PopupManager::GetPopupStackCount() {
    return static_cast<std::int32_t>(S().popupStack.size());
}

IPopupHandler* PopupManager::CurrentPopup() {
    if (S().popupStack.empty()) return nullptr;
    return S().popupStack.back()->popup();
}

std::vector<IPopupHandler*> PopupManager::GetOpenedPopups() {
    std::vector<IPopupHandler*> out;
    // From bottom to top; an entry is null where the popup was destroyed while on the stack.
    for (const auto& item : S().popupStack) out.push_back(item->popup());
    return out;
}

bool PopupManager::IsChanging() {
    return S().isChanging;
}

IPopupMemoryPolicy* PopupManager::MemoryPolicy() {
    // Created on first need, so setting a null policy brings the default back at the next use.
    if (!S().memoryPolicy) S().memoryPolicy = std::make_shared<PopupInstantiatePolicy>(false);
    return S().memoryPolicy.get();
}

void PopupManager::SetMemoryPolicy(std::shared_ptr<IPopupMemoryPolicy> policy) {
    S().memoryPolicy = std::move(policy);
}

IGlobalPopupAnimation* PopupManager::GlobalAnimation() {
    return S().globalAnimation.Get();
}

void PopupManager::SetGlobalAnimation(IGlobalPopupAnimation* animation) {
    S().globalAnimation = HandlerRef<IGlobalPopupAnimation>(animation);
}

void PopupManager::ResetForTests() {
    S() = State{};
}

IPopupHandler* PopupManager::Lookup(const std::string& popupName) {
    auto it = S().popups.find(popupName);
    if (it == S().popups.end() || !it->second)
        throw TivraModule::TivraException("The given key '" + popupName +
                                          "' was not present in the dictionary.");
    return it->second.Get();
}

std::int32_t PopupManager::DestroyPopup(const std::string& popupName) {
    return NAVLOR_GUARD_STATUS() {
        // The policy decides: only when it reports the popup as destroyed is the name
        // unregistered; otherwise the popup stays registered for the next Show.
        if (MemoryPolicy()->DestroyPopup(popupName)) Remove(popupName);
        return TivraConstants::Success;
    };
}

// --- obtaining and opening ---

engine::Task<void> PopupManager::LoadOrCreatePopup(std::string popupName) {
    if (auto pending = S().loading.find(popupName); pending != S().loading.end()) {
        // Joins the load already under way instead of starting a second one. The caller learns
        // nothing about success here; its later Lookup throws if the popup is still absent.
        engine::Task<void> first = pending->second.done.Task();
        try {
            co_await first;
        } catch (const std::exception&) {
            // The first load reported its own failure.
        }
        co_return;
    }
    engine::TaskCompletionSource<void> done;
    std::uint64_t id = 0;
    try {
        // Already registered and alive: nothing to load, and since id is still 0 no entry is left
        // to tidy up.
        if (Contains(popupName)) co_return;
        S().popups.erase(popupName);  // a registration whose popup is gone
        id = S().nextLoad++;
        S().loading.emplace(popupName, State::Load{id, done});
        IPopupMemoryPolicy* policy = MemoryPolicy();
        engine::Task<IPopupHandler*> loading = policy->LoadPopup(popupName);
        IPopupHandler* handler = co_await loading;
        if (handler == nullptr)
            Debugger::Error("LoadOrCreatePopup: PopupHandler == null");
        else
            Add(popupName, handler);
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
    if (id != 0) {
        // Only this load's own entry: a reset state may hold another by now.
        auto own = S().loading.find(popupName);
        // The entry goes before the waiters are released, so a request they make next does not
        // join a load that has finished. Both steps also follow a failed load; without them the
        // waiters would hang.
        if (own != S().loading.end() && own->second.id == id) S().loading.erase(own);
        done.TrySetResult();
    }
}

std::int32_t PopupManager::Show(const std::string& popupName) {
    // Success means only that the request was made: loading and opening go on afterwards, and
    // their failures are just logged.
    Show(popupName, std::any(), CloseCallback());
    return TivraConstants::Success;
}

std::int32_t PopupManager::Show(const std::string& popupName, CloseCallback closeCallback) {
    Show(popupName, std::any(), std::move(closeCallback));
    return TivraConstants::Success;
}

void PopupManager::Show(const std::string& popupName, std::any param, CloseCallback closeCallback) {
    engine::Forget(ShowTask(popupName, Normalize(std::move(param)), std::move(closeCallback)));
}

engine::Task<void> PopupManager::ShowTask(std::string popupName, std::any param,
                                          CloseCallback closeCallback) {
    try {
        engine::Task<void> loading = LoadOrCreatePopup(popupName);
        co_await loading;
        // Throws when the load produced nothing, which ends the request here with a logged failure
        // and without calling the close callback.
        IPopupHandler* handler = Lookup(popupName);
        auto item = std::make_shared<PopupItem>(handler, std::move(param), std::move(closeCallback));
        engine::Task<void> request = ShowInternal(std::move(item));
        co_await request;
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
}

void PopupManager::Queue(const std::string& popupName, std::any param, CloseCallback closeCallback) {
    engine::Forget(QueueTask(popupName, Normalize(std::move(param)), std::move(closeCallback)));
}

engine::Task<void> PopupManager::QueueTask(std::string popupName, std::any param,
                                           CloseCallback closeCallback) {
    // In line at the call, so a popup that loads faster does not overtake one queued before it.
    auto request = std::make_shared<QueueRequest>();
    request->name = popupName;
    request->param = std::move(param);
    request->closeCallback = std::move(closeCallback);
    S().queueRequests.push_back(request);
    engine::Task<void> loading = LoadOrCreatePopup(popupName);
    co_await loading;
    // A load that ends early only marks its request. With A queued before B and B loaded first, B
    // waits; when A is done, one call serves both in order.
    request->loaded = true;
    ServeQueueRequests();
}

void PopupManager::ServeQueueRequests() {
    auto& requests = S().queueRequests;
    while (!requests.empty() && requests.front()->loaded) {
        // Taken out of the line before it is served, because opening a popup runs hooks that may
        // queue another and come back into this function.
        std::shared_ptr<QueueRequest> request = std::move(requests.front());
        requests.pop_front();
        try {
            if (!Contains(request->name)) Debugger::Error("POPUP NOT EXIST: " + request->name);
            IPopupHandler* handler = Lookup(request->name);
            auto item = std::make_shared<PopupItem>(handler, std::move(request->param),
                                                    std::move(request->closeCallback));
            // An open sequence puts its entry on the stack before it first waits, so the
            // next request served chains behind it.
            engine::Forget(QueueInternal(std::move(item)));
        } catch (const std::exception& failure) {
            // A request that fails is logged and gone, and the loop moves on to the next one.
            ReportFailure(failure);
        }
    }
}

namespace {
// The awaitable forms: the callback alone holds the completion source, so a request
// that is dropped, or a follow-up that is lost, cancels it, which reads as none.
engine::Task<std::any> AwaitResult(engine::Task<std::any> waiting) {
    std::any result;
    try {
        // Cancellation reads as an empty result, so the caller cannot tell it from a close without
        // a value. Other exceptions pass through.
        result = co_await waiting;
    } catch (const engine::OperationCanceled&) {
        result.reset();
    }
    co_return result;
}

using CloseRequest = void (*)(const std::string&, std::any, CloseCallback);

// Makes the request with a callback that completes the returned task with the close result.
engine::Task<std::any> RequestResult(CloseRequest request, const std::string& popupName, std::any param) {
    engine::Task<std::any> waiting;
    {
        engine::TaskCompletionSource<std::any> source;
        waiting = source.Task();
        CloseCallback complete = [source](const std::any& value) { source.TrySetResult(value); };
        request(popupName, std::move(param), std::move(complete));
    }
    return AwaitResult(std::move(waiting));
}
}  // namespace

engine::Task<std::any> PopupManager::ShowAsync(std::string popupName, std::any param) {
    engine::Task<void> loading = LoadOrCreatePopup(popupName);
    co_await loading;
    // The CloseRequest type picks the three-argument Show out of the overloads. With the popup
    // loaded above, the load inside that call returns at once.
    engine::Task<std::any> result = RequestResult(&PopupManager::Show, popupName, std::move(param));
    std::any value = co_await result;
    co_return value;
}

engine::Task<std::any> PopupManager::QueueAsync(std::string popupName, std::any param) {
    // The request joins the line at once; the queue request itself awaits the load.
    engine::Task<std::any> result = RequestResult(&PopupManager::Queue, popupName, std::move(param));
    std::any value = co_await result;
    co_return value;
}

engine::Task<void> PopupManager::ShowInternal(ItemPtr popupItem) {
    try {
        // The item is let go here and its close callback is not called; a caller waiting through
        // ShowAsync is released because the completion source goes with the callback.
        if (S().isChanging) {
            Debugger::Warning("Popup IsChanging");
            co_return;
        }
        IPopupHandler* popup = Require(popupItem);
        if (popup->IsActivePopup()) {
            Debugger::Warning("Target Popup is Active Already.");
            co_return;
        }
        engine::Task<void> opening = ShowInternalAsync(std::move(popupItem));
        co_await opening;
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
}

engine::Task<void> PopupManager::QueueInternal(ItemPtr popupItem) {
    if (S().popupStack.empty()) {
        engine::Task<void> request = ShowInternal(std::move(popupItem));
        co_await request;
        co_return;
    }
    // Chained behind the top popup and whatever already waits there; it opens when that chain
    // reaches it, not when the stack is empty.
    S().popupStack.back()->QueuePopup(std::move(popupItem));
}

void PopupManager::SetTopSortingOrder(IPopupHandler* newPopup) {
    // Puts the new popup one above the highest order of the current top. If that is 5, targets
    // with initial orders 0 and 2 move to 6 and 8, and the next popup is raised by 9. On an empty
    // stack the raise is 1.
    std::int32_t top = 0;
    if (!S().popupStack.empty()) {
        if (IPopupHandler* current = S().popupStack.back()->popup()) top = current->GetSortingOrder();
    }
    if (top == INT32_MAX) throw TivraModule::OverflowException();
    newPopup->AddSortingOrder(top + 1);
}

bool PopupManager::InStack(const ItemPtr& popupItem) {
    return std::find(S().popupStack.begin(), S().popupStack.end(), popupItem) != S().popupStack.end();
}

engine::Task<void> PopupManager::Animate(IPopupHandler* popup, bool in) {
    try {
        std::string name = popup->GetName();
        IGlobalPopupAnimation* global = GlobalAnimation();
        IPopupAnimation* animation = nullptr;
        // The application-wide animation is asked first, by name and direction; the popup's own is
        // used when it declines.
        if (global != nullptr && (in ? global->CanAnimateIn(name) : global->CanAnimateOut(name)))
            animation = global;
        else
            animation = popup->GetAnimation();
        if (animation == nullptr) co_return;
        engine::Task<std::int32_t> playing = in ? animation->AnimationIn() : animation->AnimationOut();
        co_await playing;
    } catch (const std::exception& failure) {
        // A failed animation is logged and swallowed here, so the popup still finishes opening or
        // closing.
        ReportFailure(failure);
    }
}

engine::Task<void> PopupManager::ShowInternalAsync(ItemPtr popupItem) {
    float start = GuardStart();
    SequenceLocks locks;
    // Tells whether this sequence still has the shared flag to clear. It must be false once the
    // flag was given up, or the tail would clear a flag that another sequence has set since.
    bool changing = false;
    bool abandoned = false;
    try {
        Debugger::Verbose("PopupManager.ShowInternalAsync START");
        S().isChanging = true;
        changing = true;
        locks.Lock();
        IPopupHandler* popup = Require(popupItem);
        SetTopSortingOrder(popup);
        // On the stack before the first wait and before any hook, so CurrentPopup already names
        // this popup inside OnWillEnter. The draw order is set earlier, while the previous popup
        // is still the top.
        S().popupStack.push_back(popupItem);
        popup->Show();
        // Showing the object, the hooks and the animation can each destroy the popup, so its
        // presence is tested again after each of them.
        if (!Gone(popupItem)) {
            Step("OnWillEnter", [&] {
                Require(popupItem)->OnWillEnter(popupItem->param());
                PopupEvent::PublishOnWillEnter();
            });
        }
        if (Gone(popupItem)) {
            abandoned = true;
        } else {
            popup = popupItem->popup();
            DeveloperHooks::AddKeyBindings(popup);
            DeveloperHooks::AddCheatButtons(popup);
            engine::Task<void> animating = Animate(popup, true);
            co_await animating;
            if (!InStack(popupItem)) {
                // Cleared away while it animated: Clear already reset the flag and kept the
                // back-key stack; only this sequence's locks are left to give back.
                changing = false;
            } else if (Gone(popupItem)) {
                abandoned = true;
            } else {
                Step("OnDidEnter", [&] {
                    Require(popupItem)->OnDidEnter(popupItem->param());
                    PopupEvent::PublishOnDidEnter();
                });
                if (Gone(popupItem)) {
                    abandoned = true;
                } else {
                    // Cleared only after OnDidEnter, so a Close called from that hook has no
                    // effect. The back key is connected last, once the popup can be closed.
                    S().isChanging = false;
                    changing = false;
                    if (EscapeButtonHandler* escape = EscapeButtonHandler::Instance())
                        escape->PushListener(popupItem->popupRef().Get());
                }
            }
        }
        if (abandoned) {
            // The flag and locks are given back before the close callback runs, so that callback
            // can open another popup.
            S().isChanging = false;
            changing = false;
            locks.UnlockEscape();
            locks.UnlockScreen();
            AbandonSequence(popupItem, "ShowInternalAsync");
        }
        locks.UnlockEscape();
        locks.UnlockScreen();
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
    // Reached with changing still true only after an exception; otherwise the flag would stay set
    // and block later sequences.
    if (changing) S().isChanging = false;
    locks.UnlockEscape();
    locks.UnlockScreen();
    GuardEnd("ShowInternalAsync", start);
    // A popup that vanished while opening is treated as closed, so the one queued behind it still
    // gets its turn.
    if (abandoned) {
        engine::Task<void> next = CheckNextPopup(std::move(popupItem));
        co_await next;
    }
}

// --- closing ---

void PopupManager::CloseBefore(const ItemPtr& popupItem) {
    // Set before the hook, so a Show or Close made from OnWillLeave is refused instead of mixing
    // into this sequence.
    S().isChanging = true;
    IPopupHandler* popup = Require(popupItem);
    DeveloperHooks::RemoveKeyBindings(popup);
    DeveloperHooks::RemoveCheatButtons(popup);
    Step("OnWillLeave", [&] {
        Require(popupItem)->OnWillLeave();
        PopupEvent::PublishOnWillLeave();
    });
}

void PopupManager::CloseAfter(const ItemPtr& popupItem) {
    Debugger::Verbose("PopupManager.CloseAfter START");
    Step("OnDidLeave", [&] {
        Require(popupItem)->OnDidLeave();
        PopupEvent::PublishOnDidLeave();
    });
    // OnDidLeave may have destroyed the object. If it is still there, its order goes back to the
    // initial values, so the next opening starts from them.
    if (IPopupHandler* popup = popupItem->popup()) {
        popup->ResetSortingOrder();
        popup->Hide();
    }
    // The closing popup's own listener: for a popup closed from under the top one, the
    // top popup keeps its back key.
    if (EscapeButtonHandler* escape = EscapeButtonHandler::Instance())
        escape->RemoveListener(static_cast<IEscapeListener*>(popupItem->popupRef().Raw()));
    S().isChanging = false;
}

engine::Task<void> PopupManager::CloseInternalAsync(ItemPtr popupItem, std::any param) {
    float start = GuardStart();
    SequenceLocks locks;
    bool changing = false;
    bool closed = false;
    try {
        Debugger::Verbose("PopupManager.CloseInternalAsync START");
        changing = true;
        locks.Lock();
        // Checked at the start, after OnWillLeave and after the animation; once the popup is gone
        // the remaining steps are skipped.
        bool abandoned = Gone(popupItem);
        if (!abandoned) {
            CloseBefore(popupItem);
            abandoned = Gone(popupItem);
        }
        if (!abandoned) {
            engine::Task<void> animating = Animate(popupItem->popup(), false);
            co_await animating;
            abandoned = Gone(popupItem);
        }
        if (!abandoned) CloseAfter(popupItem);
        // Flag and locks are released before the close callback, so the callback may open or close
        // popups itself.
        S().isChanging = false;
        changing = false;
        locks.UnlockEscape();
        locks.UnlockScreen();
        if (abandoned) {
            AbandonSequence(popupItem, "CloseInternalAsync");
        } else if (const CloseCallback& callback = popupItem->closeCallback()) {
            GuardRun(GuardStyle::Utility, "closeCallback", [&] { callback(param); });
        }
        closed = true;
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
    if (changing) S().isChanging = false;
    locks.UnlockEscape();
    locks.UnlockScreen();
    GuardEnd("CloseInternalAsync", start);
    // Not reached with closed set after an exception, in which case the follow-up is not started.
    if (closed) {
        engine::Task<void> next = CheckNextPopup(std::move(popupItem));
        co_await next;
    }
}

engine::Task<void> PopupManager::CheckNextPopup(ItemPtr popupItem) {
    std::shared_ptr<PopupItem> next = popupItem->nextPopupItem();
    if (!next) co_return;
    // The close callback may have started another popup. If A closes with B queued behind it and
    // the callback opens C, B is chained behind C; otherwise B opens now. B brings its own
    // followers along in either case.
    if (S().isChanging) {
        engine::Task<void> queued = QueueInternal(std::move(next));
        co_await queued;
    } else {
        engine::Task<void> shown = ShowInternal(std::move(next));
        co_await shown;
    }
}

PopupManager::ItemPtr PopupManager::TakeTop() {
    ItemPtr top = S().popupStack.back();
    S().popupStack.pop_back();
    return top;
}

engine::Task<void> PopupManager::CloseTask(ItemPtr popupItem, std::any param, bool destroy,
                                           std::string name) {
    // This wait also covers the opening of a follow-up, so by the time InUse looks, a popup queued
    // behind itself is back on the stack.
    engine::Task<void> closing = CloseInternalAsync(std::move(popupItem), param);
    co_await closing;
    // A popup queued again behind itself is open or waiting once more: it stays.
    if (destroy && !InUse(name)) DestroyPopup(name);
}

bool PopupManager::InUse(const std::string& popupName) {
    for (const ItemPtr& entry : S().popupStack) {
        // Looks through each stack entry and the chain waiting behind it, since a queued popup
        // needs its registered object as much as an open one.
        for (const PopupItem* item = entry.get(); item != nullptr; item = item->nextPopupItem().get()) {
            IPopupHandler* popup = item->popup();
            if (popup != nullptr && popup->GetName() == popupName) return true;
        }
    }
    return false;
}

void PopupManager::CloseByName(const std::string& popupName, std::any param, bool destroy) {
    GuardRun(GuardStyle::Utility, "CloseByName", [&] {
        if (S().isChanging || S().popupStack.empty()) return;
        auto& stack = S().popupStack;
        // Searches from the bottom, so the lowest match is closed when a name occurs twice. The
        // popups above it stay open.
        auto found = std::find_if(stack.begin(), stack.end(), [&](const ItemPtr& item) {
            IPopupHandler* popup = item->popup();
            return popup != nullptr && popup->GetName() == popupName;
        });
        if (found == stack.end()) return;
        ItemPtr item = *found;
        stack.erase(found);
        engine::Forget(CloseTask(std::move(item), Normalize(std::move(param)), destroy, popupName));
    });
}

void PopupManager::Close(std::any param, bool destroy) {
    GuardRun(GuardStyle::Utility, "Close", [&] {
        if (S().isChanging || S().popupStack.empty()) return;
        IPopupHandler* top = Require(S().popupStack.back());
        // The name is read while the popup still exists; CloseTask needs it after the close, when
        // the object may be gone.
        std::string name = top->GetName();
        ItemPtr item = TakeTop();
        engine::Forget(CloseTask(std::move(item), Normalize(std::move(param)), destroy, name));
    });
}

engine::Task<void> PopupManager::CloseAllTask(std::any param, bool destroy) {
    try {
        // The stack is tested anew each round because closing a popup opens the one queued behind
        // it, which is then closed by a later round. Each close callback receives the same param.
        while (!S().popupStack.empty()) {
            ItemPtr item = TakeTop();
            IPopupHandler* popup = item->popup();
            std::string name = popup != nullptr ? popup->GetName() : std::string();
            engine::Task<void> closing = CloseInternalAsync(std::move(item), param);
            co_await closing;
            if (destroy && !name.empty()) DestroyPopup(name);
        }
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
}

void PopupManager::CloseAll(std::any param, bool destroy) {
    if (S().isChanging) return;
    engine::Forget(CloseAllTask(Normalize(std::move(param)), destroy));
}

std::int32_t PopupManager::CloseImmediate(std::any param) {
    return NAVLOR_GUARD_STATUS() {
        // Having nothing to close, or a sequence already running, counts as Success, so the status
        // does not prove that a popup was closed.
        if (S().isChanging || S().popupStack.empty()) return TivraConstants::Success;
        std::any result = Normalize(std::move(param));
        ItemPtr item = TakeTop();
        SequenceLocks locks;
        bool changing = true;
        try {
            locks.Lock();
            // The two halves of a close run back to back with no animation between them. Unlike
            // CloseInternalAsync, this path does not go on to the popup queued behind.
            CloseBefore(item);
            CloseAfter(item);
            changing = false;
        } catch (...) {
            // CloseBefore throws when the popup is already gone. The flag and locks are restored
            // first, then the guard logs the failure and answers Fail.
            if (changing) S().isChanging = false;
            locks.UnlockEscape();
            locks.UnlockScreen();
            throw;
        }
        locks.UnlockEscape();
        locks.UnlockScreen();
        if (const CloseCallback& callback = item->closeCallback())
            GuardRun(GuardStyle::Utility, "closeCallback", [&] { callback(result); });
        return TivraConstants::Success;
    };
}

std::int32_t PopupManager::CloseAllImmediate(std::any param, bool destroy) {
    return NAVLOR_GUARD_STATUS() {
        // Closing nothing while a sequence runs, and so destroying nothing that stays open.
        if (S().isChanging) return TivraConstants::Success;
        std::any result = Normalize(std::move(param));
        // Fixed before the first close, so popups opened by close callbacks cannot prolong the
        // loop.
        int count = GetPopupStackCount();
        for (int i = 0; i < count && !S().popupStack.empty(); ++i) {
            IPopupHandler* top = S().popupStack.back()->popup();
            std::string name = top != nullptr ? top->GetName() : std::string();
            CloseImmediate(result);
            if (destroy && !name.empty()) DestroyPopup(name);
        }
        return TivraConstants::Success;
    };
}

std::int32_t PopupManager::Clear() {
    return NAVLOR_GUARD_STATUS() {
        // The callbacks below can change the stack, so the loops run over a copy that also keeps
        // the items alive.
        std::vector<ItemPtr> snapshot(S().popupStack.begin(), S().popupStack.end());
        if (!snapshot.empty()) {
            ItemPtr top = snapshot.back();
            // Only the top popup gets the leave hooks; those beneath it just have their close
            // callbacks called.
            Step("OnWillLeave", [&] {
                Require(top)->OnWillLeave();
                PopupEvent::PublishOnWillLeave();
            });
            Step("OnDidLeave", [&] {
                Require(top)->OnDidLeave();
                PopupEvent::PublishOnDidLeave();
            });
        }
        for (const ItemPtr& item : snapshot) {
            GuardRun(GuardStyle::Utility, "CallCloseCallback", [&] { item->CallCloseCallback(std::any()); });
        }
        auto& stack = S().popupStack;
        // Removes only what was there at the start, one item at a time, so a popup opened
        // meanwhile keeps its place.
        for (const ItemPtr& item : snapshot) stack.remove(item);
        // A popup opened by one of those callbacks keeps its own sequence and flag.
        if (stack.empty()) S().isChanging = false;
        return TivraConstants::Success;
    };
}

}  // namespace Navlor
