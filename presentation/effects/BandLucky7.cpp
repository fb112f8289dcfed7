/*
 * Plays one pass of a word band as a tween timeline and calls the caller back when it is over. Do
 * first silences and finishes the pass still running, then sets the next word, puts the band and
 * its word at their starting places and builds the new timeline. If that setup fails, a silent
 * timeline of the same length takes its place, so the callback is still attached to something that
 * ends. The current timeline is kept in seq, which Release, OnDestroy and the destructor kill.
 */
#include "presentation/effects/BandLucky7.h"

#include <array>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/effects/EffectSprites.h"
#include "presentation/effects/EffectSupport.h"
#include "presentation/effects/EffectsModule.h"

namespace Screens {

namespace {
constexpr std::array<const char*, 3> kWords = {EffectSprites::Marvelous, EffectSprites::Super,
                                               EffectSprites::Incredible};
}

BandLucky7::BandLucky7() {
    EffectsModule::RegisterTypes();
}

BandLucky7::~BandLucky7() {
    seq.Kill();
}

void BandLucky7::ReadProperties(const engine::TemplateProperties& properties) {
    Recycler::ReadProperties(properties);
    // A reference missing from the properties leaves the member as it was, so a value set earlier
    // is not cleared.
    if (auto* w = properties.GetReference<engine::RectTransform>("words")) words = w;
    if (auto* i = properties.GetReference<engine::Image>("wordsImage")) wordsImage = i;
    textIndex = properties.Get<std::int32_t>("textIndex", textIndex);
}

void BandLucky7::SetRollingText() {
    TIVRA_GUARD_ZERO(Game) {
        // The index is brought into range before use, not after the increment: showing word 2
        // leaves textIndex at 3, and the next call turns that into 0. A negative or too large
        // value from the properties also starts again at 0.
        if (textIndex >= static_cast<std::int32_t>(kWords.size()) || textIndex < 0) textIndex = 0;
        if (!wordsImage)
            throw TivraModule::TivraException("BandLucky7.wordsImage: no word image on " + GetName());
        auto sprite = EffectSprite(kWords[static_cast<std::size_t>(textIndex)]);
        wordsImage->SetSprite(sprite);
        // Without a sprite the image is switched off, so the band runs with no word on it.
        wordsImage->SetEnabled(sprite != nullptr);
        textIndex += 1;
    };
}

void BandLucky7::Do(double /*delay*/, Callback callback) {
    // The running band jumps to its end; its caller is not told.
    if (completion_) completion_->Drop();
    // Drop has to come before Complete, since completing brings the old timeline to the end its
    // callback waits for.
    seq.Complete(false);
    engine::Sequence timeline;
    const bool shown = TIVRA_GUARD(Game, false) {
        if (!words) throw TivraModule::TivraException("BandLucky7.words: no words rectangle on " + GetName());
        if (!wordsImage)
            throw TivraModule::TivraException("BandLucky7.wordsImage: no word image on " + GetName());
        SetRollingText();
        engine::Transform* band = transform();
        // Height scale 0 folds the band flat, and the word waits 960 units to the right, so the
        // first frame shows neither in its final place.
        band->SetLocalScale({1, 0, 1});
        words->SetAnchoredPosition({960, 0});
        timeline = engine::Tweens::CreateSequence();
        timeline.Append(engine::Tweens::Scale(band, engine::Vector3{1, 1, 1}, 0.1f));
        timeline.Append(engine::Tweens::AnchorPos(words.Get(), {0, 0}, 0.5f).SetEase(engine::Ease::OutBack));
        // The steps run one after another: 0.1 + 0.5 + 0.2 + 0.5 + 0.1 = 1.4 s, which is
        // BandSeconds. Change a step and the constant together, or the silent replacement lasts a
        // different time from the real band.
        timeline.AppendInterval(0.2f);
        timeline.Append(
            engine::Tweens::LocalMove(words.Get(), {-960, 0, 0}, 0.5f).SetEase(engine::Ease::InBack));
        timeline.Append(engine::Tweens::Scale(band, engine::Vector3{1, 0, 1}, 0.1f));
        return true;
    };
    if (!shown) {
        // The failure may have come after some steps were appended, so the partial timeline is
        // killed before the silent one replaces it.
        timeline.Kill();
        timeline = SilentTimeline(BandSeconds);
    }
    seq = timeline;
    completion_ = EffectCompletion::Attach(seq, std::move(callback));
}

void BandLucky7::Release() {
    seq.Kill();
    Recycler::Release();
}

void BandLucky7::OnDestroy() {
    seq.Kill();
}

}  // namespace Screens
