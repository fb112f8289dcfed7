#include "presentation/effects/EffectSupport.h"

#include <cmath>
#include <utility>

#include "engine/render/SpriteLibrary.h"
#include "engine/tween/Tweens.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/effects/EffectSprites.h"

namespace Screens {

std::shared_ptr<EffectCompletion> EffectCompletion::Attach(const engine::Sequence& timeline,
                                                           std::function<void()> callback) {
    auto completion = std::make_shared<EffectCompletion>();
    completion->callback_ = std::move(callback);
    // The handler owns a reference, so the completion outlives an effect that has let go of its
    // own pointer.
    timeline.OnEnded([completion] { completion->Run(); });
    return completion;
}

void EffectCompletion::Run() {
    // Taken out first: the callback may start this effect again.
    auto callback = std::exchange(callback_, {});
    if (callback) callback();
}

engine::Sequence SilentTimeline(float seconds) {
    engine::Sequence timeline = engine::Tweens::CreateSequence();
    // NaN, infinite, zero and negative lengths become a zero wait.
    timeline.AppendInterval(std::isfinite(seconds) && seconds > 0 ? seconds : 0);
    return timeline;
}

std::shared_ptr<engine::Sprite> EffectSprite(const std::string& name) {
    if (TivraModule::SpriteCacheHelper::Manager() == nullptr) {
        if (auto sprite = engine::SpriteLibrary::Find(name)) return sprite;
        // Our own art, drawn the first time it is shown.
        if (auto sprite = EffectSprites::Get(name)) {
            engine::SpriteLibrary::Register(sprite);
            return sprite;
        }
    }
    return TivraModule::SpriteCacheHelper::Get(name);
}

}  // namespace Screens
