/*
 * Runs a number label's count as a tween on num, rewriting the text at each update. The sequence
 * carries an id of its own label, through which a new Do finds and finishes the count before it.
 * Do, UpdateText and Reset get the text widget through Label, which throws when there is none, and
 * their guards take up that failure.
 */
#include "presentation/effects/CountAnimation.h"

#include <fmt/format.h>

#include <utility>

#include "engine/core/Culture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Utf.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/effects/EffectsModule.h"

namespace Screens {

// The instance id keeps the sequence ids of two labels apart, so completing one label's count
// leaves the others running.
CountAnimation::CountAnimation() : sequenceId_(fmt::format("{}_COUNT_ANIMATION", GetInstanceID())) {
    EffectsModule::RegisterTypes();
}

void CountAnimation::Awake() {
    if (!tmp) tmp = GetComponent<engine::Text>();
}

void CountAnimation::ReadProperties(const engine::TemplateProperties& properties) {
    if (auto* text = properties.GetReference<engine::Text>("tmp")) tmp = text;
    num = properties.Get<std::int32_t>("num", num);
}

engine::Text* CountAnimation::Label() {
    // The lookup is repeated here for a label used before Awake has run or whose widget was not
    // there at that time.
    if (!tmp) tmp = GetComponent<engine::Text>();
    if (!tmp) throw TivraModule::TivraException("CountAnimation.tmp: no text widget on " + GetName());
    return tmp.Get();
}

std::string CountAnimation::Format(std::int64_t value, const std::string& numOption) {
    // Any option other than "N0" gives plain digits: 1234567 stays "1234567", while "N0" gives
    // "1,234,567" where the culture separates with commas.
    if (numOption == "N0") return engine::Culture::GroupDigits(value);
    return std::to_string(value);
}

engine::Sequence CountAnimation::Do(std::int32_t target, float durationSec, bool /*needScaleAnimation*/,
                                    std::string unit, std::string numOption) {
    return TIVRA_GUARD_ZERO(Game) {
        // Called only for its exception: without a widget, Do fails here, before it touches the
        // running count or makes a sequence.
        Label();
        // The running count lands on its target; this one counts on from there.
        engine::Tweens::Complete(sequenceId_, false);
        engine::Sequence seq = engine::Tweens::CreateSequence().SetId(sequenceId_);
        engine::Ref<CountAnimation> self(this);
        // The unit and the option are copied because the updates run after Do has returned, and
        // self is tested since the label may be gone by then.
        auto update = [self, unit, numOption] {
            if (self) self->UpdateText(unit, numOption);
        };
        engine::Tween count =
            engine::Tweens::To<std::int32_t>(
                this, [this] { return num; }, [this](std::int32_t v) { num = v; }, target, durationSec)
                .OnUpdate(update)
                .OnComplete([self, target, update] {
                    if (!self) return;
                    // The exact target is stored and written once more at the end, so the final
                    // text does not depend on the last update.
                    self->num = target;
                    update();
                });
        seq.Insert(0, count);
        seq.Play();
        return seq;
    };
}

void CountAnimation::UpdateText(const std::string& unit, const std::string& numOption) {
    TIVRA_GUARD_ZERO(Game) {
        Label()->SetText(fmt::format("{}{}", Format(num, numOption), unit));
    };
}

void CountAnimation::Reset() {
    TIVRA_GUARD_ZERO(Game) {
        // A label waiting for its count reads "0", never an empty text.
        num = 0;
        Label()->SetText("0");
    };
}

std::int32_t CountAnimation::GetTextLength() const {
    // Reads tmp directly instead of through Label, so a missing widget gives 0 and no exception.
    if (!tmp) return 0;
    return static_cast<std::int32_t>(engine::Utf16Length(tmp->text()));
}

}  // namespace Screens
