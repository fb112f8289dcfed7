/*
 * Turns the stored attendance window into payments, day marks and slot visuals. Entering the popup
 * runs Collect, which reads the start and last collection from PlayerPrefs, marks the days up to
 * today and hands each slot a status. A day that pays is marked and saved before the wallet is
 * credited. The TODAY status starts CoDailyReward, which takes RunStep through steps 1 to 12 and
 * yields the wait each one returns. Step 1 hides the confirm button, and ShowConfirm brings it
 * back after the last step or after a step that throws.
 */
#include "screens/attendance/DailyRewardPopupHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Graphic.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "presentation/popupanim/PopupAnimationUi.h"
#include "presentation/sound/KVSoundHelper.h"
#include "presentation/ui/SceneObjectExt2Ui.h"
#include "screens/RewardWindow.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"
#include "store/Wallet.h"

namespace Screens {
namespace {

using TivraModule::GuardStyle;
using Ui = TivraModule::SceneObjectExt2Ui;

// Maps channels from 0..255 to 0..1 with full alpha; 126 becomes about 0.494.
constexpr engine::Color Rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            1};
}
constexpr engine::Color kTextFuture = Rgb(255, 255, 255);
constexpr engine::Color kTextPast = Rgb(126, 139, 194);
constexpr engine::Color kBgFuture = Rgb(43, 48, 63);
constexpr engine::Color kBgPast = Rgb(28, 32, 44);
// About 0.169. Both the PAST drawing and step 11 use it, so a freshly collected icon ends as faint
// as one drawn on a later opening.
constexpr float kIconPastAlpha = 43.0f / 255.0f;
// Must match the switch in RunStep, whose default branch is the final step. Adding a step means a
// new case and a higher value here.
constexpr std::int32_t kLastStep = 12;

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

// Replaces the alpha as well as the colour, so a part faded out earlier becomes opaque again when
// given one of the constants above.
void SetColor(const engine::Ref<engine::GameObject>& go, engine::Color color) {
    if (!go) return;
    if (auto* graphic = go->GetComponent<engine::Graphic>()) graphic->SetColor(color);
}

void SetAlpha(const engine::Ref<engine::GameObject>& go, float alpha) {
    if (!go) return;
    if (auto* graphic = go->GetComponent<engine::Graphic>()) {
        engine::Color c = graphic->color();
        c.a = alpha;
        graphic->SetColor(c);
    }
}

// The helpers fade one colour holder; a part drawn as several images fades each of them.
void FadeTreeIn(const engine::Ref<engine::GameObject>& go, float duration, float alpha) {
    // Throws where SetActive would skip: CoDailyReward catches it, logs the step and ends the
    // opening with the confirm button shown.
    if (!go) throw TivraModule::NullReferenceException("slot part");
    // New and GiftOpened are inactive after a slot is drawn, so the root has to be switched on for
    // its fade to be seen.
    go->SetActive(true);
    for (engine::Graphic* graphic : go->GetComponentsInChildren<engine::Graphic>(true))
        Ui::FadeIn(graphic->gameObject(), duration, alpha);
}

void FadeTreeOut(const engine::Ref<engine::GameObject>& go, float duration) {
    if (!go) throw TivraModule::NullReferenceException("slot part");
    for (engine::Graphic* graphic : go->GetComponentsInChildren<engine::Graphic>(false))
        Ui::FadeOut(graphic->gameObject(), duration, false);
}

// One axis of the gift's scale, so the X and Y steps may overlap.
engine::Tween ScaleAxis(engine::GameObject* go, int axis, float to, float duration) {
    // The object must not be null here; steps 3 and 4 check the gift before calling.
    engine::Transform* t = go->transform();
    // Both lambdas hold this reference and test it on each call, since the popup can close while
    // the tween is still running.
    engine::Ref<engine::Transform> ref(t);
    return engine::Tweens::To<float>(
               t,
               [ref, axis] {
                   if (!ref) return 1.0f;
                   return axis == 0 ? ref->localScale().x : ref->localScale().y;
               },
               [ref, axis](float v) {
                   if (!ref) return;
                   // Reads the current scale each time and changes one component, so an X tween
                   // and a Y tween running together do not overwrite each other.
                   engine::Vector3 s = ref->localScale();
                   (axis == 0 ? s.x : s.y) = v;
                   ref->SetLocalScale(s);
               },
               to, duration)
        .SetEase(engine::Ease::InOutCubic);
}

void Store(const std::string& key, const std::string& value) {
    engine::PlayerPrefs::SetString(key, value);
    engine::PlayerPrefs::Save();
}

}  // namespace

void DailyRewardPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    // Cleared first so that reading the properties again does not append a second set. The
    // position in the list is the day index.
    daily.clear();
    for (DailyReward* slot : properties.GetReferences<DailyReward>("daily")) daily.emplace_back(slot);
    coloredPapaer = properties.GetReference<engine::GameObject>("coloredPapaer");
    confirmButton = properties.GetReference<engine::GameObject>("confirmButton");
    desc1 = properties.GetReference<engine::GameObject>("desc1");
    desc2 = properties.GetReference<engine::GameObject>("desc2");
}

void DailyRewardPopupHandler::Awake() {
    CanvasPopupHandler::Awake();
    // Checks only the count. A null entry is skipped by the loop below and reported by
    // SetDailyRewardUI when its day is drawn.
    TivraModule::Assertion::Check(daily.size() == RewardWindow::Days, "DailyRewardPopupHandler.daily");
    TivraModule::Assertion::Check(static_cast<bool>(coloredPapaer), "DailyRewardPopupHandler.coloredPapaer");
    TivraModule::Assertion::Check(static_cast<bool>(confirmButton), "DailyRewardPopupHandler.confirmButton");
    TivraModule::Assertion::Check(static_cast<bool>(desc1), "DailyRewardPopupHandler.desc1");
    TivraModule::Assertion::Check(static_cast<bool>(desc2), "DailyRewardPopupHandler.desc2");
    for (auto& slot : daily)
        if (slot) slot->FindParts();
    TivraModule::Assertion::Check(
        Kit::ScreenKit::OnClick(gameObject(), "ConfirmButton", [this] { OnClosePopup(); }),
        "DailyRewardPopupHandler.ConfirmButton");
}

void DailyRewardPopupHandler::OnWillEnter(const std::any& param) {
    CanvasPopupHandler::OnWillEnter(param);
    TivraModule::GuardRun(GuardStyle::Game, "DailyRewardPopupHandler.OnWillEnter", [&] { Collect(); });
}

// The day marks decide what is paid, so a second opening on the same day finds today's mark and
// draws the slot as PAST without paying.
void DailyRewardPopupHandler::Collect() {
    // Written before the start is parsed, so it is stored even when the parse throws.
    Store("REWARD_CHECK", "OK");
    const std::string start = engine::PlayerPrefs::GetString(RewardWindow::StartKey, RewardWindow::None);
    const std::string last = engine::PlayerPrefs::GetString(RewardWindow::TimeKey, RewardWindow::None);
    SetActive(coloredPapaer, false);
    // Every slot gets the closed look first. The TODAY branch relies on it, because it starts the
    // animation without drawing the slot.
    for (std::int32_t i = 0; i < RewardWindow::Days; ++i) SetDailyRewardUI(i, STATUS::FUTURE);

    // Throws for a start that does not parse: nothing is paid and the slots stay closed.
    const TivraModule::DateTime begun = RewardWindow::Parse(start);

    // Only the presence of this entry matters; the day count below is measured from the start, not
    // from the last collection.
    if (last == RewardWindow::None) {
        // A lost "REWARD_TIME" must not pay day 0 a second time.
        if (engine::PlayerPrefs::GetString(RewardWindow::DayKey(0), RewardWindow::None) !=
            RewardWindow::None) {
            engine::Console::LogError("DailyRewardPopupHandler: day 0 was already collected; nothing paid");
            return;
        }
        Store(RewardWindow::TimeKey, start);
        // Saved before Pay, so an interruption between the two cannot lead to day 0 being paid
        // again.
        Store(RewardWindow::DayKey(0), RewardWindow::Collected);
        SetDailyRewardUI(0, STATUS::TODAY);
        Pay(0);
        return;
    }

    // Zero-based: 2 whole days since the start means slot 2 is today's. A negative count would
    // skip the loop, paying and marking nothing.
    const std::int64_t today = RewardWindow::WholeDays(begun, TivraModule::DateTime::Now());
    // The keys stop at the last slot: a window long over marks its seven days, not thousands.
    const std::int64_t lastDay = std::min<std::int64_t>(today, RewardWindow::Days - 1);
    // With today at 2, day 0 collected and day 1 unmarked, day 0 is drawn PAST, day 1 becomes
    // missed and day 2 is paid. With today at 10 the loop ends at 6, so no index equals today and
    // nothing is paid.
    for (std::int64_t i = 0; i <= lastDay; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const std::string key = RewardWindow::DayKey(i);
        const std::string mark = engine::PlayerPrefs::GetString(key, RewardWindow::None);
        if (mark == RewardWindow::None && i == today) {
            // The time and the mark are set together and saved once, ahead of the payment.
            engine::PlayerPrefs::SetString(RewardWindow::TimeKey,
                                           RewardWindow::Format(TivraModule::DateTime::Now()));
            engine::PlayerPrefs::SetString(key, RewardWindow::Collected);
            engine::PlayerPrefs::Save();
            SetDailyRewardUI(index, STATUS::TODAY);
            Pay(index);
        } else if (mark == RewardWindow::None) {
            // An unmarked day here lies before today. Missed days have no look of their own and
            // keep the closed one.
            SetDailyRewardUI(index, STATUS::FUTURE);
            Store(key, RewardWindow::Missed);
        } else if (mark == RewardWindow::Missed) {
            SetDailyRewardUI(index, STATUS::FUTURE);
        } else {
            // Any other stored value counts as collected.
            SetDailyRewardUI(index, STATUS::PAST);
        }
    }
    if (today >= RewardWindow::Days) {
        engine::Console::LogError(
            fmt::format("DailyRewardPopupHandler: day {} has no slot; its reward is {} coins", today,
                        GetRewardCoin(static_cast<std::int32_t>(std::min<std::int64_t>(today, INT32_MAX)))));
    }
}

