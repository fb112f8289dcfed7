/*
 * Keeps two lists of listeners, one for focus, pause and quit and one for GUI passes, and calls
 * them when the persistent scene object reports an event. All state sits in one function-local
 * State reached through S(). Registration pairs the raw listener pointer with an engine Ref, and
 * that Ref decides whether the pointer may still be called. The application events go through
 * Deliver, which works on a sorted copy, while DeliverGui walks the live list and uses a version
 * counter to notice changes.
 */
#include "platform/events/ApplicationEventHelper.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TestResets.h"
#include "engine/core/TypeName.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/events/ApplicationEventBehaviour.h"

namespace TivraPlatform {
namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// A registered listener and the handle that tells whether it still lives.
template <typename I>
struct Entry {
    I* listener = nullptr;
    // Must be tested before listener is dereferenced: the raw pointer stays the same after the
    // object is destroyed.
    engine::Ref<engine::Object> alive;
};

struct State {
    std::vector<Entry<IApplicationEventListener>> listeners;
    std::vector<Entry<IGuiListener>> guiListeners;
    // Goes up when the GUI list gains or loses an entry and on reset; DeliverGui compares it to
    // detect a change during its walk.
    unsigned long guiVersion = 0;
    engine::Ref<engine::GameObject> node;
};

State& S() {
    // Runs once, on first use, so the test reset is registered as soon as there is state to reset.
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "TivraPlatform::ApplicationEventHelper", &ApplicationEventHelper::ResetForTests);
    static State state;
    return state;
}

template <typename I>
Entry<I> MakeEntry(I* listener) {
    if (listener == nullptr) throw TivraModule::ArgumentNullException("listener");
    // The listener interfaces do not derive from engine::Object, so this is a cross-cast at run
    // time. It succeeds only when the concrete class inherits both.
    auto* object = dynamic_cast<engine::Object*>(listener);
    if (object == nullptr)
        throw TivraModule::InvalidOperationException(
            "ApplicationEventHelper: " + engine::Demangle(typeid(*listener).name()) +
            " is not an engine object");
    return Entry<I>{listener, engine::Ref<engine::Object>(object)};
}

template <typename I>
void Prune(std::vector<Entry<I>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry<I>& e) { return !e.alive; }),
               list.end());
}

template <typename I>
bool Contains(const std::vector<Entry<I>>& list, const I* listener) {
    return std::any_of(list.begin(), list.end(), [&](const Entry<I>& e) { return e.listener == listener; });
}

