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

namespace {

std::string Grouped(std::int64_t value) {
    // The magnitude in unsigned arithmetic, so the smallest value has one too.
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    const std::string separator = engine::Culture::GroupSeparator();
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace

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
    if (!tmp) tmp = GetComponent<engine::Text>();
    if (!tmp) throw TivraModule::TivraException("CountAnimation.tmp: no text widget on " + GetName());
    return tmp.Get();
}

std::string CountAnimation::Format(std::int64_t value, const std::string& numOption) {
    if (numOption == "N0") return Grouped(value);
    return std::to_string(value);
}

engine::Sequence CountAnimation::Do(std::int32_t target, float durationSec, bool /*needScaleAnimation*/,
                                    std::string unit, std::string numOption) {
    return TIVRA_GUARD_ZERO(Game) {
        Label();
        // The running count lands on its target; this one counts on from there.
        engine::Tweens::Complete(sequenceId_, false);
        engine::Sequence seq = engine::Tweens::CreateSequence().SetId(sequenceId_);
        engine::Ref<CountAnimation> self(this);
        auto update = [self, unit, numOption] {
            if (self) self->UpdateText(unit, numOption);
        };
        engine::Tween count =
            engine::Tweens::To<std::int32_t>(
                this, [this] { return num; }, [this](std::int32_t v) { num = v; }, target, durationSec)
                .OnUpdate(update)
                .OnComplete([self, target, update] {
                    if (!self) return;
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
        num = 0;
        Label()->SetText("");
    };
}

std::int32_t CountAnimation::GetTextLength() const {
    if (!tmp) return 0;
    return static_cast<std::int32_t>(engine::Utf16Length(tmp->text()));
}

}  // namespace Screens