// Does not look at the day marks; callers must have stored the mark first. An amount of zero or
// less leaves no wallet change and no log entry.
void DailyRewardPopupHandler::Pay(std::int32_t day) {
    const std::int32_t coins = GetRewardCoin(day);
    if (coins <= 0) return;
    Store::Wallet::Gain(Store::Wallet::Coin, coins, "daily");
    Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::EARN, "daily_attendance",
                                            Store::Wallet::Coin, coins);
    Flow::EconomyLog::SendEconomyLog(Flow::LOG_FROM::DAILY_REWARD, Store::Wallet::Coin, coins);
}

void DailyRewardPopupHandler::SetDailyRewardUI(std::int32_t index, STATUS status) {
    TivraModule::GuardRun(GuardStyle::Game, "DailyRewardPopupHandler.SetDailyRewardUI", [&] {
        // The negative test comes first, since a negative index cast to size_t would become a huge
        // number.
        if (index < 0 || static_cast<std::size_t>(index) >= daily.size() ||
            !daily[static_cast<std::size_t>(index)])
            throw TivraModule::ArgumentOutOfRangeException("index", fmt::format("no slot for day {}", index));
        DailyReward& slot = *daily[static_cast<std::size_t>(index)];
        if (status == STATUS::TODAY) {
            // Only one opening may run: two would both write step_ and toggle the same confirm
            // button.
            engine::StopRoutine(routine_);
            routine_ = engine::StartRoutine(engine::Ref<engine::Object>(this), CoDailyReward(index, {}));
            return;
        }
        const bool past = status == STATUS::PAST;
        SetActive(slot.Check, past);
        SetActive(slot.Gift, !past);
        SetActive(slot.GiftOpened, false);
        SetActive(slot.New, false);
        SetActive(slot.Coin, past);
        // FUTURE leaves the icon's alpha alone; step 7 sets it back to 1 before the coin pops up.
        if (past) SetAlpha(slot.Icon, kIconPastAlpha);
        SetActive(slot.Text, true);
        SetColor(slot.Text, past ? kTextPast : kTextFuture);
        SetActive(slot.Bg, true);
        SetColor(slot.Bg, past ? kBgPast : kBgFuture);
    });
}

// Both parameters are taken by value, so the coroutine keeps its own copies across the waits.
engine::RoutineGenerator DailyRewardPopupHandler::CoDailyReward(std::int32_t index,
                                                                std::function<void()> callback) {
    step_ = 0;
    for (std::int32_t step = 1; step <= kLastStep; ++step) {
        // Stays empty when the step throws. Zero is a valid wait, so it could not serve as the
        // failure sign.
        std::optional<double> wait;
        try {
            if (index < 0 || static_cast<std::size_t>(index) >= daily.size() ||
                !daily[static_cast<std::size_t>(index)])
                throw TivraModule::ArgumentOutOfRangeException("index",
                                                               fmt::format("no slot for day {}", index));
            // Set before the step runs, so after a failure AnimationStep still names the step that
            // threw.
            step_ = step;
            wait = RunStep(step, *daily[static_cast<std::size_t>(index)]);
        } catch (const std::exception& e) {
            engine::Console::LogError(
                fmt::format("DailyRewardPopupHandler.CoDailyReward step {}: {}", step, e.what()));
        }
        if (!wait) {
            // Never leave the popup without its way out.
            ShowConfirm();
            co_return;
        }
        // The last step's wait is not used; the callback follows at once. A failed opening returns
        // above and never reaches the callback.
        if (step == kLastStep) break;
        co_yield engine::WaitSeconds{*wait};
    }
    if (callback) callback();
}

