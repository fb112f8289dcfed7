/*
 * Lets callers take an object by template name, hand it back and prepare copies ahead of use
 * without holding the manager. All functions are static, and clearFlag is the only variable: it
 * decides whether an unforced Clear or ClearPool does anything. The typed overloads add a
 * component lookup on top of the untyped ones. KVPool forwards to Pool, so both names work on the
 * same objects and obey the same flag.
 */
#pragma once
// The static facades of the object pool: Pool, and the older KVPool. Every call goes to
// the single PoolManager.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/tasks/Task.h"
#include "presentation/pool/PoolManager.h"

namespace TivraModule {

class Pool {
  public:
    // DontClear blocks clears made with force false; the value stays in force until a caller sets
    // it back.
    enum class ClearFlag { None = 0, DontClear = 1 };
    // Only read by the pool.
    static inline ClearFlag clearFlag = ClearFlag::None;

    // PoolManager.cpp reads its configuration through its own constants with the same text as this
    // key and RecordSimpleModeKey, so change them together.
    static constexpr const char* RecordModeToDeviceKey = "KVPoolRecordModeToDevice";
    static constexpr const char* RecordSimpleModeKey = "KVPoolRecordSimpleMode";
    static constexpr const char* RecordModeKey = "KVPoolRecordMode";

    static bool Contains(const std::string& itemName);
    static void WarmUpItem(const std::string& itemName, std::int32_t count);
    static engine::GameObject* GetItem(const std::string& itemName, engine::Transform* parent = nullptr);
    template <typename T>
    static T* GetItem(const std::string& itemName, engine::Transform* parent = nullptr) {
        // The item is taken first and T is then looked up on it. To give it back, pass the game
        // object to Abandon, not the component.
        engine::GameObject* go = GetItem(itemName, parent);
        return go != nullptr ? go->GetComponent<T>() : nullptr;
    }
    static engine::Task<engine::GameObject*> GetItemAsync(std::string itemName,
                                                          engine::Transform* parent = nullptr);
    // The default empty name lists nothing; a null name lists every template.
    static std::vector<engine::GameObject*> GetUsingItems(const std::string& itemName = "");
    static std::vector<engine::GameObject*> GetUsingItemsOfAll();
    template <typename T>
    static std::vector<engine::GameObject*> GetUsingItems(const std::string& itemName = "") {
        std::vector<engine::GameObject*> out;
        // T cannot be deduced from the argument, so this call picks the untyped overload and does
        // not recurse.
        for (engine::GameObject* go : GetUsingItems(itemName)) {
            if (go->GetComponent<T>() != nullptr) out.push_back(go);
        }
        return out;
    }
    // Throws, like Abandon, for null or for an object without a recycler; false means the recycler
    // is in another state.
    static bool IsOccupied(engine::GameObject* object);
    // Throws (after an assertion) for an object without a recycler.
    static void Abandon(engine::GameObject* object);
    // The object can be handed out again in the same frame, whereas Abandon makes it wait for a
    // later one.
    static void AbandonImmediate(engine::GameObject* object);
    static void Clear(bool force = false);
    static void ClearPool(bool force = false);
    static const std::shared_ptr<IPoolRecorder>& GetRecorder();
    // Throws for a template that is not registered yet; it does not load one.
    static std::int32_t GetPreparedItemCount(const std::string& itemName);
    static void SetWarmUpInfosEditorOnly(const std::vector<PoolSetting::WarmUpInfo>& infos);
    static std::vector<PoolSetting::WarmUpInfo> GetWarmUpInfosFromSetting();
    static engine::Task<void> WarmUpByRecordAsync(std::vector<PoolSetting::WarmUpInfo> warmUpInfos,
                                                  PoolManager::Progress progress = {});

  private:
    static PoolManager& Manager();
    static Recycler& RequireRecycler(engine::GameObject* object);
};

class KVPool {
  public:
    static bool Contains(const std::string& itemName) { return Pool::Contains(itemName); }
    static void WarmUpItem(const std::string& itemName, std::int32_t count) {
        Pool::WarmUpItem(itemName, count);
    }
    static engine::GameObject* GetItem(const std::string& itemName, engine::Transform* parent = nullptr) {
        return Pool::GetItem(itemName, parent);
    }
    template <typename T>
    static T* GetItem(const std::string& itemName, engine::Transform* parent = nullptr) {
        return Pool::GetItem<T>(itemName, parent);
    }
    static std::vector<engine::GameObject*> GetUsingItems(const std::string& itemName = "") {
        return Pool::GetUsingItems(itemName);
    }
    template <typename T>
    static std::vector<engine::GameObject*> GetUsingItems(const std::string& itemName = "") {
        return Pool::GetUsingItems<T>(itemName);
    }
    static void Abandon(engine::GameObject* object) { Pool::Abandon(object); }
    // Offers no force, so through KVPool a DontClear flag cannot be overridden.
    static void Clear() { Pool::Clear(false); }
};

}  // namespace TivraModule
