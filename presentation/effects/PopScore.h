#pragma once
// The score pop-up, pooled under "PopScore": "+score" rises 100 units in 1 s and fades out
// over its last 0.3 s, then calls back. The delay has no effect; a new Do on the same item
// drops the running one without its callback. Set the colour before each Do (the fade
// leaves alpha 0).
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "presentation/pool/Recycler.h"

namespace Screens {

class EffectCompletion;

class PopScore : public TivraModule::Recycler {
  public:
    using Callback = std::function<void()>;
    static constexpr float ShowSeconds = 1.0f;

    PopScore();
    ~PopScore() override;

    engine::Ref<engine::Text> text;
    engine::Sequence seq;

    void Do(double delay, std::int64_t score, Callback callback);
    void SetTextColor(engine::Color color);

    // Back to the pool: a running pop-up ends there, with its callback.
    void Release() override;
    // "text": a reference to the text widget (else the first one on the object or under it).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnDestroy() override;

  private:
    engine::Text* Label();
    std::shared_ptr<EffectCompletion> completion_;
};

}  // namespace Screens