// Waits are often shorter than the tweens they follow, so neighbouring steps overlap. Steps 2 to
// 11 add up to 3.5 seconds after the popup's own show time.
double DailyRewardPopupHandler::RunStep(std::int32_t step, DailyReward& slot) {
    switch (step) {
        case 1:
            SetActive(confirmButton, false);
            SetActive(slot.Text, true);
            SetActive(slot.Bg, true);
            SetActive(slot.New, false);
            SetActive(slot.Dust, false);
            return ShowDuration();
        case 2:
            FadeTreeIn(slot.New, 0.5f, 1.0f);
            FadeTreeOut(slot.Text, 0.5f);
            return 0.3;
        case 3:
            if (!slot.Gift) throw TivraModule::NullReferenceException("Gift");
            ScaleAxis(slot.Gift.Get(), 0, 1.1f, 0.3f);
            return 0.1;
        case 4: {
            if (!slot.Gift) throw TivraModule::NullReferenceException("Gift");
            engine::Ref<engine::Transform> gift(slot.Gift->transform());
            // Y starts 0.1 s after X. It takes 0.3 s and the return to scale 1 another 0.3 s, so
            // the gift is at rest before the 0.7 s wait ends and the box opens.
            ScaleAxis(slot.Gift.Get(), 1, 0.8f, 0.3f).OnComplete([gift] {
                if (gift) engine::Tweens::Scale(gift.Get(), 1.0f, 0.3f);
            });
            return 0.7;
        }
        case 5:
            TivraModule::KVSoundHelper::Play("giftbox_open", false, 1.0f);
            SetActive(coloredPapaer, true);
            SetActive(slot.Dust, true);
            return 0.3;
        case 6:
            TivraModule::KVSoundHelper::Play("giftbox_reward", false, 1.0f);
            FadeTreeOut(slot.Gift, 0.5f);
            FadeTreeIn(slot.GiftOpened, 0.5f, 1.0f);
            return 0.4;
        case 7:
            if (!slot.Coin || !slot.Icon) throw TivraModule::NullReferenceException("Coin");
            slot.Coin->SetActive(true);
            // The coin starts from nothing for its pop, while the icon gets full scale and alpha
            // in case an earlier drawing had dimmed it.
            slot.Coin->transform()->SetLocalScale({0, 0, 0});
            slot.Icon->transform()->SetLocalScale({1, 1, 1});
            SetAlpha(slot.Icon, 1.0f);
            SetActive(slot.Count, false);
            Ui::Popup(slot.Coin.Get(), 0.5f);
            return 0.1;
        case 8:
            FadeTreeOut(slot.GiftOpened, 0.5f);
            return 0.4;
        case 9:
            if (!slot.CoinBg || !slot.CoinText) throw TivraModule::NullReferenceException("Count");
            // Step 7 hid this parent, so it is switched on before its background and text pop in.
            SetActive(slot.Count, true);
            Ui::PopupFadeIn(slot.CoinBg.Get(), 0.5f);
            Ui::PopupFadeIn(slot.CoinText.Get(), 0.5f);
            return 0.5;
        case 10:
            FadeTreeOut(slot.Bg, 0.5f);
            FadeTreeIn(slot.Check, 0.5f, 1.0f);
            // As long as the fade-out, so step 11 can change the background colour while it is
            // invisible.
            return 0.5;
        case 11: {
            engine::Color bg = kBgPast;
            // Starts the past colour at zero alpha; the constant is opaque and would flash before
            // the fade-in.
            bg.a = 0;
            SetColor(slot.Bg, bg);
            FadeTreeIn(slot.Bg, 0.5f, 1.0f);
            FadeTreeIn(slot.Icon, 0.5f, kIconPastAlpha);
            return 0.2;
        }
        default: {
            if (!desc1 || !desc2) throw TivraModule::NullReferenceException("desc");
            // The helper takes blinks per second: twice a second is a 0.5 s period.
            Ui::Blink(desc1.Get(), 2.0f);
            Ui::Blink(desc2.Get(), 2.0f);
            ShowConfirm();
            // The collected day's look from here on, as a later opening draws it.
            SetActive(slot.Gift, false);
            SetActive(slot.GiftOpened, false);
            SetActive(slot.New, false);
            SetActive(slot.Text, true);
            SetColor(slot.Text, kTextPast);
            return 0;
        }
    }
}

double DailyRewardPopupHandler::ShowDuration() {
    auto* animation = gameObject()->GetComponent<TivraModule::PopupAnimationUi>();
    TivraModule::Assertion::Check(animation != nullptr, "DailyRewardPopupHandler.PopupAnimationUi");
    // Without the component the opening starts with no wait instead of failing.
    return animation != nullptr ? animation->ShowDuration() : 0.0;
}

void DailyRewardPopupHandler::ShowConfirm() {
    SetActive(confirmButton, true);
}

void DailyRewardPopupHandler::OnClosePopup() {
    ClosePopupWith(Name, std::any());
}

// Independent of the confirm button, so it can also close the popup while the gift is still
// opening.
void DailyRewardPopupHandler::OnEscape() {
    ClosePopupWith(Name, std::any());
}

}  // namespace Screens
