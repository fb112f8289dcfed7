/*
 * Supplies the default pooling behaviour, in which the game object's active flag decides whether
 * it can be handed out again, and keeps the set of type names accepted on templates.
 * IsTemplateType registers the two built-in types before it looks, so a query needs no earlier
 * setup call.
 */
#include "presentation/pool/Recycler.h"

#include <set>

#include "engine/core/GameObject.h"

namespace TivraModule {

namespace {
std::set<std::string, std::less<>>& TemplateTypes() {
    // Built on first use, so a registration during static initialisation finds it ready.
    static std::set<std::string, std::less<>> types;
    return types;
}
}  // namespace

bool Recycler::IsRecyclable() const {
    return gameObject() != nullptr && !gameObject()->activeSelf();
}

void Recycler::Release() {
    if (gameObject() != nullptr) gameObject()->SetActive(false);
}

void Recycler::Reset() {
    if (gameObject() != nullptr) gameObject()->SetActive(true);
}

void Recycler::ReadProperties(const engine::TemplateProperties& properties) {
    itemName = properties.Get<std::string>("itemName", itemName);
}

bool Recycler::IsTemplateType(std::string_view typeName) {
    EnsureRegistered();
    return TemplateTypes().count(typeName) > 0;
}

void Recycler::EnsureRegistered() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterTemplateType<Recycler>("Recycler");
    RegisterTemplateType<KVRecycler>("KVRecycler");
}

void Recycler::AddTemplateType(std::string typeName) {
    TemplateTypes().insert(std::move(typeName));
}

}  // namespace TivraModule
