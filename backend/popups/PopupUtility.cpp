/*
 * Sizes a popup's canvas to the screen orientation and turns an orientation into the word used for
 * it in names. Both functions are stateless and fold opposite directions together: left and right
 * landscape give one result, upright and upside-down portrait the other.
 */
#include "backend/popups/PopupUtility.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/TypeName.h"
#include "engine/ui/CanvasScaler.h"
#include "foundation/diagnostics/Assertion.h"

namespace Backend {

void PopupUtility::UpdateUIWithOrientation(engine::Component* context, engine::ScreenOrientation orientation) {
    if (context == nullptr) return;
    auto* scaler = context->gameObject() != nullptr ? context->gameObject()->GetComponent<engine::CanvasScaler>()
                                                    : nullptr;
    // A context without a game object and one without a scaler end in the same report. The return
    // must stay, because the scaler is dereferenced below.
    if (scaler == nullptr) {
        TivraModule::Assertion::Check(false, engine::TypeNameOf(typeid(*context)) + ".UpdateUIWithOrientation: scaler is null");
        return;
    }
    // Whatever is not one of the two landscapes counts as portrait here, without a report, so an
    // unlisted value gives 640 x 1136.
    const bool landscape = orientation == engine::ScreenOrientation::LandscapeLeft ||
                           orientation == engine::ScreenOrientation::LandscapeRight;
    scaler->SetReferenceResolution(landscape ? engine::Vector2{kLongSide, kShortSide}
                                             : engine::Vector2{kShortSide, kLongSide});
}

std::string PopupUtility::ConvertOrientationToNoDirectionName(engine::ScreenOrientation orientation) {
    switch (orientation) {
        case engine::ScreenOrientation::Portrait:
        case engine::ScreenOrientation::PortraitUpsideDown:
            return "portrait";
        case engine::ScreenOrientation::LandscapeLeft:
        case engine::ScreenOrientation::LandscapeRight:
            return "landscape";
        default:
            break;
    }
    TivraModule::Assertion::Check(
        false, fmt::format("AccountDeletionBehaviour.ConvertOrientationToNoDirectionName invalid orientation: {}",
                           static_cast<int>(orientation)));
    return "portrait";
}

}  // namespace Backend
