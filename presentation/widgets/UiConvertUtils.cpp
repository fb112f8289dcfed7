/*
 * Projects a world point to the screen, converts it to the canvas's local space and divides by how
 * much taller the canvas is than its reference resolution. ConvertToUiPosition runs the whole
 * chain; the other two methods also serve alone. Each stage falls back to its input or to a ratio
 * of 1 when something is missing, so a caller gets a position in every handled case and learns of
 * the trouble from the console.
 */
#include "presentation/widgets/UiConvertUtils.h"

#include <cmath>
#include <string>

#include "engine/core/Console.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace TivraModule {
namespace {

void LogConversionError(std::string_view operation, std::string_view message) {
    // Both views are copied into strings because operator+ does not join string views.
    engine::Console::LogError(std::string(operation) + ": " + std::string(message));
}

}  // namespace

engine::Vector3 UiConvertUtils::ConvertToUiPosition(engine::Vector3 worldPos,
                                                    engine::Canvas* upperParentCanvas) {
    if (upperParentCanvas == nullptr) {
        LogConversionError("ConvertToUiPosition", "canvas is null");
        return worldPos;
    }
    engine::Camera* camera = upperParentCanvas->worldCamera();
    // The main camera stands in only for the projection from world to screen; canvasCamera below
    // is chosen separately.
    if (camera == nullptr) camera = engine::Camera::main();
    if (camera == nullptr) {
        LogConversionError("ConvertToUiPosition", "camera is null");
        return worldPos;
    }
    engine::Vector3 screen = camera->WorldToScreenPoint(worldPos);
    // An overlay canvas lies directly in screen space, so the rectangle conversion must get no
    // camera for it.
    engine::Camera* canvasCamera = upperParentCanvas->renderMode() == engine::RenderMode::ScreenSpaceOverlay
                                       ? nullptr
                                       : upperParentCanvas->worldCamera();
    engine::RectTransform* canvasRect = upperParentCanvas->rectTransform();
    engine::Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(canvasRect, {screen.x, screen.y},
                                                                     canvasCamera, local);
    engine::Vector3 adjusted = AdjustUiPositionToRealCanvasSize(canvasRect, {local.x, local.y, 0});
    // Depth is dropped: the result lies in the canvas plane.
    return {adjusted.x, adjusted.y, 0};
}

engine::Vector3 UiConvertUtils::AdjustUiPositionToRealCanvasSize(engine::RectTransform* rectArea,
                                                                 engine::Vector3 uiPos) {
    engine::Vector2 ratio = GetCanvasRealSizeRatio(rectArea);
    // A zero ratio comes from a canvas of no height, and the finite test also catches NaN;
    // dividing by either would spoil the position.
    if (!(ratio.y != 0) || !std::isfinite(ratio.y)) {
        engine::Console::LogWarning("AdjustUiPositionToRealCanvasSize: the canvas has no height");
        return uiPos;
    }
    // Both axes use the height ratio, which keeps directions intact: a canvas 1440 high with a
    // reference of 1080 gives 4/3, so (200, 400) becomes (150, 300).
    return uiPos / ratio.y;
}

engine::Vector2 UiConvertUtils::GetCanvasRealSizeRatio(engine::RectTransform* rectArea) {
    auto* canvas = GetHighestComponentInHierarchy<engine::Canvas>(rectArea);
    auto* scaler = GetHighestComponentInHierarchy<engine::CanvasScaler>(rectArea);
    if (canvas == nullptr || scaler == nullptr || canvas->rectTransform() == nullptr) {
        engine::Console::LogWarning("GetCanvasRealSizeRatio: no canvas or canvas scaler in the hierarchy");
        return {1, 1};
    }
    engine::Vector2 reference = scaler->referenceResolution();
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // sizes.
    if (!(reference.x > 0) || !(reference.y > 0)) {
        engine::Console::LogWarning("GetCanvasRealSizeRatio: the canvas scaler has no reference resolution");
        return {1, 1};
    }
    engine::Rect rect = canvas->rectTransform()->rect();
    return {rect.width / reference.x, rect.height / reference.y};
}

}  // namespace TivraModule
