#pragma once
// The combo pop-up, pooled under "PopCombo": after its delay the combo badge ("2c" for
// combo 1) flies in from the right, holds, and flies out to the left, 1.1 s in all, then
// calls back. A new Do on the same item drops the running one without its callback.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "presentation/pool/Recycler.h"

namespace Screens {

class EffectCompletion;

class PopCombo : public TivraModule::Recycler {
  public:
    using Callback = std::function<void()>;
    static constexpr float ShowSeconds = 1.1f;

    PopCombo();
    ~PopCombo() override;

    engine::Ref<engine::Image> image;
    engine::Sequence seq;

    void Do(double delay, std::int32_t combo, Callback onDone);

    // Back to the pool: a running pop-up ends there, with its callback.
    void Release() override;
    // "image": a reference to the badge image (else the first one under the object).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnDestroy() override;

  private:
    std::shared_ptr<EffectCompletion> completion_;
};

}  // namespace Screens
