/*
 * Forwards the facade's static calls to the PoolManager instance, which holds the object lists,
 * the templates and the recorder. The instance is looked up again on each call rather than kept.
 * An object handed back is first resolved to its Recycler, and both clears ask clearFlag before
 * they go on. Exceptions from the manager pass straight to the caller.
 */
#include "presentation/pool/Pool.h"

#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

// Throws instead of returning null, so the forwarding methods below use the result without a
// check.
PoolManager& Pool::Manager() {
    PoolManager* manager = PoolManager::Instance();
    if (manager == nullptr) throw TivraException("PoolManager is not available");
    return *manager;
}

// A null object and an object without a Recycler end in the same exception, with "null" or the
// object's name in the text. The throw must follow the assertion because there is no recycler to
// return a reference to.
Recycler& Pool::RequireRecycler(engine::GameObject* object) {
    Recycler* recycler = object != nullptr ? object->GetComponent<Recycler>() : nullptr;
    if (recycler == nullptr) {
        std::string name = object != nullptr ? object->GetName() : "null";
        Debugger::Assert(false, name + " is not 'KVRecycler' item");
        throw TivraException(name + " is not 'KVRecycler' item");
    }
    return *recycler;
}

bool Pool::Contains(const std::string& itemName) {
    return Manager().Contains(itemName);
}

void Pool::WarmUpItem(const std::string& itemName, std::int32_t count) {
    Manager().WarmUpItem(itemName, count);
}

engine::GameObject* Pool::GetItem(const std::string& itemName, engine::Transform* parent) {
    return Manager().GetItem(itemName, parent);
}

engine::Task<engine::GameObject*> Pool::GetItemAsync(std::string itemName, engine::Transform* parent) {
    return Manager().GetItemAsync(std::move(itemName), parent);
}

std::vector<engine::GameObject*> Pool::GetUsingItems(const std::string& itemName) {
    // Passed by address because the manager reads a null pointer as every template, which
    // GetUsingItemsOfAll relies on.
    return Manager().GetUsingItems(&itemName);
}

std::vector<engine::GameObject*> Pool::GetUsingItemsOfAll() {
    return Manager().GetUsingItems(nullptr);
}

bool Pool::IsOccupied(engine::GameObject* object) {
    return Manager().IsOccupied(object);
}

void Pool::Abandon(engine::GameObject* object) {
    Recycler& recycler = RequireRecycler(object);
    Manager().Abandon(recycler);
}

void Pool::AbandonImmediate(engine::GameObject* object) {
    Recycler& recycler = RequireRecycler(object);
    Manager().AbandonImmediate(recycler);
}

void Pool::Clear(bool force) {
    // With DontClear set, Clear(false) returns before the manager is looked up, while Clear(true)
    // goes ahead.
    if (clearFlag == ClearFlag::DontClear && !force) return;
    Manager().Clear();
}

void Pool::ClearPool(bool force) {
    if (clearFlag == ClearFlag::DontClear && !force) return;
    Manager().ClearPool();
}

const std::shared_ptr<IPoolRecorder>& Pool::GetRecorder() {
    return Manager().Recorder();
}

std::int32_t Pool::GetPreparedItemCount(const std::string& itemName) {
    return Manager().GetPreparedItemCount(itemName);
}

void Pool::SetWarmUpInfosEditorOnly(const std::vector<PoolSetting::WarmUpInfo>&) {}

std::vector<PoolSetting::WarmUpInfo> Pool::GetWarmUpInfosFromSetting() {
    return Manager().GetWarmUpInfosFromSetting();
}

engine::Task<void> Pool::WarmUpByRecordAsync(std::vector<PoolSetting::WarmUpInfo> warmUpInfos,
                                             PoolManager::Progress progress) {
    return Manager().WarmUpByRecordAsync(std::move(warmUpInfos), std::move(progress));
}

}  // namespace TivraModule
