#pragma once
// The registry of the saved game's context holders: each holder adds itself when made and
// leaves when destroyed, so the pool never calls a holder that is gone. The adapter gives
// the data container guarded entry points.
#include <cstdint>

namespace TivraPlatform {

class IContextHolder {
  public:
    virtual ~IContextHolder() = default;
    // True when a record is held afterwards from the key's text or fresh (see ContextHolder).
    virtual bool LoadContext() = 0;
    virtual void SaveContext() = 0;
};

class ContextPool {
  public:
    static void Add(IContextHolder* holder);
    static void Remove(IContextHolder* holder);
    static void Reset();
    // "LoadAllContext" / "SaveAllContext" to the engine log, then every holder in the order
    // added. A holder's failure reaches the caller and ends the walk.
    static void LoadAllContext();
    static void SaveAllContext();
    static std::size_t Count();
    static bool Contains(const IContextHolder* holder);
};

class ContextPoolAdapter {
  public:
    static std::int32_t Reset();
    static std::int32_t LoadAllContext();
    static std::int32_t SaveAllContext();
};

}  // namespace TivraPlatform
