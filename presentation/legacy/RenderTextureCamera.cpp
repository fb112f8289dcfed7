/*
 * Draws a camera into a temporary target and copies the pixels into a texture. Awake settles the
 * size and disables the camera, and both BuildTexture2D forms and Clear then go through
 * RenderOnce. That method redirects the camera and the active target, and a TargetRestorer on its
 * stack undoes this whether it returns or throws.
 */
#include "presentation/legacy/RenderTextureCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

namespace {

// Holds the render state from its construction to the end of the scope. It must be built before
// the camera or the active target is changed, since it saves whatever is set at that moment.
class TargetRestorer {
  public:
    TargetRestorer(engine::Camera& camera, std::shared_ptr<engine::RenderTexture> temporary)
        : camera_(&camera),
          previousActive_(engine::RenderTexture::active()),
          previousTarget_(camera.targetTexture()),
          mask_(camera.cullingMask()),
          temporary_(std::move(temporary)) {}
    // The temporary is released last, once neither the active target nor the camera points to it.
    // The camera is tested first because it may be gone by the time the render is over.
    ~TargetRestorer() {
        engine::RenderTexture::SetActive(previousActive_);
        if (camera_) {
            camera_->SetTargetTexture(previousTarget_);
            camera_->SetCullingMask(mask_);
        }
        engine::RenderTexture::ReleaseTemporary(temporary_);
    }
    // A copy would restore the state and release the temporary a second time.
    TargetRestorer(const TargetRestorer&) = delete;
    TargetRestorer& operator=(const TargetRestorer&) = delete;

  private:
    engine::Ref<engine::Camera> camera_;
    engine::RenderTexture* previousActive_;
    std::shared_ptr<engine::RenderTexture> previousTarget_;
    engine::LayerMask mask_;
    std::shared_ptr<engine::RenderTexture> temporary_;
};

}  // namespace

void RenderTextureCamera::Awake() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // The screen size is read once and replaces width and height, so a later change of screen
        // size is not followed.
        if (useFullScreen) {
            width = engine::Screen::width();
            height = engine::Screen::height();
        }
        auto* camera = GetComponent<engine::Camera>();
        if (camera == nullptr) throw TivraException("RenderTextureCamera : there is no camera beside it");
        camera->SetEnabled(false);
        return TivraConstants::Success;
    };
}

// The camera and the size are checked before anything is redirected, so those failures have
// nothing to undo.
void RenderTextureCamera::RenderOnce(engine::Texture2D* texture, bool clearOnly) {
    auto* camera = GetComponent<engine::Camera>();
    if (camera == nullptr) throw TivraException("RenderTextureCamera : there is no camera beside it");
    if (width < 1 || height < 1) throw TivraException("RenderTextureCamera : the size must be positive");
    auto temporary = engine::RenderTexture::GetTemporary(width, height, 16);
    if (!temporary) throw TivraException("RenderTextureCamera : no render target");
    TargetRestorer restorer(*camera, temporary);
    camera->SetTargetTexture(temporary);
    // ReadPixels below is given no source. It takes the active target, so this has to point to the
    // temporary by then.
    engine::RenderTexture::SetActive(temporary.get());
    // An empty mask selects no layer, which leaves just the camera's background to draw.
    if (clearOnly) camera->SetCullingMask(engine::LayerMask{0});
    camera->Render();
    if (clearOnly) return;
    // Tested after the clearOnly return, because Clear passes no texture on purpose.
    if (texture == nullptr) throw TivraException("RenderTextureCamera.BuildTexture2D : there is no texture");
    if (!texture->ReadPixels(engine::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)}, 0, 0))
        throw TivraException("RenderTextureCamera.BuildTexture2D : nothing to read");
    texture->Apply();
}

std::shared_ptr<engine::Texture2D> RenderTextureCamera::BuildTexture2D() {
    return TIVRA_GUARD_ZERO(Utility) {
        // RenderOnce makes the same check, but the texture is created before that call and needs a
        // valid size already.
        if (width < 1 || height < 1) throw TivraException("RenderTextureCamera : the size must be positive");
        auto texture =
            std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::ARGB32, useMipMap);
        RenderOnce(texture.get(), false);
        return texture;
    };
}

std::int32_t RenderTextureCamera::BuildTexture2D(engine::Texture2D* texture2d) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        RenderOnce(texture2d, false);
        return TivraConstants::Success;
    };
}

std::int32_t RenderTextureCamera::Clear() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        RenderOnce(nullptr, true);
        return TivraConstants::Success;
    };
}

// A property that is absent keeps the current value. Sizes are not checked here: one below 1 is
// refused when a render is asked for.
void RenderTextureCamera::ReadProperties(const engine::TemplateProperties& p) {
    useFullScreen = p.Get<bool>("useFullScreen", useFullScreen);
    width = p.Get<std::int32_t>("width", width);
    height = p.Get<std::int32_t>("height", height);
    useMipMap = p.Get<bool>("useMipMap", useMipMap);
}

}  // namespace TivraModule
