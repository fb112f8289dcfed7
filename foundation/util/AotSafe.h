#pragma once
// Walks a sequence that arrives as an untyped object. C++ cannot ask an arbitrary object
// for its enumerator, so the sequence types that may arrive are registered once (the
// common vectors are); each element is handed over as the requested type, unconverted.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace Korvane {

class AotSafe {
  public:
    using ElementVisitor = std::function<void(const std::any& element)>;

    AotSafe() = default;  // carries nothing

    // Lets sequences of type C (held by value, by pointer or by shared pointer) be walked.
    template <typename C>
    static void RegisterSequence() {
        auto& table = Walkers();
        table[std::type_index(typeid(C))] = [](const std::any& held, const ElementVisitor& visit) {
            WalkSequence(std::any_cast<const C&>(held), visit);
        };
        table[std::type_index(typeid(const C*))] = [](const std::any& held, const ElementVisitor& visit) {
            WalkSequence(Deref(std::any_cast<const C*>(held)), visit);
        };
        table[std::type_index(typeid(C*))] = [](const std::any& held, const ElementVisitor& visit) {
            WalkSequence(Deref(std::any_cast<C*>(held)), visit);
        };
        table[std::type_index(typeid(std::shared_ptr<C>))] = [](const std::any& held,
                                                                const ElementVisitor& visit) {
            WalkSequence(Deref(std::any_cast<const std::shared_ptr<C>&>(held).get()), visit);
        };
        table[std::type_index(typeid(std::shared_ptr<const C>))] = [](const std::any& held,
                                                                      const ElementVisitor& visit) {
            WalkSequence(Deref(std::any_cast<const std::shared_ptr<const C>&>(held).get()), visit);
        };
    }

    // Fail at once, silently, for an absent object; otherwise Fail (logged) when the object
    // is no registered sequence, an element is not a T, or the action fails.
    template <typename T, typename F>
    static std::int32_t ForEach(const std::any& enumerable, F&& action) {
        if (!enumerable.has_value()) return TivraModule::TivraConstants::Fail;
        return TivraModule::GuardRun(
            TivraModule::GuardStyle::ProfiledPlatform, "ForEach", TivraModule::TivraConstants::Fail, [&] {
                Walk(enumerable, [&](const std::any& element) { action(std::any_cast<const T&>(element)); });
                return TivraModule::TivraConstants::Success;
            });
    }

  private:
    using Walker = void (*)(const std::any& held, const ElementVisitor& visit);

    template <typename C>
    static void WalkSequence(const C& sequence, const ElementVisitor& visit) {
        for (const auto& element : sequence) visit(std::any(element));
    }
    template <typename C>
    static const C& Deref(const C* sequence) {
        if (sequence == nullptr) throw TivraModule::NullReferenceException();
        return *sequence;
    }

    static std::map<std::type_index, Walker>& Walkers();
    static void Walk(const std::any& enumerable, const ElementVisitor& visit);
};

}  // namespace Korvane
