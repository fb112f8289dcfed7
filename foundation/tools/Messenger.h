/*
 * Stores listeners of differing signatures in one table by keeping each name's list inside a
 * std::any, whose type id serves as the signature. Messenger first runs the matching
 * MessengerInternal check, which only reports, then looks the name up and tests what it needs
 * again, because the check cannot stop it. Adding and removing work on a copy of the list that is
 * written back whole, so a failure before Store leaves the stored list as it was.
 */
#pragma once
// A string-keyed broadcast bus: listeners registered under an event name are called, in
// the order they were added, by every broadcast under that name with zero to three typed
// arguments. One name holds listeners of one signature only; mismatches and a missing
// required listener become warning lines, never errors reaching the caller.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/TypeName.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

// The mode only decides whether a name missing from the table draws a warning; it does not change
// what Broadcast returns in that case.
enum class MessengerMode : std::int32_t { DONT_REQUIRE_LISTENER = 0, REQUIRE_LISTENER = 1 };

// A listener. Copies share one identity, which is what RemoveListener looks for; a
// default-made callback is absent.
template <typename... Args>
class Callback {
  public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    // The constraint keeps Callback itself out: otherwise copying a non-const Callback would pick
    // this constructor and wrap it under a new identity. Each conversion from a function allocates
    // anew, so passing the same lambda twice gives two unequal callbacks. To remove a listener
    // later, keep the Callback that was added, or a copy of it.
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && std::is_invocable_v<F&, Args...>)
        Callback(F&& function)  // NOLINT: implicit, like a delegate from a method
        : function_(std::make_shared<const std::function<void(Args...)>>(std::forward<F>(function))) {}

    // Two tests are needed because a Callback built from an empty std::function has a pointer but
    // nothing to call; it counts as absent too.
    explicit operator bool() const { return function_ != nullptr && static_cast<bool>(*function_); }
    void operator()(Args... args) const {
        if (!*this) throw TivraModule::NullReferenceException();
        (*function_)(args...);
    }
    // Compares the shared pointers, not the functions behind them; two default-made callbacks are
    // equal.
    friend bool operator==(const Callback& a, const Callback& b) { return a.function_ == b.function_; }

  private:
    std::shared_ptr<const std::function<void(Args...)>> function_;
};

class MessengerInternal {
  public:
    class ListenerException : public TivraModule::TivraException {
      public:
        using TivraException::TivraException;
    };
    class BroadcastException : public TivraModule::TivraException {
      public:
        using TivraException::TivraException;
    };
    // An entry viewed as a callback of another signature.
    class InvalidCastException : public TivraModule::TivraException {
      public:
        using TivraException::TivraException;
    };

    // The listeners of one name: a list of one Callback type, or none at all.
    struct Entry {
        std::any listeners;  // std::vector<Callback<Args...>>, empty when there is no listener
        // Used for the warning texts only; signatures are compared through the type id in Holds.
        std::string typeName;
        bool HasListener() const { return listeners.has_value(); }
    };
    using Table = std::map<std::string, Entry, std::less<>>;

    static constexpr MessengerMode DEFAULT_MODE = MessengerMode::REQUIRE_LISTENER;

    // The one table of the whole bus, for the whole run.
    static Table& eventTable();

    // Does more than check: it creates an empty entry for a new name, which AddListener relies on
    // when it looks the name up right afterwards.
    template <typename... Args>
    static void OnListenerAdding(std::string_view eventType, const Callback<Args...>& listenerBeingAdded) {
        Check("OnListenerAdding", [&] {
            auto& table = eventTable();
            auto it = table.find(eventType);
            // The table's transparent comparison finds a string_view directly, so a key string is
            // built only for a new name.
            if (it == table.end()) it = table.emplace(std::string(eventType), Entry{}).first;
            const Entry& entry = it->second;
            if (entry.HasListener()) {
                // AddListener continues after this report, leaves the list unchanged and still
                // answers Success if the signature matches.
                if (!listenerBeingAdded) throw TivraModule::NullReferenceException();
                if (!Holds<Args...>(entry)) {
                    throw ListenerException(
                        "Attempting to add listener with inconsistent signature for event type " +
                        std::string(eventType) + ". Current listeners have type " + entry.typeName +
                        " and listener being added has type " + TypeNameOf<Args...>());
                }
            }
        });
    }

