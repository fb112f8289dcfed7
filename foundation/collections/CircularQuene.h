#pragma once
// A growable list with a maximum count: Add drops the oldest element once the maximum is
// exceeded, Pop takes the newest. One implementation serves the platform core's class
// (global, failures logged as errors and timed through the profiler) and the framework
// core's (TivraModule::Core, failures as Debugger warnings).
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule {

// Every list operation stays; only Add applies the maximum (writing MaxCount does not trim).
template <typename T, GuardStyle Style>
class BasicCircularQuene : public std::vector<T> {
  public:
    explicit BasicCircularQuene(std::int32_t maxCount) : count_(maxCount) {}

    std::int32_t MaxCount() const { return count_; }
    void MaxCount(std::int32_t maxCount) { count_ = maxCount; }

    std::int32_t Add(T variable) {
        return GuardRun(Style, "Add", TivraConstants::Fail, [&] {
            this->push_back(std::move(variable));
            if (static_cast<std::int64_t>(this->size()) > count_) this->erase(this->begin());
            return TivraConstants::Success;
        });
    }

    // The newest element; the default value when empty (the failure is logged).
    T Pop() {
        return GuardRun(Style, "Pop", [&]() -> T {
            auto last = static_cast<std::int64_t>(this->size()) - 1;
            T item = std::move(Checks::At(*this, last));
            this->pop_back();
            return item;
        });
    }

  private:
    std::int32_t count_;  // the maximum, not the current number of elements
};

namespace Core {
template <typename T>
using CircularQuene = BasicCircularQuene<T, GuardStyle::Utility>;
}  // namespace Core

}  // namespace TivraModule

template <typename T>
using CircularQuene = TivraModule::BasicCircularQuene<T, TivraModule::GuardStyle::ProfiledPlatform>;
