#pragma once
// What every pooled object carries: its pool state and the template name it is handed
// out under. Subclasses change what giving out and taking back does to the object.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Template.h"

namespace TivraModule {

struct RECYCLE_STATE {
    std::int32_t value = 0;

    static const RECYCLE_STATE ABANDONED;
    static const RECYCLE_STATE PREPARED;
    static const RECYCLE_STATE OCCUPIED;

    bool Equals(const RECYCLE_STATE& other) const { return value == other.value; }
    std::int32_t GetHashCode() const { return value; }
    friend bool operator==(const RECYCLE_STATE& a, const RECYCLE_STATE& b) { return a.value == b.value; }
    friend bool operator==(const RECYCLE_STATE& a, std::int32_t b) { return a.value == b; }
};

inline const RECYCLE_STATE RECYCLE_STATE::ABANDONED{0};
inline const RECYCLE_STATE RECYCLE_STATE::PREPARED{1};
inline const RECYCLE_STATE RECYCLE_STATE::OCCUPIED{2};

class Recycler : public engine::Behaviour {
  public:
    // Base: recyclable once the object itself is inactive.
    virtual bool IsRecyclable() const;
    // Going back to the pool; base deactivates the object.
    virtual void Release();
    // Handed out; base activates the object.
    virtual void Reset();

    // Destroyed by ClearPool; the engine removes the object only at the frame's end.
    bool IsDestroyedByPool() const { return destroyedByPool_; }

    bool IsPrepared() const { return State == RECYCLE_STATE::PREPARED && IsRecyclable(); }

    // Reads "itemName" from a template.
    void ReadProperties(const engine::TemplateProperties& properties) override;

    // Not stored in templates: every new component starts free.
    RECYCLE_STATE State = RECYCLE_STATE::PREPARED;
    std::string itemName;

    // Registers a recycler type for templates; the pool accepts templates whose root
    // carries one of the registered types. "Recycler" and "KVRecycler" are always there.
    template <typename T>
    static void RegisterTemplateType(std::string typeName) {
        engine::TemplateRegistry::RegisterComponent<T>(typeName);
        AddTemplateType(std::move(typeName));
    }
    static bool IsTemplateType(std::string_view typeName);
    static void EnsureRegistered();

  private:
    friend class PoolManager;
    bool destroyedByPool_ = false;

    static void AddTemplateType(std::string typeName);
};

// A recycler with no behaviour of its own.
class KVRecycler : public Recycler {};

}  // namespace TivraModule
