#pragma once
// A pool of idle plain objects of one item type: hands them out (or makes new ones) and
// takes them back from any thread, telling each item when it is prepared and abandoned.
// It keeps no record of the items it has handed out.
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

class IPoolable {
  public:
    virtual ~IPoolable() = default;
    virtual void OnPrepared() = 0;   // about to be used
    virtual void OnAbandoned() = 0;  // given back
};

class IPool {
  public:
    virtual ~IPool() = default;
    // Items of the pool's own type go back; anything else, and null, is ignored.
    virtual std::int32_t Abandon(const std::shared_ptr<IPoolable>& used) = 0;
};

// T derives from IPoolable and has a parameterless constructor. (Checked where an item is
// made, not on the class: an item type may name its own pool while it is still incomplete.)
template <typename T>
class SimplePool : public IPool {
  public:
    SimplePool() = default;
    explicit SimplePool(std::int32_t capacity) { Reserve(capacity); }

    // Tops the idle items up to `capacity`.
    std::int32_t Reserve(std::int32_t capacity) {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            while (IdleCount() < capacity) Put(Create());
            return TivraConstants::Success;
        };
    }

    // Adds `count` new idle items whatever the pool holds.
    std::int32_t WarmUp(std::int32_t count) {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            for (std::int32_t i = 0; i < count; ++i) Put(Create());
            return TivraConstants::Success;
        };
    }

    // An idle item, prepared again, or a new one. None when a hook fails (the taken item is
    // then not put back).
    std::shared_ptr<T> Get() {
        return TIVRA_GUARD_ZERO(Utility)->std::shared_ptr<T> {
            std::shared_ptr<T> item = Take();
            if (!item) return Create();
            item->OnPrepared();
            return item;
        };
    }

    std::int32_t Abandon(const std::shared_ptr<T>& used) {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            if (!used) throw NullReferenceException();
            used->OnAbandoned();
            Put(used);
            return TivraConstants::Success;
        };
    }

    std::int32_t Abandon(const std::shared_ptr<IPoolable>& o) override {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            if (auto item = std::dynamic_pointer_cast<T>(o)) return Abandon(item);
            return TivraConstants::Success;
        };
    }

    // Forgets the idle items without calling their hooks.
    std::int32_t Clear() {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            while (Take()) {
            }
            return TivraConstants::Success;
        };
    }

    std::int32_t IdleCount() const {
        std::lock_guard lock(mutex_);
        return static_cast<std::int32_t>(reserved_.size());
    }

  protected:
    // A new item, prepared.
    virtual std::shared_ptr<T> Create() {
        static_assert(std::derived_from<T, IPoolable> && std::default_initializable<T>,
                      "pooled items are IPoolable and default-constructible");
        return TIVRA_GUARD_ZERO(Utility)->std::shared_ptr<T> {
            auto item = std::make_shared<T>();
            item->OnPrepared();
            return item;
        };
    }

  private:
    // Each bag operation is atomic on its own; the loops above are not.
    void Put(std::shared_ptr<T> item) {
        if (!item) throw NullReferenceException();
        std::lock_guard lock(mutex_);
        reserved_.push_back(std::move(item));
    }
    std::shared_ptr<T> Take() {
        std::lock_guard lock(mutex_);
        if (reserved_.empty()) return nullptr;
        auto item = std::move(reserved_.back());
        reserved_.pop_back();
        return item;
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<T>> reserved_;
};

}  // namespace TivraModule::Utility
