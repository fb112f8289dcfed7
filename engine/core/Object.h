#pragma once
// Base of everything the engine owns (scene objects, components, assets), and
// Ref<T>: a generation-checked weak handle that tests false once its target is gone.
#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    std::uint32_t Slot() const { return slot_; }
    std::uint32_t Generation() const { return generation_; }

    virtual std::string GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    // Step routines hosted on this object run only while this holds (a behaviour
    // answers whether its scene object is active in the hierarchy).
    virtual bool IsRoutineHostActive() const { return true; }

    // True while the C++ object lives.
    static bool IsAlive(std::uint32_t slot, std::uint32_t generation);

    // What stops the routines an object hosts. It runs in the host's destruction sequence
    // while the host is still whole, so code unwinding inside a routine may touch it.
    using HostTeardown = void (*)(Object& host);
    static void SetHostTeardown(HostTeardown teardown);
    // Routines hosted on this object (kept by the routine runner).
    void AddHostedRoutine() { ++hostedRoutines_; }
    void RemoveHostedRoutine() {
        if (hostedRoutines_ > 0) --hostedRoutines_;
    }
    // Stops this object's routines now; scene objects call it before anything of theirs goes.
    void TearDownHosted();

  protected:
    std::string name_;

  private:
    int instanceId_;
    std::uint32_t slot_;
    std::uint32_t generation_;
    std::uint32_t hostedRoutines_ = 0;
};

namespace detail {
// Each object slot's generation, odd while an object lives in it: a handle's copy of it
// stops matching when that object dies. Grown by Object's constructor.
extern const std::uint32_t* slotGenerations;
extern std::uint32_t slotCount;
}  // namespace detail

inline bool Object::IsAlive(std::uint32_t slot, std::uint32_t generation) {
    return slot > 0 && slot < detail::slotCount && detail::slotGenerations[slot] == generation &&
           (generation & 1u) != 0;
}

template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT: implicit like a pointer
        if (target != nullptr) {
            ptr_ = target;
            const Object* base = target;
            slot_ = base->Slot();
            generation_ = base->Generation();
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return (ptr_ != nullptr && Object::IsAlive(slot_, generation_)) ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // Identity, alive or not: two refs of the same target compare equal after it dies too.
    bool SameTarget(const Ref& other) const {
        return ptr_ == other.ptr_ && slot_ == other.slot_ && generation_ == other.generation_;
    }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    // Raw address, for maps keyed by target (never dereference it).
    const void* Key() const { return ptr_; }
    void Reset() { *this = Ref(); }

  private:
    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

template <typename U, typename T>
Ref<U> RefCast(const Ref<T>& ref) {
    return Ref<U>(dynamic_cast<U*>(ref.Get()));
}

}  // namespace engine
