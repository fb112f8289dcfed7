/*
 * Draws a black label over the screen in each GUI pass, tinted by fadeColor, while fade coroutines
 * move that colour's alpha towards a target. FadeIn heads for alpha 0, which uncovers the scene;
 * FadeOut heads for the alpha it is given. The drawing and the fades meet only in fadeColor.
 */
#include "navigation/periphery/GUISceneFader.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/graphics/KVToolTexture.h"
#include "navigation/core/NavigationGuard.h"

namespace TivraModule::Core {

std::int32_t GUISceneFader::FadeIn(float sec) {
    return NAVLOR_GUARD_STATUS() {
        engine::Forget(Fade(engine::Ref<GUISceneFader>(this), 0.0f, sec));
        return TivraConstants::Success;
    };
}

std::int32_t GUISceneFader::FadeOut(float sec, float alpha) {
    return NAVLOR_GUARD_STATUS() {
        engine::Forget(Fade(engine::Ref<GUISceneFader>(this), alpha, sec));
        return TivraConstants::Success;
    };
}

void GUISceneFader::Start() {
    NAVLOR_GUARD_ZERO() {
        backgroundStyle = engine::GUIStyle();
        // The texture itself is opaque black; the translucency comes from fadeColor, set just
        // before the label is drawn.
        backgroundStyle.normal.background = KVTool::CreateDummyTexture(32, 32, engine::Color{0, 0, 0, 1});
    };
}

void GUISceneFader::OnGUI() {
    NAVLOR_GUARD_ZERO() {
        // A fully transparent cover is not drawn at all.
        if (fadeColor.a <= 0.0f) return;
        engine::GUI::SetColor(fadeColor);
        engine::GUI::SetDepth(kDepth);
        engine::Rect area{-10.0f, -10.0f, static_cast<float>(engine::Screen::width()) + 10.0f,
                          static_cast<float>(engine::Screen::height()) + 10.0f};
        engine::GUI::Label(area, "", backgroundStyle);
    };
}

// Static and given a Ref instead of using this, so the routine can notice between frames that the
// fader was destroyed and stop.
engine::Task<void> GUISceneFader::Fade(engine::Ref<GUISceneFader> self, float alpha, float sec) {
    if (!self) co_return;
    float elapsed = 0.0f;
    engine::Color start{0, 0, 0, self->fadeColor.a};
    engine::Color target{0, 0, 0, alpha};
    // For example, from alpha 0.3 to 0 with sec 2, after 0.5 seconds t is 0.25 and alpha 0.225.
    // Clamping t keeps a long last frame from overshooting the target. A sec of zero or less
    // leaves the colour unchanged.
    while (elapsed < sec) {
        GUISceneFader* fader = self.Get();
        if (fader == nullptr) co_return;
        elapsed += static_cast<float>(engine::Time::deltaTime());
        float t = std::clamp(elapsed / sec, 0.0f, 1.0f);  // sec > 0 inside the loop
        fader->fadeColor =
            engine::Color{start.r + (target.r - start.r) * t, start.g + (target.g - start.g) * t,
                          start.b + (target.b - start.b) * t, start.a + (target.a - start.a) * t};
        engine::Task<void> frame = engine::NextFrame();
        co_await frame;
    }
}

}  // namespace TivraModule::Core
