#include "screens/store/StoreModule.h"

#include "engine/core/Template.h"
#include "presentation/effects/EffectsModule.h"
#include "screens/popups/small/SmallPopupSprites.h"
#include "screens/store/RandomBoxPopups.h"
#include "screens/store/StorePopupHandler.h"
#include "screens/store/StoreSprites.h"
#include "store/CofferoScriptable.h"

namespace Screens::StorePopups {

namespace {
template <typename T>
void RegisterOnce(const char* name) {
    if (!engine::TemplateRegistry::IsComponentRegistered(name))
        engine::TemplateRegistry::RegisterComponent<T>(name);
}
}  // namespace

void StoreModule::Install() {
    // The balance counts and the boxes rock with the effects' components.
    EffectsModule::Install();
    RegisterOnce<StorePirceTextHandler>("StorePirceTextHandler");
    RegisterOnce<StorePopupHandler>("StorePopupHandler");
    RegisterOnce<RandomBoxSelectionPopupHandler>("RandomBoxSelectionPopupHandler");
    RegisterOnce<RandomBoxPopupHandler>("RandomBoxPopupHandler");
    // The remove-ads and double-coins rows show the same icons as the push messages.
    SmallPopupSprites::Register();
    StoreSprites::Register();
    if (!::Store::CofferoScriptable::HasLoader())
        ::Store::CofferoScriptable::SetLoader(::Store::CofferoScriptable::PackagedLoader());
}

}  // namespace Screens::StorePopups