    // Must run before the list is changed. The first finding ends the check, in the order unknown
    // name, no listeners, absent callback, other signature, so one call reports at most one of
    // them.
    template <typename... Args>
    static void OnListenerRemoving(std::string_view eventType,
                                   const Callback<Args...>& listenerBeingRemoved) {
        Check("OnListenerRemoving", [&] {
            auto& table = eventTable();
            auto it = table.find(eventType);
            if (it == table.end()) {
                throw ListenerException("Attempting to remove listener for type " + std::string(eventType) +
                                        " but Messenger doesn't know about this event type.");
            }
            const Entry& entry = it->second;
            if (!entry.HasListener()) {
                throw ListenerException("Attempting to remove listener with for event type " +
                                        std::string(eventType) + " but current listener is null.");
            }
            if (!listenerBeingRemoved) throw TivraModule::NullReferenceException();
            if (!Holds<Args...>(entry)) {
                throw ListenerException(
                    "Attempting to remove listener with inconsistent signature for event type " +
                    std::string(eventType) + ". Current listeners have type " + entry.typeName +
                    " and listener being removed has type " + TypeNameOf<Args...>());
            }
        });
    }

    static void OnListenerRemoved(std::string_view eventType);
    static void OnBroadcasting(std::string_view eventType, MessengerMode mode);
    static BroadcastException CreateBroadcastSignatureException(std::string_view eventType);

    // The match is exact, with no conversion between argument types: a list made by Messenger<int>
    // does not match Messenger<long>. An entry without listeners holds no type and so matches no
    // signature; callers that accept one test HasListener first.
    template <typename... Args>
    static bool Holds(const Entry& entry) {
        return entry.listeners.type() == typeid(std::vector<Callback<Args...>>);
    }

    template <typename... Args>
    static std::string TypeNameOf() {
        return engine::TypeName<Callback<Args...>>();
    }

  private:
    // A check reports its finding as a warning through its own guard and lets the caller go on.
    template <typename F>
    static void Check(std::string_view name, F&& body) {
        TivraModule::GuardRun(TivraModule::GuardStyle::Utility, name, std::forward<F>(body));
    }
};

// One member per argument count: Messenger<> takes none, Messenger<T>, <T, U>, <T, U, V>.
template <typename... Args>
class Messenger {
    static_assert(sizeof...(Args) <= 3, "the bus carries at most three arguments");

  public:
    using Handler = Callback<Args...>;
    using List = std::vector<Handler>;

    static MessengerInternal::Table& eventTable() { return MessengerInternal::eventTable(); }

