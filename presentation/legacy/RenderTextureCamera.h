#pragma once
// Renders the camera beside it once into a texture, on request: the camera is switched
// off when created so it never draws on its own.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Texture2D.h"

namespace TivraModule {

class RenderTextureCamera : public engine::Behaviour {
  public:
    bool useFullScreen = false;
    std::int32_t width = 256;
    std::int32_t height = 256;
    bool useMipMap = false;

    // A new width x height texture of the camera's picture; none after a failure.
    std::shared_ptr<engine::Texture2D> BuildTexture2D();
    // Fills the given texture; fails without one.
    std::int32_t BuildTexture2D(engine::Texture2D* texture2d);
    // Renders only the background (nothing is kept).
    std::int32_t Clear();

    // "useFullScreen", "width", "height", "useMipMap".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    // The one render into a temporary target, read into `texture` unless only clearing;
    // the active target, the camera's own target and mask are put back on every path.
    void RenderOnce(engine::Texture2D* texture, bool clearOnly);
};

}  // namespace TivraModule
