/*
 * Turns the device's safe area into anchors by passing one rectangle through a chain of
 * extensions. Start collects the extensions and runs the first pass; Update polls them and runs
 * UpdateAnchor again when one asks. In a pass, every extension first edits the rectangle in
 * pixels, then it is divided by the screen size, then every extension edits the fractions. Each
 * extension sees what the earlier ones left, so their order matters. The notch offsets and the
 * portrait cap work in the ratio pass only.
 */
#include "presentation/safearea/ExtensibleSafeArea.h"

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/safearea/SafeAreaRect.h"

namespace TivraModule {

// Leaves out references that have become empty, so the result can be shorter than the stored list.
std::vector<AbstractSafeAreaExtension*> ExtensibleSafeArea::extensions() const {
    std::vector<AbstractSafeAreaExtension*> out;
    for (const auto& e : extensions_)
        if (e) out.push_back(e.Get());
    return out;
}

void ExtensibleSafeArea::Start() {
    TIVRA_GUARD_ZERO(Utility) {
        // The rectangle and the extensions are looked up here only; an extension added later takes
        // no part. This must come before UpdateAnchor, which would otherwise have no rectangle to
        // write to.
        rectArea_ = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
        extensions_.clear();
        for (AbstractSafeAreaExtension* e : GetComponents<AbstractSafeAreaExtension>())
            extensions_.emplace_back(e);
    };
    UpdateAnchor();
}

void ExtensibleSafeArea::Update() {
    if (NeedUpdate()) UpdateAnchor();
}

bool ExtensibleSafeArea::NeedUpdate() {
    return TIVRA_GUARD_ZERO(Utility) {
        // Stopping early means later extensions are not asked this frame. One that remembers what
        // it last saw, as PortraitSafeArea does, then reports its change on a later frame, which
        // costs one more pass.
        for (const auto& e : extensions_)
            if (e && e->NeedUpdate()) return true;
        return false;
    };
}

void ExtensibleSafeArea::UpdateAnchor() {
    TIVRA_GUARD_ZERO(Utility) {
        const int screenWidth = engine::Screen::width();
        const int screenHeight = engine::Screen::height();
        engine::Rect area = SafeAreaRect::DeviceSafeArea();
        if (engine::Application::isEditor() && fakeNotch) {
            // On a 2000-pixel screen notch is 100: a full-height area becomes y = 100 and height =
            // 1800.
            float notch = 0.05f * static_cast<float>(screenHeight);
            SafeAreaRect::SetYMin(area, SafeAreaRect::YMin(area) + notch);
            SafeAreaRect::SetYMax(area, SafeAreaRect::YMax(area) - notch);
        }
        // Walk a copy: an extension may add or remove components while it runs.
        std::vector<AbstractSafeAreaExtension*> current = extensions();
        // The answers are ignored: an extension that returns Fail does not stop the others or the
        // anchor update.
        for (AbstractSafeAreaExtension* e : current) e->ChangeSafeAreaInPixel(area);
        engine::Rect ratio = SafeAreaRect::ToRatio(area, screenWidth, screenHeight);
        for (AbstractSafeAreaExtension* e : current) e->ChangeSafeAreaInRatio(ratio);
        engine::RectTransform* rect = rectArea_.Get();
        if (rect == nullptr) return;
        rect->SetAnchors({ratio.x, ratio.y}, {ratio.x + ratio.width, ratio.y + ratio.height});
    };
}

void ExtensibleSafeArea::ReadProperties(const engine::TemplateProperties& p) {
    fakeNotch = p.Get<bool>("fakeNotch", fakeNotch);
}

// --- notch offsets ---

std::int32_t IosNotchOffsetSafeAreaExtension::ChangeSafeAreaInPixel(engine::Rect&) {
    return TivraConstants::Success;
}

std::int32_t IosNotchOffsetSafeAreaExtension::ChangeSafeAreaInRatio(engine::Rect& safeArea) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if ((engine::Application::isEditor() && fakeDevice) || IsNotchDevice()) ChangeOffset(safeArea);
        return TivraConstants::Success;
    };
}

void IosNotchOffsetSafeAreaExtension::ChangeOffset(engine::Rect& safeArea) const {
    // Both offsets are added, so a negative top offset lowers the top edge. From y = 0.05 and
    // height = 0.9, a bottom offset of 0.02 and a top offset of -0.01 give y = 0.07 and height =
    // 0.87.
    SafeAreaRect::SetYMin(safeArea, SafeAreaRect::YMin(safeArea) + bottomRatioOffset);
    SafeAreaRect::SetYMax(safeArea, SafeAreaRect::YMax(safeArea) + topRatioOffset);
}

bool IosNotchOffsetSafeAreaExtension::IsNotchDevice() {
    if (engine::ApplicationInfo::platform() != engine::RuntimePlatform::IPhonePlayer) return false;
    engine::ScreenRect s = engine::Screen::safeArea();
    float dx = s.width - static_cast<float>(engine::Screen::width());
    float dy = s.height - static_cast<float>(engine::Screen::height());
    // Compares the squared size difference with a tiny tolerance, so float noise does not count
    // but a single pixel of inset does.
    return dx * dx + dy * dy >= 1e-10f;
}

void IosNotchOffsetSafeAreaExtension::ReadProperties(const engine::TemplateProperties& p) {
    topRatioOffset = p.Get<float>("topRatioOffset", topRatioOffset);
    bottomRatioOffset = p.Get<float>("bottomRatioOffset", bottomRatioOffset);
    fakeDevice = p.Get<bool>("fakeDevice", fakeDevice);
}

// --- portrait cap ---

bool PortraitSafeArea::NeedUpdate() {
    // Asking also records the size, so a change is reported once. The stored size starts at zero,
    // so the first call on a real screen answers true.
    const std::int32_t w = engine::Screen::width();
    const std::int32_t h = engine::Screen::height();
    bool changed = w != previousWidth_ || h != previousHeight_;
    previousWidth_ = w;
    previousHeight_ = h;
    return changed;
}

std::int32_t PortraitSafeArea::ChangeSafeAreaInPixel(engine::Rect&) {
    return TivraConstants::Success;
}

std::int32_t PortraitSafeArea::ChangeSafeAreaInRatio(engine::Rect& safeArea) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        const int h = engine::Screen::height();
        // Guards both divisions below; the rectangle is left as it was.
        if (h <= 0 || maxScreenHeight == 0) return TivraConstants::Fail;
        float aspect = static_cast<float>(engine::Screen::width()) / static_cast<float>(h);
        float limit = maxScreenWidth / maxScreenHeight;
        if (aspect > limit) {
            // The part of the screen width to give up, split evenly between both sides. On a 1000
            // x 1000 screen with 3:4, f is 0.25: a full-width area becomes x = 0.125 and width =
            // 0.75, which is 750 pixels for a height of 1000.
            float f = (aspect - limit) / aspect;
            safeArea.width -= f;
            safeArea.x += f * 0.5f;
        }
        return TivraConstants::Success;
    };
}

void PortraitSafeArea::ReadProperties(const engine::TemplateProperties& p) {
    maxScreenWidth = p.Get<float>("maxScreenWidth", maxScreenWidth);
    maxScreenHeight = p.Get<float>("maxScreenHeight", maxScreenHeight);
}

}  // namespace TivraModule
