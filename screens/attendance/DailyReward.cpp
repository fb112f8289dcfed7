/*
 * Collects the parts of one attendance slot and plays the puff effect. References named by the
 * template are taken first; FindParts then fills only the empty ones by searching child names, and
 * checks that all are set. AttendanceBurst restarts its tweens from fixed values on each enable.
 */
#include "screens/attendance/DailyReward.h"

#include <deque>
#include <string_view>

#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/Assertion.h"

namespace Screens {
namespace {

// Breadth first, so a slot's own "Bg" and "Text" win over the coin's parts of those names.
engine::GameObject* Nearest(engine::GameObject* root, std::string_view name) {
    // The root itself is not matched, only its descendants; a null root finds nothing.
    if (root == nullptr) return nullptr;
    std::deque<engine::Transform*> queue;
    for (int i = 0; i < root->transform()->childCount(); ++i) queue.push_back(root->transform()->GetChild(i));
    while (!queue.empty()) {
        engine::Transform* t = queue.front();
        queue.pop_front();
        if (t == nullptr) continue;
        if (t->gameObject()->GetName() == name) return t->gameObject();
        for (int i = 0; i < t->childCount(); ++i) queue.push_back(t->GetChild(i));
    }
    return nullptr;
}

void FillIn(engine::Ref<engine::GameObject>& field, engine::GameObject* root, std::string_view name) {
    if (!field) field = Nearest(root, name);
}

}  // namespace

void DailyReward::ReadProperties(const engine::TemplateProperties& properties) {
    const auto read = [&](engine::Ref<engine::GameObject>& field, const char* key) {
        // An absent key leaves the field as it is, for FindParts to fill.
        if (properties.Has(key)) field = properties.GetReference<engine::GameObject>(key);
    };
    read(Bg, "Bg");
    read(Gift, "Gift");
    read(GiftOpened, "GiftOpened");
    read(Text, "Text");
    read(New, "New");
    read(Dust, "Dust");
    read(Coin, "Coin");
    read(Icon, "Icon");
    read(Count, "Count");
    read(CoinBg, "CoinBg");
    read(CoinText, "CoinText");
    read(Check, "Check");
}

void DailyReward::Awake() {
    FindParts();
}

void DailyReward::FindParts() {
    if (found_) return;
    // Raised even if a part stays unset, so children added later are not searched for.
    found_ = true;
    engine::GameObject* root = gameObject();
    FillIn(Bg, root, "Bg");
    FillIn(Gift, root, "Gift");
    // The child's name has an underscore, unlike the template key "GiftOpened".
    FillIn(GiftOpened, root, "Gift_Opened");
    FillIn(Text, root, "Text");
    FillIn(New, root, "New");
    FillIn(Dust, root, "Dust");
    FillIn(Coin, root, "Coin");
    FillIn(Check, root, "Check");
    // Coin must be resolved before these four, which search beneath it; starting at the slot would
    // give CoinBg the slot's own "Bg".
    FillIn(Icon, Coin.Get(), "Icon");
    FillIn(Count, Coin.Get(), "Count");
    FillIn(CoinBg, Coin.Get(), "Bg");
    FillIn(CoinText, Coin.Get(), "Text");
    for (const engine::Ref<engine::GameObject>* part :
         {&Bg, &Gift, &GiftOpened, &Text, &New, &Dust, &Coin, &Icon, &Count, &CoinBg, &CoinText, &Check})
        TivraModule::Assertion::Check(static_cast<bool>(*part), "");
}

// --- AttendanceBurst -----------------------------------------------------------------------

void AttendanceBurst::ReadProperties(const engine::TemplateProperties& properties) {
    // The current value is the fallback, so an absent key keeps the default.
    duration = properties.Get<float>("duration", duration);
    fromScale = properties.Get<float>("fromScale", fromScale);
    toScale = properties.Get<float>("toScale", toScale);
    driftY = properties.Get<float>("driftY", driftY);
}

void AttendanceBurst::OnEnable() {
    engine::Transform* t = transform();
    auto* rect = dynamic_cast<engine::RectTransform*>(t);
    if (rect != nullptr) {
        // The resting height is taken only on the first enable. With home 10 and drift 30 the puff
        // ends at 40, and the next show starts from 10 again, not 40.
        if (!placed_) homeY_ = rect->anchoredPosition().y;
        placed_ = true;
        rect->SetAnchoredPosition({rect->anchoredPosition().x, homeY_});
        if (driftY != 0) engine::Tweens::AnchorPosY(rect, homeY_ + driftY, duration);
    }
    t->SetLocalScale({fromScale, fromScale, 1});
    engine::Tweens::Scale(t, toScale, duration).SetEase(engine::Ease::OutQuad);
    for (engine::Graphic* graphic : gameObject()->GetComponentsInChildren<engine::Graphic>(false)) {
        engine::Color c = graphic->color();
        // The previous fade ended at alpha 0, so without this a repeated puff would stay
        // invisible.
        c.a = 1;
        graphic->SetColor(c);
        engine::Tweens::Fade(graphic, 0.0f, duration).SetEase(engine::Ease::InQuad);
    }
}

}  // namespace Screens
