/*
 * Makes the characters of a text hop one after another in an endless wave. OnEnable starts
 * BounceAnimation, which walks the characters and launches a separate BounceChar routine for each
 * one in range. Each hop moves its quad's vertices directly in the shared mesh data, and OnDisable
 * stops all routines started on this component. Since the text can vanish during a wait, both
 * routines test it again after resuming.
 */
#include "presentation/texteffects/WaveText.h"

#include <cmath>
#include <cstddef>

#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/tasks/Routine.h"
#include "engine/ui/Text.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

constexpr float kPi = 3.1415927f;

// The vertex array of character i and its first vertex, or null when the layout has no
// such character (the text changed under a running hop).
std::vector<engine::Vector3>* QuadOf(engine::TextInfo& info, std::int32_t i, std::size_t& first) {
    if (i < 0 || i >= info.characterCount || static_cast<std::size_t>(i) >= info.characterInfo.size())
        return nullptr;
    const engine::TextCharacterInfo& c = info.characterInfo[static_cast<std::size_t>(i)];
    if (c.materialReferenceIndex < 0 ||
        static_cast<std::size_t>(c.materialReferenceIndex) >= info.meshInfo.size())
        return nullptr;
    auto& vertices = info.meshInfo[static_cast<std::size_t>(c.materialReferenceIndex)].vertices;
    if (c.vertexIndex < 0 || static_cast<std::size_t>(c.vertexIndex) + 4 > vertices.size()) return nullptr;
    first = static_cast<std::size_t>(c.vertexIndex);
    return &vertices;
}

// Adds to the present height instead of setting it, so several hops can act on one mesh; does
// nothing for a character the layout no longer has.
void Shift(engine::TextInfo& info, std::int32_t charIndex, float dy) {
    std::size_t v = 0;
    if (auto* vertices = QuadOf(info, charIndex, v))
        for (std::size_t k = 0; k < 4; ++k) (*vertices)[v + k].y += dy;
}

}  // namespace

void WaveText::OnEnable() {
    TIVRA_GUARD_ZERO(Utility) {
        if (!targetText) throw TivraException("WaveText: targetText is not set");
        // Owned by this component, which is what lets StopAll in OnDisable end it; enabling again
        // begins anew with startDelay.
        engine::StartRoutine(engine::Ref<engine::Object>(this), BounceAnimation());
    };
}

void WaveText::OnDisable() {
    TIVRA_GUARD_ZERO(Utility) {
        engine::StopAll(this);
    };
}

engine::RoutineGenerator WaveText::BounceAnimation() {
    co_yield engine::WaitSeconds{startDelay};
    engine::Ref<engine::Text> alive = targetText;
    if (!alive) co_return;
    const engine::TextInfo& info = alive->textInfo();
    for (;;) {
        for (std::int32_t i = 0; alive && i < info.characterCount; ++i) {
            if (static_cast<std::size_t>(i) >= info.characterInfo.size()) break;
            if (!info.characterInfo[static_cast<std::size_t>(i)].isVisible) continue;
            // Both ends are included and count layout positions, invisible characters too: with 0
            // to 2, "A BC" hops A and B, as C is at 3. Skipped characters cost no charInterval.
            if (i < startIndex || i > endIndex) continue;
            co_yield engine::WaitSeconds{charInterval};
            if (!alive) co_return;
            // Not waited for, so neighboring hops overlap whenever charInterval is shorter than
            // one hop.
            engine::StartRoutine(engine::Ref<engine::Object>(this), BounceChar(i, bounceHeight, bounceSpeed));
        }
        // Reached on every pass, even when no character qualifies, so the endless loop still
        // yields.
        co_yield engine::WaitSeconds{bounceInterval};
        if (!alive) co_return;
    }
}

engine::RoutineGenerator WaveText::BounceChar(std::int32_t charIndex, float height, float speed) {
    engine::Text* text = targetText.Get();
    if (text == nullptr) co_return;
    engine::Ref<engine::Text> alive(text);
    float timer = 0;
    do {
        // The timer is a sine angle, so a hop is half a wave lasting about pi / speed seconds:
        // speed 5 gives roughly 0.63 s, with the full height reached at pi / 2.
        timer += static_cast<float>(engine::Time::deltaTime()) * speed;
        const float offset = height * std::sin(timer);
        Shift(text->mutableTextInfo(), charIndex, offset);
        text->UpdateVertexData();
        co_yield nullptr;
        if (!alive) co_return;
        // Takes back exactly what this hop added before the next offset goes on; otherwise the
        // offsets would pile up frame by frame. Other hops' shifts stay untouched.
        Shift(text->mutableTextInfo(), charIndex, -offset);
    } while (timer < kPi);
}

void WaveText::ReadProperties(const engine::TemplateProperties& p) {
    Behaviour::ReadProperties(p);
    if (auto* text = p.GetReference<engine::Text>("targetText")) targetText = text;
    startIndex = p.Get("startIndex", startIndex);
    endIndex = p.Get("endIndex", endIndex);
    bounceHeight = p.Get("bounceHeight", bounceHeight);
    bounceSpeed = p.Get("bounceSpeed", bounceSpeed);
    startDelay = p.Get("startDelay", startDelay);
    bounceInterval = p.Get("bounceInterval", bounceInterval);
    charInterval = p.Get("charInterval", charInterval);
}

}  // namespace TivraModule
