#pragma once
// A typed observer registry: for each event interface (derived from ISubjectEvent), the set
// of objects that listen to it. An owner creates one registry, listeners subscribe under
// every event interface they implement, and the owner notifies all listeners of one
// interface by walking GetSubject's snapshot (so listeners may subscribe or unsubscribe
// during the walk). Subscribers are held strongly and compared by identity; a set's order is
// not the order of subscription.
//
// A handler class names its event interfaces for SubscribeSubjects with a nested list:
//   class UsageRecorder : public IPoolEvent, public IOtherEvent {
//   public:
//       using SubjectEvents = TivraModule::Messlo::SubjectEventList<IPoolEvent, IOtherEvent>;
//   };
// A derived class inherits its base's list; one that adds interfaces lists them all. Every
// listed type must be a base of the class (checked when compiling).
#include <concepts>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace TivraModule::Messlo {

// Marker of event interfaces.
class ISubjectEvent {
  public:
    virtual ~ISubjectEvent() = default;
};

template <typename... Events>
struct SubjectEventList {};

template <typename T>
concept SubjectEvent = std::derived_from<T, ISubjectEvent>;

class ISubjectManager {
  public:
    virtual ~ISubjectManager() = default;
};

class SubjectManager : public ISubjectManager {
  public:
    SubjectManager() = default;

    // The subscribers of I at this moment; empty when nothing ever subscribed under it.
    template <SubjectEvent I>
    std::vector<std::shared_ptr<I>> GetSubject() const {
        auto found = subjects_.find(std::type_index(typeid(I)));
        if (found == subjects_.end()) return {};
        const auto& set = static_cast<const SubjectSet<I>&>(*found->second).items;
        return std::vector<std::shared_ptr<I>>(set.begin(), set.end());
    }

    // Nothing for ISubjectEvent itself; a handler already present stays once.
    template <SubjectEvent I>
    void SubscribeSubjectSpecific(std::shared_ptr<I> handler) {
        if constexpr (std::is_same_v<I, ISubjectEvent>) {
            return;
        } else {
            if (!handler) return;
            auto& slot = subjects_[std::type_index(typeid(I))];
            if (!slot) slot = std::make_unique<SubjectSet<I>>();
            static_cast<SubjectSet<I>&>(*slot).items.insert(std::move(handler));
        }
    }

    template <SubjectEvent I>
    void UnsubscribeSubjectSpecific(const std::shared_ptr<I>& handler) {
        auto found = subjects_.find(std::type_index(typeid(I)));
        if (found == subjects_.end()) return;
        static_cast<SubjectSet<I>&>(*found->second).items.erase(handler);
    }

    // Under each event interface of T's SubjectEvents list.
    template <typename T>
    void SubscribeSubjects(const std::shared_ptr<T>& handler) {
        ForEachEvent<T>(typename T::SubjectEvents{},
                        [&]<typename I>() { SubscribeSubjectSpecific<I>(handler); });
    }

    template <typename T>
    void UnsubscribeSubjects(const std::shared_ptr<T>& handler) {
        ForEachEvent<T>(typename T::SubjectEvents{}, [&]<typename I>() {
            UnsubscribeSubjectSpecific<I>(std::static_pointer_cast<I>(handler));
        });
    }

    // Interfaces that ever had a subscriber (sets are never removed).
    std::size_t SubjectCount() const { return subjects_.size(); }

  private:
    struct SubjectSetBase {
        virtual ~SubjectSetBase() = default;
    };
    template <typename I>
    struct SubjectSet : SubjectSetBase {
        std::unordered_set<std::shared_ptr<I>> items;
    };

    template <typename T, typename... Events, typename F>
    static void ForEachEvent(SubjectEventList<Events...>, F&& visit) {
        static_assert((std::derived_from<T, Events> && ...),
                      "a listed event interface is not a base of the handler");
        static_assert((SubjectEvent<Events> && ...), "a listed type is not an event interface");
        (VisitOne<Events>(visit), ...);
    }

    template <typename I, typename F>
    static void VisitOne(F& visit) {
        if constexpr (!std::is_same_v<I, ISubjectEvent>) visit.template operator()<I>();
    }

    std::unordered_map<std::type_index, std::unique_ptr<SubjectSetBase>> subjects_;
};

}  // namespace TivraModule::Messlo
