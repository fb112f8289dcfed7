#pragma once
// A reference to an interface that may live on a scene component: once that component is
// destroyed the reference reads as none, never as a dangling pointer. Interfaces that are
// not engine objects (plain test doubles) are taken as alive while referenced.
#include "engine/core/Object.h"

namespace Navlor {

template <typename T>
class HandlerRef {
  public:
    HandlerRef() = default;
    HandlerRef(std::nullptr_t) {}
    HandlerRef(T* target) : ptr_(target) {  // NOLINT: implicit like a pointer
        if (auto* object = dynamic_cast<engine::Object*>(target)) {
            owner_ = object;
            isObject_ = true;
        }
    }

    T* Get() const {
        if (ptr_ == nullptr) return nullptr;
        if (isObject_ && !owner_) return nullptr;
        return ptr_;
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    // The address, alive or not: for identity only, never to call through.
    T* Raw() const { return ptr_; }
    // Same target, alive or not.
    bool SameTarget(const T* other) const { return ptr_ == other; }
    bool SameTarget(const HandlerRef& other) const { return ptr_ == other.ptr_; }

  private:
    T* ptr_ = nullptr;
    engine::Ref<engine::Object> owner_;
    bool isObject_ = false;
};

}  // namespace Navlor
