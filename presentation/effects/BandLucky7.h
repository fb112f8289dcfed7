#pragma once
// The lucky-seven band of the play page: the band opens, its word (marvelous, super,
// incredible in turn) swings in and out, the band closes, 1.4 s in all, then it calls
// back. The delay has no effect; a new Do ends a running band at once without its callback.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "presentation/pool/Recycler.h"

namespace Screens {

class EffectCompletion;

class BandLucky7 : public TivraModule::Recycler {
  public:
    using Callback = std::function<void()>;
    static constexpr float BandSeconds = 1.4f;

    BandLucky7();
    ~BandLucky7() override;

    engine::Ref<engine::RectTransform> words;
    engine::Ref<engine::Image> wordsImage;
    std::int32_t textIndex = 0;
    engine::Sequence seq;

    void Do(double delay, Callback callback);
    // The next word of the three.
    void SetRollingText();

    // Back to the pool: a running band ends there, with its callback.
    void Release() override;
    // "words", "wordsImage": references; "textIndex".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnDestroy() override;

  private:
    std::shared_ptr<EffectCompletion> completion_;
};

}  // namespace Screens
