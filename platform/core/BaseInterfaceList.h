#pragma once
// An ordered list of listeners: Add appends (no duplicate or null test), Remove takes out
// the first equal item, Traverse calls an action with each item and up to two more
// arguments. A failure escaping an action, or a change to the list during a traversal, ends
// it: logged, Fail. Main thread only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraPlatform {

template <typename T>
class BaseInterfaceList {
  public:
    std::int32_t Add(T newItem) {
        return Guarded("Add", [&] {
            list.push_back(std::move(newItem));
            ++version_;
        });
    }

    // Success also when the item is absent.
    std::int32_t Remove(const T& item) {
        return Guarded("Remove", [&] {
            auto found = std::find(list.begin(), list.end(), item);
            if (found == list.end()) return;
            list.erase(found);
            ++version_;
        });
    }

    template <typename Action>
    std::int32_t Traverse(Action action) {
        return Guarded("Traverse", [&] { Walk([&](T& item) { action(item); }); });
    }
    template <typename Action, typename P1>
    std::int32_t Traverse(Action action, const P1& p1) {
        return Guarded("Traverse", [&] { Walk([&](T& item) { action(item, p1); }); });
    }
    template <typename Action, typename P1, typename P2>
    std::int32_t Traverse(Action action, const P1& p1, const P2& p2) {
        return Guarded("Traverse", [&] { Walk([&](T& item) { action(item, p1, p2); }); });
    }

    std::size_t Count() const { return list.size(); }
    const std::vector<T>& Items() const { return list; }

  protected:
    std::vector<T> list;

  private:
    template <typename Body>
    static std::int32_t Guarded(const char* name, Body body) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, name,
                                     TivraModule::TivraConstants::Fail, [&] {
                                         body();
                                         return TivraModule::TivraConstants::Success;
                                     });
    }

    template <typename Visit>
    void Walk(Visit visit) {
        const unsigned long version = version_;
        for (std::size_t i = 0; i < list.size(); ++i) {
            T item = list[i];
            visit(item);
            if (version_ != version)
                throw TivraModule::InvalidOperationException(
                    "Collection was modified; enumeration operation may not execute.");
        }
    }

    unsigned long version_ = 0;
};

}  // namespace TivraPlatform