    // Duplicates are kept: a handler added twice is called twice per broadcast and needs two
    // removals.
    static std::int32_t AddListener(std::string_view eventType, const Handler& handler) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::Utility, "AddListener",
                                     TivraModule::TivraConstants::Fail, [&] {
                                         MessengerInternal::OnListenerAdding(eventType, handler);
                                         auto it = eventTable().find(eventType);
                                         if (it == eventTable().end()) throw MissingKey(eventType);
                                         auto& entry = it->second;
                                         // A list of another signature throws here, before
                                         // anything is written, so the existing listeners stay and
                                         // the caller gets Fail.
                                         List listeners = View(eventType, entry);
                                         if (handler) listeners.push_back(handler);
                                         Store(entry, std::move(listeners));
                                         return TivraModule::TivraConstants::Success;
                                     });
    }

    // A handler that is not in the list is no failure: the list is stored back unchanged and the
    // answer is Success.
    static std::int32_t RemoveListener(std::string_view eventType, const Handler& handler) {
        return TivraModule::GuardRun(
            TivraModule::GuardStyle::Utility, "RemoveListener", TivraModule::TivraConstants::Fail, [&] {
                MessengerInternal::OnListenerRemoving(eventType, handler);
                auto it = eventTable().find(eventType);
                // An unknown name ends here with Fail, after OnListenerRemoving has already
                // reported it.
                if (it == eventTable().end()) throw MissingKey(eventType);
                List listeners = View(eventType, it->second);
                if (handler) {
                    // Searching from the back removes the latest of several equal handlers: taking
                    // A out of A, B, A leaves A, B.
                    for (auto last = listeners.rbegin(); last != listeners.rend(); ++last) {
                        if (*last == handler) {
                            // A reverse iterator's base lies one past its element, so it is
                            // advanced first. For the element at index 2, last.base() is index 3
                            // and std::next(last).base() is index 2. The break matters as well,
                            // since erase invalidates the iterators the loop uses.
                            listeners.erase(std::next(last).base());
                            break;
                        }
                    }
                }
                // Store has to come before OnListenerRemoved, which recognises an emptied entry by
                // its reset any. That call may erase the entry, so the iterator must not be used
                // after it.
                Store(it->second, std::move(listeners));
                MessengerInternal::OnListenerRemoved(eventType);
                return TivraModule::TivraConstants::Success;
            });
    }

    static std::int32_t Broadcast(std::string_view eventType, Args... args) {
        return Broadcast(eventType, args..., MessengerInternal::DEFAULT_MODE);
    }

    static std::int32_t Broadcast(std::string_view eventType, Args... args, MessengerMode mode) {
        return TivraModule::GuardRun(
            TivraModule::GuardStyle::Utility, "Broadcast", TivraModule::TivraConstants::Fail, [&] {
                MessengerInternal::OnBroadcasting(eventType, mode);
                auto it = eventTable().find(eventType);
                // A name without an entry is still Success, even where the mode requires a
                // listener and OnBroadcasting has just warned.
                if (it == eventTable().end()) return TivraModule::TivraConstants::Success;
                if (!MessengerInternal::Holds<Args...>(it->second)) {
                    throw MessengerInternal::CreateBroadcastSignatureException(eventType);
                }
                // A copy: listeners added or removed meanwhile count from the next broadcast on.
                List listeners = std::any_cast<const List&>(it->second.listeners);
                // The copied callbacks share ownership of their functions, so a listener may
                // remove itself while it runs. One that throws ends the loop, and those after it
                // are not called.
                for (const auto& listener : listeners) listener(args...);
                return TivraModule::TivraConstants::Success;
            });
    }

  private:
    static TivraModule::TivraException MissingKey(std::string_view eventType) {
        return TivraModule::TivraException("The given key '" + std::string(eventType) +
                                           "' was not present in the dictionary.");
    }

    // The entry as this member's list; an entry of another signature cannot be viewed.
    static List View(std::string_view eventType, const MessengerInternal::Entry& entry) {
        // An entry without listeners fits any signature, so the first handler stored decides it.
        if (!entry.HasListener()) return List();
        if (!MessengerInternal::Holds<Args...>(entry)) {
            throw MessengerInternal::InvalidCastException(
                "Unable to cast the listeners of " + std::string(eventType) + " (" + entry.typeName +
                ") to " + MessengerInternal::TypeNameOf<Args...>() + ".");
        }
        return std::any_cast<const List&>(entry.listeners);
    }

    // Keeps the rule behind HasListener: the any is either empty or holds a list with at least one
    // callback, never a list of none.
    static void Store(MessengerInternal::Entry& entry, List listeners) {
        if (listeners.empty()) {
            entry.listeners.reset();
            entry.typeName.clear();
        } else {
            entry.listeners = std::move(listeners);
            entry.typeName = MessengerInternal::TypeNameOf<Args...>();
        }
    }
};
