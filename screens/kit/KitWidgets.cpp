/*
 * Keeps three widgets in step with what they show. KitToggleView follows the Toggle on its object
 * through a callback and a check in LateUpdate, KitFitText measures again when its text or width
 * changes, and KitProgressBar turns a value into an anchor and a label.
 */
#include "screens/kit/KitWidgets.h"

#include <cmath>
#include <string>

#include "engine/core/TemplateProperties.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Toggle.h"

namespace Screens::Kit {

void KitToggleView::ReadProperties(const engine::TemplateProperties& properties) {
    on = properties.GetReference<engine::GameObject>("on");
    off = properties.GetReference<engine::GameObject>("off");
}

void KitToggleView::Awake() {
    if (auto* toggle = gameObject()->GetComponent<engine::Toggle>()) {
        // The listener is held by the toggle, so it tests this reference before use in case the
        // view has gone.
        engine::Ref<KitToggleView> self(this);
        toggle->onValueChanged.Add([self](bool) {
            if (self) self->Refresh();
        });
    }
}

void KitToggleView::Refresh() {
    auto* toggle = gameObject()->GetComponent<engine::Toggle>();
    // A missing toggle counts as off.
    bool isOn = toggle != nullptr && toggle->isOn();
    if (on) on->SetActive(isOn);
    if (off) off->SetActive(!isOn);
    shown_ = isOn ? 1 : 0;
}

void KitToggleView::LateUpdate() {
    auto* toggle = gameObject()->GetComponent<engine::Toggle>();
    const int isOn = toggle != nullptr && toggle->isOn() ? 1 : 0;
    if (isOn != shown_) Refresh();
}

void KitFitText::ReadProperties(const engine::TemplateProperties& properties) {
    maxSize = properties.Get<float>("maxSize", maxSize);
    minSize = properties.Get<float>("minSize", minSize);
}

void KitFitText::Fit() {
    auto* text = gameObject()->GetComponent<engine::Text>();
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    if (text == nullptr || rect == nullptr) return;
    const float width = rect->rect().width;
    // The width starts at -1, so the first real width gets past this check.
    if (text->text() == fitted_ && width == fittedWidth_) return;
    fitted_ = text->text();
    fittedWidth_ = width;
    // Back to full size before measuring, or a text shrunk once could not grow again.
    text->SetFontSize(maxSize);
    // For example, width 300 and needed 400 at size 48 give floor(36) = 36.
    const float needed = text->preferredWidth();
    // The width grows with the size: one step down to the size that fits.
    if (width > 0 && needed > width)
        text->SetFontSize(std::fmax(minSize, std::floor(maxSize * width / needed)));
}

void KitProgressBar::ReadProperties(const engine::TemplateProperties& properties) {
    fill = properties.GetReference<engine::GameObject>("fill");
    label = properties.GetReference<engine::Text>("label");
    value_ = properties.Get<float>("value", value_);
}

void KitProgressBar::SetValue(float value) {
    // Infinity also becomes 0, not 1, because the finite test comes before the clamp.
    value_ = std::isfinite(value) ? std::fmin(std::fmax(value, 0.0f), 1.0f) : 0.0f;
    if (fill) {
        if (auto* rect = dynamic_cast<engine::RectTransform*>(fill->transform())) {
            auto max = rect->anchorMax();
            max.x = value_;
            rect->SetAnchorMax(max);
        }
        fill->SetActive(value_ > 0.0f);
    }
    if (label) label->SetText(std::to_string(static_cast<int>(std::lround(value_ * 100))) + "%");
}

}  // namespace Screens::Kit
