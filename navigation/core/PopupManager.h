#pragma once
// The popup stack: popups registered by name, the open ones with the last on top, each
// with a chain of queued follow-ups that open one after the other as it closes. Every
// open and close runs one fixed sequence (locks, sorting order, hooks and events, hot
// keys and cheat buttons, animation, back-key stack, unlock, close callback); while one
// runs, IsChanging() is set and show requests are dropped, closes ignored.
//
// Results travel as std::any: "RETRY", a boolean, a record, or none. A text given as a
// literal arrives as std::string.
#include <any>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/tasks/Task.h"
#include "navigation/core/HandlerRef.h"
#include "navigation/core/PopupInterfaces.h"
#include "navigation/core/PopupMemoryPolicy.h"

namespace Navlor {

using CloseCallback = std::function<void(const std::any& result)>;

// One open or queued popup.
class PopupItem {
  public:
    PopupItem(IPopupHandler* popup, std::any param, CloseCallback closeCallback);

    // Null once the popup's component is destroyed.
    IPopupHandler* popup() const { return popup_.Get(); }
    const HandlerRef<IPopupHandler>& popupRef() const { return popup_; }
    const std::any& param() const { return param_; }
    const CloseCallback& closeCallback() const { return closeCallback_; }
    const std::shared_ptr<PopupItem>& nextPopupItem() const { return next_; }

    // Appends at the end of this entry's chain.
    void QueuePopup(std::shared_ptr<PopupItem> popupItem);
    // This entry's callback, then those of its follow-ups, all with the same value; a
    // failing callback is logged and the rest of the chain still hears it.
    void CallCloseCallback(const std::any& callbackParam) const;

  private:
    HandlerRef<IPopupHandler> popup_;
    std::any param_;
    CloseCallback closeCallback_;
    std::shared_ptr<PopupItem> next_;
};

class PopupManager {
  public:
    template <typename P>
    static constexpr bool kIsParam = !std::is_invocable_v<P, const std::any&>;

    // --- opening ---
    static std::int32_t Show(const std::string& popupName);
    template <typename P>
    requires kIsParam<P>
    static std::int32_t Show(const std::string& popupName, P&& param) {
        Show(popupName, std::any(std::forward<P>(param)), CloseCallback());
        return TivraModule::TivraConstants::Success;
    }
    static std::int32_t Show(const std::string& popupName, CloseCallback closeCallback);
    static void Show(const std::string& popupName, std::any param, CloseCallback closeCallback);
    // Completes with the close result; with none when the request was dropped, the popup
    // could not be had, its follow-up was lost, or the stack was cleared.
    static engine::Task<std::any> ShowAsync(std::string popupName, std::any param = {});
    // The result when it is a T, else T's default.
    template <typename T>
    static engine::Task<T> ShowAsync(std::string popupName, std::any param = {}) {
        engine::Task<std::any> inner = ShowAsync(std::move(popupName), std::move(param));
        std::any value = co_await inner;
        if (const T* typed = std::any_cast<T>(&value)) co_return *typed;
        co_return T{};
    }
    static void Queue(const std::string& popupName, std::any param = {}, CloseCallback closeCallback = {});
    static engine::Task<std::any> QueueAsync(std::string popupName, std::any param = {});

    // --- closing ---
    static void CloseByName(const std::string& popupName, std::any param = {}, bool destroy = true);
    static void Close(std::any param = {}, bool destroy = true);
    static void CloseAll(std::any param = {}, bool destroy = true);
    static std::int32_t CloseImmediate(std::any param = {});
    static std::int32_t CloseAllImmediate(std::any param = {}, bool destroy = true);
    static std::int32_t Clear();

    // --- registry and queries ---
    static std::int32_t Add(const std::string& popupName, IPopupHandler* popup);
    static std::int32_t Remove(const std::string& popupName);
    static bool Contains(const std::string& popupName);
    static std::int32_t GetPopupCount();
    static std::int32_t ClearPopups();
    static std::int32_t GetPopupStackCount();
    static IPopupHandler* CurrentPopup();
    static std::vector<IPopupHandler*> GetOpenedPopups();
    static bool IsChanging();
    // Reading it with none set makes and keeps the default instantiate policy.
    static IPopupMemoryPolicy* MemoryPolicy();
    static void SetMemoryPolicy(std::shared_ptr<IPopupMemoryPolicy> policy);
    static IGlobalPopupAnimation* GlobalAnimation();
    static void SetGlobalAnimation(IGlobalPopupAnimation* animation);

    static void ResetForTests();

  private:
    using ItemPtr = std::shared_ptr<PopupItem>;

    static engine::Task<void> LoadOrCreatePopup(std::string popupName);
    static IPopupHandler* Lookup(const std::string& popupName);
    static engine::Task<void> ShowTask(std::string popupName, std::any param, CloseCallback closeCallback);
    static engine::Task<void> QueueTask(std::string popupName, std::any param, CloseCallback closeCallback);
    static void ServeQueueRequests();
    static engine::Task<void> ShowInternal(ItemPtr popupItem);
    static engine::Task<void> QueueInternal(ItemPtr popupItem);
    static engine::Task<void> ShowInternalAsync(ItemPtr popupItem);
    static engine::Task<void> CloseInternalAsync(ItemPtr popupItem, std::any param);
    static engine::Task<void> CloseTask(ItemPtr popupItem, std::any param, bool destroy, std::string name);
    static engine::Task<void> CloseAllTask(std::any param, bool destroy);
    static engine::Task<void> CheckNextPopup(ItemPtr popupItem);
    static engine::Task<void> Animate(IPopupHandler* popup, bool in);
    static void CloseBefore(const ItemPtr& popupItem);
    static void CloseAfter(const ItemPtr& popupItem);
    static void SetTopSortingOrder(IPopupHandler* newPopup);
    static bool InStack(const ItemPtr& popupItem);
    // Open, or queued behind an open popup.
    static bool InUse(const std::string& popupName);
    static ItemPtr TakeTop();
    static std::int32_t DestroyPopup(const std::string& popupName);
};

}  // namespace Navlor
