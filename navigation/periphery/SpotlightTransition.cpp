/*
 * Plays both directions of a page transition through Run, which differs between them only in start
 * size, end size and ease. Run gets the overlay from MaskImage, sets the starting size, shows the
 * canvas and awaits the size tween, whose completion hides the canvas again. The overlay is kept
 * between runs through three references that are stored together once building is done, so an
 * interrupted build is never taken for a whole one. The page arguments are not used.
 */
#include "navigation/periphery/SpotlightTransition.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/tween/TweenAwait.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/Mask.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {
namespace {

// Places the overlay above canvases that have a lower sorting order.
constexpr int kSortingOrder = 1000;

}  // namespace

SpotlightTransition::SpotlightTransition(float duration) : duration_(duration) {}

std::shared_ptr<engine::Texture2D> SpotlightTransition::GetCircleTexture(std::int32_t radius) {
    return NAVLOR_GUARD(std::shared_ptr<engine::Texture2D>{}) {
        // The pixel count grows with the square of the radius: at 4096 the side is 8192, which
        // already means 67,108,864 entries.
        if (radius < 1 || radius > 4096)
            throw TivraModule::TivraException("GetCircleTexture radius out of range");
        const int size = 2 * radius;
        auto texture = std::make_shared<engine::Texture2D>(size, size, engine::TextureFormat::Alpha8, false);
        std::vector<engine::Color> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
        const long long r2 = static_cast<long long>(radius) * radius;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                long long dx = radius - x, dy = radius - y;
                // The circle's centre is at (radius, radius) and the rim itself is left out. With
                // radius 2, pixel (1, 1) gives 1 + 1 = 2, below 4, so it is masked, while (0, 2)
                // gives 4 and stays transparent. Up to radius 4096 the limit is at most 2^24,
                // which a float holds exactly, so rounding can't move the rim.
                bool inside = static_cast<float>(dx * dx + dy * dy) < static_cast<float>(r2);
                pixels[static_cast<std::size_t>(y) * size + x] = inside ? MASKED : TRANSPARENT;
            }
        }
        texture->SetPixels(pixels);
        texture->Apply(false);
        return texture;
    };
}

engine::Image* SpotlightTransition::MaskImage() {
    return NAVLOR_GUARD_ZERO()->engine::Image* {
        // All three parts must still be alive for the overlay to be reused.
        if (_maskImage && _canvas && _bgImage) return _maskImage.Get();
        // Half an overlay (one part destroyed) is dropped and built again whole.
        if (engine::Canvas* old = _canvas.Get()) engine::Destroy(old->gameObject());

        engine::GameObject* root = engine::GameObject::Create("[SpotlightTransition]");
        auto* rootRect = root->AddComponent<engine::RectTransform>();
        auto* canvas = root->AddComponent<engine::Canvas>();
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
        canvas->SetSortingOrder(kSortingOrder);
        if (rootRect != nullptr) {
            engine::Rect area = rootRect->rect();
            // The open hole is a square 1.2 times the longer side. For 1920 by 1080 that is 2304,
            // more than the diagonal of about 2203, so the circle clears the corners.
            float m = 1.2f * std::max(area.width, area.height);
            _inSizeDelta = {m, m};
        }

        engine::GameObject* maskObject = engine::GameObject::Create("Mask");
        auto* maskRect = maskObject->AddComponent<engine::RectTransform>();
        maskRect->SetParent(root->transform(), false);
        maskRect->SetLocalScale({1, 1, 1});
        maskRect->SetLocalPosition({0, 0, 0});
        maskRect->SetSizeDelta(_outSizeDelta);
        auto* mask = maskObject->AddComponent<engine::Image>();
        mask->SetPreserveAspect(true);
        std::shared_ptr<engine::Texture2D> circle = GetCircleTexture(kCircleRadius);
        // The texture builder has its own guard and hands back an empty pointer on failure, so
        // this must be checked before the width is read.
        if (!circle) throw TivraModule::NullReferenceException("SpotlightTransition circle texture is null");
        // The sprite takes in the whole 600 by 600 texture and pivots on its middle, so the hole
        // stays centred while its size changes.
        mask->SetSprite(engine::Sprite::Create(
            circle,
            engine::Rect{0, 0, static_cast<float>(circle->width()), static_cast<float>(circle->height())},
            {0.5f, 0.5f}, 100.0f));
        auto* stencil = maskObject->AddComponent<engine::Mask>();
        // The circle only shapes what its children show and is not drawn itself.
        stencil->SetShowMaskGraphic(false);

        engine::GameObject* bgObject = engine::GameObject::Create("MaskBg");
        auto* bgRect = bgObject->AddComponent<engine::RectTransform>();
        // The black cover has to be a child of the mask object, because a mask acts on its
        // children.
        bgRect->SetParent(maskObject->transform(), false);
        bgRect->SetLocalScale({1, 1, 1});
        bgRect->SetLocalPosition({0, 0, 0});
        bgRect->SetSizeDelta({3000, 3000});
        auto* bg = bgObject->AddComponent<CutoutMaskUI>();
        bg->SetColor({0, 0, 0, 1});
        // Stays hidden until Run has set the starting size, so no wrong-sized hole is shown.
        root->SetActive(false);

        _canvas = canvas;
        _maskImage = mask;
        _bgImage = bg;
        return mask;
    };
}

engine::Task<std::int32_t> SpotlightTransition::TransitionOut(IPageHandler*) {
    return Run(true);
}

engine::Task<std::int32_t> SpotlightTransition::TransitionIn(IPageHandler*) {
    return Run(false);
}

engine::Task<std::int32_t> SpotlightTransition::Run(bool out) {
    std::function<engine::Task<void>()> play = [this, out] {
        // Must come before _canvas and the sizes are read, since a rebuild replaces the canvas and
        // recomputes _inSizeDelta.
        engine::Image* mask = MaskImage();
        engine::Canvas* canvas = _canvas.Get();
        if (mask == nullptr || canvas == nullptr)
            throw TivraModule::NullReferenceException("SpotlightTransition overlay is null");
        auto* rect = dynamic_cast<engine::RectTransform*>(mask->transform());
        if (rect == nullptr)
            throw TivraModule::NullReferenceException("SpotlightTransition mask has no rect");
        // With an open size of 2304, going out runs from 2304 to 0 and coming in from 0 to 2304.
        engine::Vector2 from = out ? _inSizeDelta : _outSizeDelta;
        engine::Vector2 to = out ? _outSizeDelta : _inSizeDelta;
        rect->SetSizeDelta(from);
        canvas->gameObject()->SetActive(true);
        engine::Ref<engine::Canvas> hidden = canvas;
        // Each direction takes half the duration: a 1 second transition spends 0.5 going out and
        // 0.5 coming in.
        engine::Tween sizing = engine::Tweens::SizeDelta(rect, to, duration_ * 0.5f);
        sizing.SetEase(out ? engine::Ease::OutQuad : engine::Ease::InQuad);
        sizing.OnComplete([hidden] {
            if (engine::Canvas* done = hidden.Get()) done->gameObject()->SetActive(false);
        });
        return engine::AwaitTween(sizing);
    };
    return GuardedPlay(out ? "TransitionOut" : "TransitionIn", std::move(play));
}

}  // namespace Navlor
