#pragma once
// The page and popup lifecycle event hubs. Each event is an ordered list of callbacks
// without arguments, raised right after the matching hook of the page or popup; a
// subscriber reads the current page or PopupManager::CurrentPopup() to know which.
// Subscribing and unsubscribing swap the whole list atomically, so they are safe from any
// thread and never disturb a raise under way (it runs over the list it started with).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace Navlor {

class PopupManager;
class PageManager;
class GameSceneEvent;
class PopupEvent;
struct NavigationEventsAccess;

class LifecycleEvent {
  public:
    using Callback = std::function<void()>;

    explicit LifecycleEvent(std::string traceName) : traceName_(std::move(traceName)) {}

    // Appends; a callback may stand more than once. The key names it for Unsubscribe.
    void Subscribe(void (*function)());
    void Subscribe(const void* key, Callback callback);
    // Kept while `owner` lives; skipped once it is destroyed.
    void Subscribe(const engine::Object* owner, Callback callback);
    // Removes the last occurrence; nothing when absent.
    void Unsubscribe(void (*function)());
    void Unsubscribe(const void* key);
    int Count() const;
    void Clear();

  private:
    friend class PopupManager;
    friend class PageManager;
    friend class GameSceneEvent;
    friend class PopupEvent;
    friend struct NavigationEventsAccess;

    struct Entry {
        const void* key;
        Callback callback;
        engine::Ref<engine::Object> owner;
        bool hasOwner;
    };
    using List = std::vector<Entry>;

    void Append(Entry entry);
    // "<hub>.Publish<event> START", then each subscriber in order; a failing one stops the
    // raise (logged by the guard), which then answers Fail.
    std::int32_t Publish();

    std::string traceName_;
    std::atomic<std::shared_ptr<const List>> list_{std::make_shared<const List>()};
};

class GameSceneEvent {
  public:
    static LifecycleEvent OnWillEnter;
    static LifecycleEvent OnDidEnter;
    static LifecycleEvent OnWillLeave;
    static LifecycleEvent OnDidLeave;

  private:
    friend class PageManager;
    friend struct NavigationEventsAccess;
    static std::int32_t PublishOnWillEnter() { return OnWillEnter.Publish(); }
    static std::int32_t PublishOnDidEnter() { return OnDidEnter.Publish(); }
    static std::int32_t PublishOnWillLeave() { return OnWillLeave.Publish(); }
    static std::int32_t PublishOnDidLeave() { return OnDidLeave.Publish(); }
};

class PopupEvent {
  public:
    static LifecycleEvent OnWillEnter;
    static LifecycleEvent OnDidEnter;
    static LifecycleEvent OnWillLeave;
    static LifecycleEvent OnDidLeave;

  private:
    friend class PopupManager;
    friend struct NavigationEventsAccess;
    static std::int32_t PublishOnWillEnter() { return OnWillEnter.Publish(); }
    static std::int32_t PublishOnDidEnter() { return OnDidEnter.Publish(); }
    static std::int32_t PublishOnWillLeave() { return OnWillLeave.Publish(); }
    static std::int32_t PublishOnDidLeave() { return OnDidLeave.Publish(); }
};

}  // namespace Navlor
