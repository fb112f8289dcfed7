/*
 * Performs the type registrations behind a one-time flag, then hands over to the sprite
 * registration on each call.
 */
#include "puzzle/view/ViewModule.h"

#include "engine/anim/Animator.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "presentation/effects/EffectsModule.h"
#include "presentation/pool/Recycler.h"
#include "puzzle/view/BoardTile.h"
#include "puzzle/view/BoardTileSprites.h"

namespace Puzzle::View {

void ViewModule::Install() {
    static bool installed = false;
    if (!installed) {
        // Set before the installs, so a nested call would not start them again.
        installed = true;
        engine::UiModule::Install();
        engine::WidgetsModule::Install();
        engine::Animator::Install();
        Screens::EffectsModule::RegisterTypes();
        TivraModule::Recycler::EnsureRegistered();
        TivraModule::Recycler::RegisterTemplateType<BoardTile>(BoardTileTemplate);
    }
    // Outside the flag, so sprites cleared from the library come back.
    BoardTileSprites::Register();
}

}  // namespace Puzzle::View
