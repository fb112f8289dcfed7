#pragma once
// A small table of facts about component types (which bases a type has), filled once per
// type: the canvas walk asks every component of every drawn object each frame, and a
// failed dynamic_cast compares type names. Keyed by the type's type_info; main thread only.
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace engine {

template <typename Compute>
class TypeMemo {
  public:
    explicit TypeMemo(Compute compute) : compute_(compute), slots_(64) {}

    // `object` is a polymorphic object; what `compute(object)` gave for its type.
    template <typename T>
    std::uint8_t Of(T* object) {
        const std::type_info* type = &typeid(*object);
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(type) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.type == type) return slot.value;
            if (slot.type == nullptr) break;
        }
        std::uint8_t value = compute_(object);
        Insert(type, value);
        return value;
    }

  private:
    struct Slot {
        const std::type_info* type = nullptr;
        std::uint8_t value = 0;
    };

    static std::size_t Hash(const std::type_info* type) {
        auto bits = reinterpret_cast<std::uintptr_t>(type);
        return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32);
    }

    void Insert(const std::type_info* type, std::uint8_t value) {
        if ((used_ + 1) * 2 > slots_.size()) {
            std::vector<Slot> old(slots_.size() * 2);
            old.swap(slots_);
            used_ = 0;
            for (const Slot& s : old) {
                if (s.type != nullptr) Insert(s.type, s.value);
            }
        }
        std::size_t mask = slots_.size() - 1;
        std::size_t i = Hash(type) & mask;
        while (slots_[i].type != nullptr) i = (i + 1) & mask;
        slots_[i] = {type, value};
        ++used_;
    }

    Compute compute_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace engine
