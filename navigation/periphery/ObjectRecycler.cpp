/*
 * Hands out inactive clones of a template object and takes them back by deactivating them. The
 * active flag is the only record of whether a clone is in use, so switching a clone on or off
 * elsewhere also changes its place in the pool. The list grows when no free clone is left and
 * shrinks only when Init clears it.
 */
#include "navigation/periphery/ObjectRecycler.h"

#include "engine/core/Template.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace TivraModule::Core {

// With the default fields this makes no clones, so the missing template is not touched.
ObjectRecycler::ObjectRecycler() {
    Init();
}

ObjectRecycler::ObjectRecycler(engine::GameObject* go, std::int32_t totalObjectsAtStart) {
    Init(go, totalObjectsAtStart, nullptr);
}

std::int32_t ObjectRecycler::Init() {
    return Init(parent.Get());
}

// Reuses the current template and the totalObjectsAtStart field, which the three-argument form
// does not update.
std::int32_t ObjectRecycler::Init(engine::GameObject* parentObject) {
    return Init(objectToRecycle.Get(), totalObjectsAtStart, parentObject);
}

std::int32_t ObjectRecycler::Init(engine::GameObject* go, std::int32_t count,
                                  engine::GameObject* parentObject) {
    return NAVLOR_GUARD_STATUS() {
        objectList.clear();
        objectToRecycle = go;
        parent = parentObject;
        // A count of zero or less makes no clones, and the pool then fills on demand through
        // nextFree.
        for (std::int32_t i = 0; i < count; ++i) {
            engine::GameObject* clone = MakeClone();
            clone->SetActive(false);
        }
        return TivraConstants::Success;
    };
}

engine::GameObject* ObjectRecycler::MakeClone() {
    engine::GameObject* source = objectToRecycle.Get();
    if (source == nullptr)
        throw TivraModule::NullReferenceException("ObjectRecycler.objectToRecycle is null");
    // With no living parent the clone is created without one.
    engine::GameObject* holder = parent.Get();
    engine::GameObject* clone =
        engine::Instantiate(source, holder != nullptr ? holder->transform() : nullptr);
    if (clone == nullptr) throw TivraModule::NullReferenceException("ObjectRecycler clone is null");
    // Adding to the list here means that Init and nextFree both get clones that are already part
    // of the pool.
    objectList.emplace_back(clone);
    return clone;
}

engine::GameObject* ObjectRecycler::nextFree() {
    return NAVLOR_GUARD(static_cast<engine::GameObject*>(nullptr)) {
        engine::GameObject* found = nullptr;
        for (const auto& entry : objectList) {
            engine::GameObject* clone = entry.Get();
            // Clones destroyed elsewhere keep their list entry but are passed over.
            if (clone != nullptr && !clone->activeSelf()) {
                found = clone;
                break;
            }
        }
        if (found == nullptr) found = MakeClone();
        // Activation comes before Raise, so the count of available clones no longer includes this
        // one.
        found->SetActive(true);
        Raise();
        return found;
    };
}

std::int32_t ObjectRecycler::freeObject(engine::GameObject* objectToFree) {
    return NAVLOR_GUARD_STATUS() {
        if (objectToFree == nullptr)
            throw TivraModule::NullReferenceException("ObjectRecycler objectToFree is null");
        objectToFree->SetActive(false);
        Raise();
        return TivraConstants::Success;
    };
}

std::int32_t ObjectRecycler::freeAll() {
    return NAVLOR_GUARD_STATUS() {
        for (const auto& entry : objectList)
            if (engine::GameObject* clone = entry.Get()) clone->SetActive(false);
        return TivraConstants::Success;
    };
}

// Counts only when someone listens, as it scans the whole list. With five entries, two active and
// one destroyed, it raises 2 available and 5 total.
void ObjectRecycler::Raise() {
    if (onObjectRecyclerChanged.Empty()) return;
    std::int32_t available = 0;
    for (const auto& entry : objectList) {
        engine::GameObject* clone = entry.Get();
        if (clone != nullptr && !clone->activeSelf()) ++available;
    }
    onObjectRecyclerChanged.Raise(available, static_cast<std::int32_t>(objectList.size()));
}

}  // namespace TivraModule::Core