template <typename I>
bool Erase(std::vector<Entry<I>>& list, const I* listener) {
    auto it =
        std::find_if(list.begin(), list.end(), [&](const Entry<I>& e) { return e.listener == listener; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

const char* Flag(bool value) {
    return value ? "True" : "False";
}

template <typename Notify>
void Deliver(const std::string& eventName, Notify notify) {
    TivraLogger::Log("ApplicationEventHelper." + eventName + " Start");
    // Dead entries must go before the loop below, which calls callbackOrder on the remaining ones
    // without testing alive.
    Prune(S().listeners);
    struct Ordered {
        Entry<IApplicationEventListener> entry;
        std::int32_t order;
    };
    // A copy, so listeners may add or remove entries during the event without disturbing the loop.
    // One added meanwhile first hears the next event; one removed meanwhile but still alive hears
    // this one.
    std::vector<Ordered> snapshot;
    snapshot.reserve(S().listeners.size());
    for (const auto& entry : S().listeners) {
        // A listener whose callbackOrder throws is sorted as 0 instead of stopping the delivery.
        std::int32_t order = GuardRun(GuardStyle::ProfiledPlatform, "callbackOrder", 0,
                                      [&] { return entry.listener->callbackOrder(); });
        snapshot.push_back({entry, order});
    }
    // Compared, not subtracted: a difference of two orders can overflow.
    std::stable_sort(snapshot.begin(), snapshot.end(),
                     [](const Ordered& a, const Ordered& b) { return a.order < b.order; });
    for (const auto& item : snapshot) {
        if (!item.entry.alive) continue;  // destroyed by an earlier listener
        IApplicationEventListener* listener = item.entry.listener;
        TivraLogger::Log("ApplicationEventHelper." + eventName + ": " +
                         engine::Demangle(typeid(*listener).name()));
        // The guard is per listener, so an exception ends that listener's call and the loop goes
        // on.
        GuardRun(GuardStyle::ProfiledPlatform, eventName, [&] { notify(*listener); });
    }
    TivraLogger::Log("ApplicationEventHelper." + eventName + " End");
}

}  // namespace

void ApplicationEventHelper::Initialize() {
    GuardRun(GuardStyle::ProfiledPlatform, "Initialize", [&] {
        // A Ref to a destroyed object tests false, so a later call builds the object again, while
        // repeated calls with a living one do nothing.
        if (S().node) return;
        TivraLogger::Log(std::string("ApplicationEventHelper.Initialize: creating ") + ObjectName);
        engine::GameObject* go = engine::GameObject::Create(ObjectName);
        if (go == nullptr)
            throw TivraModule::NullReferenceException("ApplicationEventHelper: no scene object");
        go->AddComponent<ApplicationEventBehaviour>();
        engine::DontDestroyOnLoad(go);
        // Stored last: if a step above throws, node stays empty and the next call tries again.
        S().node = go;
    });
}

std::int32_t ApplicationEventHelper::AddListener(IApplicationEventListener* listener) {
    return GuardRun(GuardStyle::ProfiledPlatform, "AddListener", TivraConstants::Fail, [&] {
        auto entry = MakeEntry(listener);
        // Pruned before the duplicate test, because a new object can be allocated at a dead one's
        // address and would then pass for already registered.
        Prune(S().listeners);
        if (!Contains(S().listeners, listener)) S().listeners.push_back(entry);
        return TivraConstants::Success;
    });
}

std::int32_t ApplicationEventHelper::RemoveListener(IApplicationEventListener* listener) {
    return GuardRun(GuardStyle::ProfiledPlatform, "RemoveListener", TivraConstants::Fail, [&] {
        // Compares addresses without dereferencing, so null or an unregistered listener is
        // harmless and still answers Success.
        Erase(S().listeners, listener);
        return TivraConstants::Success;
    });
}

std::int32_t ApplicationEventHelper::AddGuiListener(IGuiListener* listener) {
    return GuardRun(GuardStyle::ProfiledPlatform, "AddGuiListener", TivraConstants::Fail, [&] {
        auto entry = MakeEntry(listener);
        if (!Contains(S().guiListeners, listener)) {
            S().guiListeners.push_back(entry);
            // Only a real insertion counts. Adding a listener that is already registered during a
            // GUI pass does not end the pass.
            ++S().guiVersion;
        }
        return TivraConstants::Success;
    });
}

std::int32_t ApplicationEventHelper::RemoveGuiListener(IGuiListener* listener) {
    return GuardRun(GuardStyle::ProfiledPlatform, "RemoveGuiListener", TivraConstants::Fail, [&] {
        if (Erase(S().guiListeners, listener)) ++S().guiVersion;
        return TivraConstants::Success;
    });
}

void ApplicationEventHelper::DeliverFocus(bool focus) {
    Deliver(std::string("OnApplicationFocus(") + Flag(focus) + ")",
            [focus](IApplicationEventListener& l) { l.OnApplicationFocus(focus); });
}

void ApplicationEventHelper::DeliverPause(bool pause) {
    Deliver(std::string("OnApplicationPause(") + Flag(pause) + ")",
            [pause](IApplicationEventListener& l) { l.OnApplicationPause(pause); });
}

void ApplicationEventHelper::DeliverQuit() {
    Deliver("OnApplicationQuit", [](IApplicationEventListener& l) { l.OnApplicationQuit(); });
}

void ApplicationEventHelper::DeliverGui() {
    GuardRun(GuardStyle::ProfiledPlatform, "OnGUI", [&] {
        // One guard surrounds the whole walk, so a listener that throws ends the pass for those
        // after it, unlike in Deliver.
        const unsigned long version = S().guiVersion;
        // By index over the live set: a listener may change it, which ends the pass.
        for (std::size_t i = 0; i < S().guiListeners.size(); ++i) {
            // Copied, because OnGUI may change the vector and move its storage.
            Entry<IGuiListener> entry = S().guiListeners[i];
            if (!entry.alive) continue;
            entry.listener->OnGUI();
            // Tested after each call, the last one included. If the pass began at version 4 and a
            // listener removes itself, the counter is 5 and the pass ends here.
            if (S().guiVersion != version)
                throw TivraModule::InvalidOperationException(
                    "Collection was modified; enumeration operation may not execute.");
        }
    });
}

std::size_t ApplicationEventHelper::ListenerCount() {
    Prune(S().listeners);
    return S().listeners.size();
}

std::size_t ApplicationEventHelper::GuiListenerCount() {
    return S().guiListeners.size();
}

void ApplicationEventHelper::ResetForTests() {
    S().listeners.clear();
    S().guiListeners.clear();
    // Raised rather than set to 0, so a walk in progress during the reset still sees a different
    // version.
    ++S().guiVersion;
    S().node.Reset();
}

}  // namespace TivraPlatform
