#pragma once
// What the pop-ups and the band share: a completion that always reaches its caller, the
// timeline that stands in when an effect cannot be shown, and the sprite look-up.
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"

namespace Screens {

// One effect's callback: runs exactly once when the effect's timeline ends, whether it
// completes, is killed, or its object goes back to the pool or is destroyed first, unless
// a new start on the same effect drops it.
class EffectCompletion {
  public:
    static std::shared_ptr<EffectCompletion> Attach(const engine::Sequence& timeline,
                                                    std::function<void()> callback);
    void Drop() { callback_ = {}; }

  private:
    void Run();
    std::function<void()> callback_;
};

// A timeline that only waits: an effect that could not be built still ends on time.
engine::Sequence SilentTimeline(float seconds);

// The cached sprite of that name; without a sprite cache (tools, tests of single screens)
// the sprite library's or the effects' own art, and a miss is logged as the cache logs it.
std::shared_ptr<engine::Sprite> EffectSprite(const std::string& name);

}  // namespace Screens
