#pragma once
// A number label that counts to its target: the score and coin displays of the play page
// and the result, mission, store and main-menu screens. Put it on the object of a Text (or
// name one as "tmp"); `Do` counts from the current number, `Reset` starts over from 0.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"

namespace Screens {

class CountAnimation : public engine::Behaviour {
  public:
    CountAnimation();

    engine::Ref<engine::Text> tmp;
    std::int32_t num = 0;

    // Counts from `num` to `target` over `durationSec` of game time. A count still running
    // on this label ends at its target first, so the new one starts from there.
    // `needScaleAnimation` is accepted and does nothing. `numOption`: "F0" plain digits,
    // "N0" digits grouped by the culture's separator. Without a text widget the failure is
    // logged and an inert sequence comes back.
    engine::Sequence Do(std::int32_t target, float durationSec, bool needScaleAnimation = false,
                        std::string unit = "", std::string numOption = "F0");
    // The text becomes `num` in `numOption` followed by `unit`.
    void UpdateText(const std::string& unit, const std::string& numOption);
    // `num` 0 and an empty text.
    void Reset();
    // In UTF-16 units, as the text's length is counted elsewhere.
    std::int32_t GetTextLength() const;

    // The id of this label's count sequence (unique per label).
    const std::string& SequenceId() const { return sequenceId_; }
    // The number as the label writes it.
    static std::string Format(std::int64_t value, const std::string& numOption);

    // "tmp": a reference to the text widget; "num".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    engine::Text* Label();

    std::string sequenceId_;
};

}  // namespace Screens
