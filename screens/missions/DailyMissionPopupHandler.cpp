/*
 * Runs the popup of the day's three missions, whose records it reads from DailyMissionHandler as
 * lists of strings. OnWillEnter fixes the state that the rest relies on: where the popup was
 * opened from, the mission list and the coins held back from the balance. Opened from the menu, it
 * offers claims or a way into a game at once; opened after a game, it first draws the old
 * progress, adds the game's counts and then animates the bars to the new values. A claim pays
 * first and flies coins afterwards, and the arriving coins update the balance and bring the bottom
 * buttons back.
 */
#include "screens/missions/DailyMissionPopupHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/pool/Pool.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/KitPalette.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "store/Wallet.h"

namespace Screens {

using Flow::DAILY_MISSION;
using Flow::DailyMissionHandler;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

constexpr const char* kMainScene = "MainScene";
constexpr const char* kPlayScene = "PlayScene";
// Kinds 0 to 12 double as indexes into the 14 counts handed to OnWillEnter; the last one, index
// 13, is a coin amount and not a mission count.
constexpr std::int32_t kKindCount = 13;

// Mission info fields: date, progress, rewarded flag, target, reward, title.
enum InfoField : std::size_t { kDate = 0, kProgress, kRewarded, kTarget, kReward, kTitle, kInfoSize };

// The whole text has to be a number that fits 64 bits. "12" gives 12, while an empty text, "12a",
// " 12" and "+12" give no value.
std::optional<std::int64_t> ParseInt(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// The fields are compared as text, so both have to be written alike: "5" and "5" match, "05" and
// "5" do not. A record with fewer than six fields counts as not complete.
bool IsComplete(const std::vector<std::string>& info) {
    return info.size() >= kInfoSize && info[kProgress] == info[kTarget];
}

// Any flag other than "0" counts as claimed. A short record reads as unclaimed, so a caller has to
// test for completion as well before it pays or offers a claim.
bool IsClaimed(const std::vector<std::string>& info) {
    return info.size() >= kInfoSize && info[kRewarded] != "0";
}

// A label set in code keeps its text: its string-table binding must not write over it.
void SetCodeText(engine::Text* label, const std::string& text) {
    Kit::ScreenKit::SetCodeText(label, text);
}

// A bottom button at scale 0 is out of play: it takes no press and catches no ray (a
// collapsed rectangle must not swallow the taps meant for the rows).
// Its label is switched off with it: a collapsed button draws no text.
void SetInPlay(engine::Button* button, bool inPlay) {
    // The button must not be null here; SetScale and PopIn check it before they call.
    button->SetInteractable(inPlay);
    if (auto* graphic = button->targetGraphic()) graphic->SetRaycastTarget(inPlay);
    for (engine::Text* label : button->gameObject()->GetComponentsInChildren<engine::Text>(true))
        label->SetEnabled(inPlay);
}

// Sets size and usability together, so a button at scale 0 cannot be left pressable. It takes
// effect at once, whereas PopIn animates the growth.
void SetScale(engine::Button* button, float scale) {
    if (button == nullptr) return;
    button->transform()->SetLocalScale({scale, scale, scale});
    SetInPlay(button, scale > 0);
}

// The button is put in play before it has grown, so it can be pressed during the animation. It
// grows from its current scale, which OnWillEnter has set to 0.
void PopIn(engine::Button* button, float duration) {
    if (button == nullptr) return;
    SetInPlay(button, true);
    engine::Tweens::Scale(button->transform(), 1.0f, duration);
}

// Row button labels: navy on the gold and teal faces, light on the dark one.
engine::Color LabelOnLight() {
    return Kit::KitPalette::Of(Kit::KitPalette::Panel);
}

engine::Color LabelOnDark() {
    return {0.86f, 0.88f, 0.93f, 1};
}

void SetLabelColor(engine::Text* label, engine::Color color) {
    if (label != nullptr) label->SetColor(color);
}

// Hides or shows the whole game object the component sits on, not just the component. A null
// reference is passed over, as in the overload below.
void SetShown(engine::Component* c, bool shown) {
    if (c != nullptr) c->gameObject()->SetActive(shown);
}

void SetShown(engine::GameObject* go, bool shown) {
    if (go != nullptr) go->SetActive(shown);
}

// The 14 integers, from either of the two list forms callers pass.
std::array<std::int32_t, DailyMissionPopupHandler::ParameterCount> ReadParameter(const std::any& param) {
    std::array<std::int32_t, DailyMissionPopupHandler::ParameterCount> out{};
    // The pointer form of any_cast gives null on another type instead of throwing, so the two
    // forms can be tried in turn. The type must match exactly. A vector may be longer than 14, in
    // which case the rest is ignored, but a shorter one is refused because later code indexes all
    // 14 places.
    if (const auto* fixed =
            std::any_cast<std::array<std::int32_t, DailyMissionPopupHandler::ParameterCount>>(&param))
        return *fixed;
    if (const auto* list = std::any_cast<std::vector<std::int32_t>>(&param)) {
        if (list->size() < out.size()) {
            throw TivraModule::ArgumentException(
                fmt::format("DailyMissionPopupHandler.OnWillEnter: {} counts, 14 expected", list->size()),
                "param");
        }
        std::copy_n(list->begin(), out.size(), out.begin());
        return out;
    }
    throw TivraModule::ArgumentException(
        fmt::format("DailyMissionPopupHandler.OnWillEnter: the parameter is not a list of 14 integers ({})",
                    param.has_value() ? param.type().name() : "none"),
        "param");
}

}  // namespace

// --- DailyMissionSlot ----------------------------------------------------------------------

void DailyMissionSlot::ReadProperties(const engine::TemplateProperties& properties) {
    Title = properties.GetReference<engine::Text>("Title");
    Reward = properties.GetReference<engine::Text>("Reward");
    Status = properties.GetReference<engine::Text>("Status");
    ButtonClaim = properties.GetReference<engine::Button>("ButtonClaim");
    ButtonText = properties.GetReference<engine::Text>("ButtonText");
    CheckButton = properties.GetReference<engine::GameObject>("CheckButton");
    ButtonBackground = properties.GetReference<engine::Image>("ButtonBackground");
    Progress = properties.GetReference<Kit::KitProgressBar>("Progress");
    Curtain = properties.GetReference<engine::GameObject>("Curtain");
}

float DailyMissionSlot::ProgressValue() const {
    return Progress ? Progress->value() * 100.0f : 0.0f;
}

// The popup works in percent and the bar in fractions, so 40 is stored as 0.4 and ProgressValue
// turns it back into 40.
void DailyMissionSlot::SetProgressValue(float percent) {
    if (Progress) Progress->SetValue(percent / 100.0f);
}

void DailyMissionSlot::SetProgressColor(engine::Color color) {
    if (!Progress || !Progress->fill) return;
    if (auto* image = Progress->fill->GetComponent<engine::Image>()) image->SetColor(color);
}

std::optional<engine::Color> DailyMissionSlot::ProgressColor() const {
    if (!Progress || !Progress->fill) return std::nullopt;
    auto* image = Progress->fill->GetComponent<engine::Image>();
    return image != nullptr ? std::optional(image->color()) : std::nullopt;
}

// --- DailyMissionPopupHandler ----------------------------------------------------------------

void DailyMissionPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    mission1 = properties.GetReference<DailyMissionSlot>("mission1");
    mission2 = properties.GetReference<DailyMissionSlot>("mission2");
    mission3 = properties.GetReference<DailyMissionSlot>("mission3");
    remainTime = properties.GetReference<engine::Text>("remainTime");
    buttonClaim = properties.GetReference<engine::Button>("buttonClaim");
    buttonNext = properties.GetReference<engine::Button>("buttonNext");
    buttonNextText = properties.GetReference<engine::Text>("buttonNextText");
    currentCoinLabel = properties.GetReference<engine::Text>("currentCoinLabel");
    currentCoinCount = properties.GetReference<CountAnimation>("currentCoinCount");
    coinIcon = properties.GetReference<engine::GameObject>("coinIcon");
    combine7help = properties.GetReference<engine::Button>("combine7help");
    effectParent = properties.GetReference<engine::GameObject>("effectParent");
}

void DailyMissionPopupHandler::Awake() {
    // The member check of this popup checks nothing; the bindings below are the template's.
    for (std::int32_t row = 1; row <= 3; ++row) {
        // The row number is copied into the callback, so each button keeps its own. The same
        // handler serves a row's "Claim" and "GO" states and tells them apart when pressed.
        if (DailyMissionSlot* slot = Row(row); slot != nullptr && slot->ButtonClaim)
            slot->ButtonClaim->onClick.Add([this, row] { OnClickMissionClaim(row); });
    }
    if (buttonClaim) buttonClaim->onClick.Add([this] { OnClickClaimAll(); });
    if (buttonNext) buttonNext->onClick.Add([this] { OnClickClose(); });
    if (combine7help) combine7help->onClick.Add([this] { OnClickCombine7Help(); });
}

void DailyMissionPopupHandler::Update() {
    PopupHandler::Update();
    GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.Update", [&] {
        if (!remainTime) return;
        const std::string left = RemainTimeText();
        // The label is written only when its text differs, which spares it a rewrite on frames
        // within the same second.
        if (remainTime->text() != left) SetCodeText(remainTime.Get(), left);
    });
}

void DailyMissionPopupHandler::OnDestroy() {
    // The bar tweens of StartProgressAnimation are started with the popup as their first argument
    // and end here with it. The coin flights are not given the popup that way; their callback
    // tests its own reference to it instead.
    engine::Tweens::Kill(this);
}

// Rows are numbered from 1 while Info and todayMissionList count from 0, so row 1 belongs to index
// 0. A number outside 1 to 3 or an unbound slot gives null, which callers have to check.
DailyMissionSlot* DailyMissionPopupHandler::Row(std::int32_t rowNumber) const {
    switch (rowNumber) {
        case 1:
            return mission1.Get();
        case 2:
            return mission2.Get();
        case 3:
            return mission3.Get();
        default:
            return nullptr;
    }
}

// Reads the record anew on each call, so counts just added or a reward just paid are visible to
// the next caller. An index beyond the list throws.
std::vector<std::string> DailyMissionPopupHandler::Info(std::size_t index) const {
    return DailyMissionHandler::GetDailyMissionInfo(todayMissionList.at(index));
}

std::string DailyMissionPopupHandler::RemainTimeText() {
    // The clock is read once and used on both sides of the subtraction, so a day change between
    // two readings cannot spoil the result. At 21:30:15 the text is " 02:29:45", with a leading
    // space.
    const TivraModule::DateTime now = TivraModule::DateTime::Now();
    const TivraModule::TimeSpan left = now.Date().AddDays(1) - now;
    // The hours component: the span of a whole day at midnight itself reads 00.
    return fmt::format(" {:02}:{:02}:{:02}", left.Hours(), left.Minutes(), left.Seconds());
}

// Progress is capped at the target, so 3 of 8 gives 37.5 and 9 of 8 gives 100. A full mission
// divides two equal numbers and yields exactly 100, which is why callers may compare with 100.0f.
// Unreadable numbers or a target of 0 or less give 0, which also avoids the division by zero.
float DailyMissionPopupHandler::GetMissionAchievePercent(const std::vector<std::string>& info) {
    if (info.size() < kInfoSize) return 0;
    const auto progress = ParseInt(info[kProgress]);
    const auto target = ParseInt(info[kTarget]);
    if (!progress || !target || *target <= 0) return 0;
    return static_cast<float>(std::min(*progress, *target)) / static_cast<float>(*target) * 100.0f;
}

void DailyMissionPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        const auto counts = ReadParameter(param);
        // The first count doubles as a marker: a negative value means the popup was opened from
        // the menu, and 0 or more means the counts are the results of a game.
        referrer = counts[0] >= 0 ? kPlayScene : kMainScene;
        clearRewardCoin = counts[13];
        todayMissionList = DailyMissionHandler::GetTodayMission();
        // A kind is used as an index into the counts later. Without this check a kind of 13 would
        // pass the bounds test there and add the coin amount as mission progress.
        for (DAILY_MISSION kind : todayMissionList) {
            const auto value = static_cast<std::int32_t>(kind);
            if (value < 0 || value >= kKindCount) {
                throw TivraModule::ArgumentOutOfRangeException(
                    fmt::format("DailyMissionPopupHandler.OnWillEnter: mission kind {} is not a kind", value),
                    "todayMissionList");
            }
        }
        // These records are read before the game's counts are added, so the rows first show the
        // progress from before the game.
        std::array<std::vector<std::string>, 3> infos;
        for (std::size_t i = 0; i < infos.size(); ++i) {
            infos[i] = Info(i);
            if (DailyMissionSlot* slot = Row(static_cast<std::int32_t>(i) + 1)) FillRow(*slot, infos[i]);
        }
        // Both buttons are active but scaled to 0, so neither can be seen or pressed until
        // SetMainButton or the end of the progress animation brings one of them in.
        SetShown(buttonClaim.Get(), true);
        SetShown(buttonNext.Get(), true);
        SetScale(buttonClaim.Get(), 0);
        SetScale(buttonNext.Get(), 0);
        SetCombine7HelpButton();
        SetMissionButton();
        SetDefaultProgress();
        if (referrer == kMainScene) {
            SetMainButton(infos);
        } else {
            // The order matters. The bars already stand at the old values, the counts are stored
            // next, and the animation then reads the new records as its goal. The event log also
            // has to follow the update, or it would miss the missions this game completed.
            UpdateDailyMission(counts);
            StartProgressAnimation();
            WriteDailyMissionEventLog();
        }
        UpdateCoin(false);
    });
}

void DailyMissionPopupHandler::FillRow(DailyMissionSlot& slot, const std::vector<std::string>& info) {
    // Checked before any label is written, as the lines below index the record up to its title
    // field.
    if (info.size() < kInfoSize)
        throw TivraModule::ArgumentException("DailyMissionPopupHandler: a mission info is incomplete",
                                             "info");
    SetCodeText(slot.Status.Get(), fmt::format("{0}/{1}", info[kProgress], info[kTarget]));
    SetCodeText(slot.Reward.Get(), info[kReward]);
    SetCodeText(slot.Title.Get(), info[kTitle]);
}

void DailyMissionPopupHandler::SetCombine7HelpButton() {
    SetShown(combine7help.Get(), todayMissionList[1] == DAILY_MISSION::COMBINE7);
}

void DailyMissionPopupHandler::SetMissionButton() {
    // All rows are reset before their state is applied, because the popup may still carry marks
    // from an earlier entry. The label matters most: SetMissionButtonStatus does not write "Claim"
    // itself, and a leftover "GO" would make a claim press close the popup.
    for (std::int32_t row = 1; row <= 3; ++row) {
        DailyMissionSlot* slot = Row(row);
        if (slot == nullptr) continue;
        SetShown(slot->ButtonClaim.Get(), false);
        SetShown(slot->CheckButton.Get(), false);
        SetShown(slot->Curtain.Get(), false);
        SetCodeText(slot->ButtonText.Get(), "Claim");
    }
    for (std::int32_t row = 1; row <= 3; ++row)
        SetMissionButtonStatus(Info(static_cast<std::size_t>(row - 1)), row);
}

void DailyMissionPopupHandler::SetMissionButtonStatus(const std::vector<std::string>& info,
                                                      std::int32_t rowNumber) {
    DailyMissionSlot* slot = Row(rowNumber);
    if (slot == nullptr) return;
    // These members point at the row handled last, so they change with each call and do not stand
    // for a fixed row.
    missionButtonClaim = slot->ButtonClaim;
    missionButtonBackground = slot->ButtonBackground;
    missionCheckButton = slot->CheckButton;
    missionCurtain = slot->Curtain;
    missionButtonText = slot->ButtonText;
    // A row ends in one of four states. With 5 of 5 it has a gold claim button, or a check mark
    // under the curtain once claimed. With 2 of 5 it has a teal "GO" button when opened from the
    // menu and a dark disabled button after a game.
    if (IsComplete(info)) {
        if (!IsClaimed(info)) {
            SetShown(missionButtonClaim.Get(), true);
            if (missionButtonClaim) missionButtonClaim->SetInteractable(true);
            if (missionButtonBackground) missionButtonBackground->SetColor(Gold());
            SetLabelColor(missionButtonText.Get(), LabelOnLight());
        } else {
            SetShown(missionButtonClaim.Get(), false);
            SetShown(missionCheckButton.Get(), true);
            SetShown(missionCurtain.Get(), true);
        }
    } else if (referrer == kMainScene) {
        SetShown(missionButtonClaim.Get(), true);
        if (missionButtonClaim) missionButtonClaim->SetInteractable(true);
        if (missionButtonBackground) missionButtonBackground->SetColor(Teal());
        // OnClickMissionClaim reads this very text to tell a start from a claim, so the word must
        // stay the same in both places.
        SetCodeText(missionButtonText.Get(), "GO");
        SetLabelColor(missionButtonText.Get(), LabelOnLight());
    } else {
        SetShown(missionButtonClaim.Get(), true);
        // Disabled, so neither the press nor its feedback happens.
        if (missionButtonClaim) missionButtonClaim->SetInteractable(false);
        if (missionButtonBackground) missionButtonBackground->SetColor(Dark());
        SetLabelColor(missionButtonText.Get(), LabelOnDark());
    }
}

void DailyMissionPopupHandler::SetDefaultProgress() {
    for (std::int32_t row = 1; row <= 3; ++row) {
        DailyMissionSlot* slot = Row(row);
        if (slot == nullptr) continue;
        const float percent = GetMissionAchievePercent(Info(static_cast<std::size_t>(row - 1)));
        // The colour is set back to teal first, since a bar that was full on an earlier entry
        // would otherwise stay gold.
        slot->SetProgressColor(Teal());
        slot->SetProgressValue(percent);
        if (percent == 100.0f) slot->SetProgressColor(Gold());
    }
}

void DailyMissionPopupHandler::SetMainButton(const std::array<std::vector<std::string>, 3>& infos) {
    // One reward waiting is enough to offer the claim button. In either case one button goes to
    // scale 1 and the other to 0, so the two are never in play together.
    const bool claimable = std::any_of(infos.begin(), infos.end(),
                                       [](const auto& info) { return IsComplete(info) && !IsClaimed(info); });
    if (claimable) {
        SetScale(buttonClaim.Get(), 1);
        SetScale(buttonNext.Get(), 0);
    } else {
        SetCodeText(buttonNextText.Get(), "Close");
        SetScale(buttonNext.Get(), 1);
        SetScale(buttonClaim.Get(), 0);
    }
}

void DailyMissionPopupHandler::UpdateDailyMission(const std::array<std::int32_t, ParameterCount>& counts) {
    for (DAILY_MISSION kind : todayMissionList) {
        // Each mission takes the count at the index of its own kind, so kind 4 adds counts[4];
        // counts of kinds not listed today are left unused.
        DailyMissionHandler::AddEventCount(kind, counts.at(static_cast<std::size_t>(kind)));
    }
    // Tested after all counts are in, since the last one added may be what completes the day. A
    // difficulty other than these two sets no flag.
    if (DailyMissionHandler::CheckTodayMissionComplete()) {
        const std::string difficulty = DailyMissionHandler::GetTodayDifficulty();
        if (difficulty == "Easy")
            engine::PlayerPrefs::SetInt("DailyEventEasy", 1);
        else if (difficulty == "Normal")
            engine::PlayerPrefs::SetInt("DailyEventNormal", 1);
    }
}

void DailyMissionPopupHandler::StartProgressAnimation() {
    // An animation still running from an earlier entry is stopped first, so two of them cannot
    // drive the same bars and buttons.
    engine::StopRoutine(progressRoutine_);
    // The popup is passed as a parameter and not captured. Parameters are copied into the
    // coroutine's own frame, while captures would live in the lambda object, which is gone once
    // this function returns and the routine is still waiting.
    auto routine = [](DailyMissionPopupHandler* self) -> engine::RoutineGenerator {
        co_yield engine::WaitSeconds{ProgressDelay};
        std::array<std::vector<std::string>, 3> infos;
        for (std::int32_t row = 1; row <= 3; ++row) {
            // Stored before the slot is checked, so a mission whose row is unbound still counts
            // when the bottom button is chosen below.
            infos[static_cast<std::size_t>(row - 1)] = self->Info(static_cast<std::size_t>(row - 1));
            DailyMissionSlot* slot = self->Row(row);
            if (slot == nullptr) continue;
            const std::vector<std::string> info = infos[static_cast<std::size_t>(row - 1)];
            const float percent = GetMissionAchievePercent(info);
            engine::Ref<DailyMissionSlot> target(slot);
            // The callbacks hold references that they test before use, as the slot or the popup
            // may be gone by the time they run. The record is copied into the completion callback,
            // so the status, button and colour shown at the end match the value the bar was moved
            // to.
            engine::Tweens::To<float>(
                self, [target] { return target ? target->ProgressValue() : 0.0f; },
                [target](float v) {
                    if (target) target->SetProgressValue(v);
                },
                percent, ProgressDuration)
                .SetEase(engine::Ease::Linear)
                .OnComplete(
                    [popup = engine::Ref<DailyMissionPopupHandler>(self), target, info, percent, row] {
                        GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.CoProgressAnimation", [&] {
                            if (!popup || !target) return;
                            if (percent == 100.0f) target->SetProgressColor(Gold());
                            popup->SetMissionButtonStatus(info, row);
                            SetCodeText(target->Status.Get(),
                                        fmt::format("{0}/{1}", info[kProgress], info[kTarget]));
                        });
                    });
        }
        // Waits as long as the bars take to fill, so the bottom button appears only after the rows
        // have reached their final values.
        co_yield engine::WaitSeconds{ProgressDuration};
        bool claimable = false;
        for (const auto& info : infos) {
            if (GetMissionAchievePercent(info) == 100.0f && !IsClaimed(info)) {
                claimable = true;
                break;
            }
        }
        if (claimable) {
            PopIn(self->buttonClaim.Get(), ButtonPopDuration);
        } else {
            SetCodeText(self->buttonNextText.Get(), "Next");
            PopIn(self->buttonNext.Get(), ButtonPopDuration);
        }
    };
    progressRoutine_ = engine::StartRoutine(engine::Ref<engine::Object>(this), routine(this));
}

void DailyMissionPopupHandler::WriteDailyMissionEventLog() {
    // The event name comes first, followed by one value per mission in list order: with the first
    // and third complete, the name is followed by "1", "0", "1".
    std::vector<std::string> values{DailyMissionHandler::logEventName};
    for (std::size_t i = 0; i < todayMissionList.size(); ++i)
        values.push_back(IsComplete(Info(i)) ? "1" : "0");
    Analytics::AnalyticsHelper::LogEvent("DailyMission", values);
}

void DailyMissionPopupHandler::UpdateCoin(bool animate) {
    // The coins passed in at index 13 are held back from the balance shown: a wallet of 1250 with
    // 50 held back reads 1200. The subtraction is done in 64 bits and only the counter's copy is
    // clamped.
    const std::int64_t amount =
        Store::Wallet::GetItemCount(Store::Wallet::Coin) - std::int64_t{clearRewardCoin};
    // The counter holds 32-bit numbers; a wallet beyond them shows the nearest one.
    const auto counted = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        amount, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // Without a bound counter the animated case falls through and writes the final amount
    // directly, so the label is still brought up to date.
    if (animate && currentCoinCount) {
        // The count writes the label frame by frame, ending on the amount.
        currentCoinCount->Do(counted, CoinCountDuration, false, "", "N0");
        return;
    }
    // The next count starts from the balance shown, not from 0.
    if (currentCoinCount) currentCoinCount->num = counted;
    SetCodeText(currentCoinLabel.Get(), Kit::NumberFormat::Grouped(amount));
}

void DailyMissionPopupHandler::OnClickMissionClaim(std::int32_t rowNumber) {
    GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.OnClickMissionClaim", [&] {
        DailyMissionSlot* slot = Row(rowNumber);
        if (slot == nullptr) {
            TivraModule::Debugger::Error("DailyMissionPopupHandler.OnClickMissionClaim: mission is null");
            return;
        }
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        if (slot->ButtonText && slot->ButtonText->text() == "GO") {
            CloseWith(CLOSE_TYPE::CHALLENGE);
            return;
        }
        const DAILY_MISSION kind = todayMissionList.at(static_cast<std::size_t>(rowNumber - 1));
        // The record is read at the time of the press and not taken from when the popup opened, so
        // a second press sees the claimed flag left by the first.
        const std::vector<std::string> info = DailyMissionHandler::GetDailyMissionInfo(kind);
        // A claim pays once: a row not complete or already claimed is never paid.
        if (!IsComplete(info) || IsClaimed(info)) return;
        // The bottom buttons stay away while the coins fly and are brought back by the last one to
        // arrive, or by the failure path of the coin routine. The reward itself is paid just
        // below, before any coin starts, so it does not depend on the animation finishing.
        SetShown(buttonClaim.Get(), false);
        SetShown(buttonNext.Get(), false);
        DailyMissionHandler::GainEventReward(kind);
        SetShown(slot->ButtonClaim.Get(), false);
        SetShown(slot->CheckButton.Get(), true);
        SetShown(slot->Curtain.Get(), true);
        StartCoinAnimation(slot->ButtonText ? slot->ButtonText->transform()->position()
                                            : transform()->position());
    });
}

void DailyMissionPopupHandler::OnClickClaimAll() {
    GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.OnClickClaimAll", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        bool paid = false;
        for (std::int32_t row = 1; row <= 3; ++row) {
            const DAILY_MISSION kind = todayMissionList.at(static_cast<std::size_t>(row - 1));
            const std::vector<std::string> info = DailyMissionHandler::GetDailyMissionInfo(kind);
            // Rows that are unfinished or already claimed are skipped one by one, so a mix of
            // states pays just the open ones.
            if (!IsComplete(info) || IsClaimed(info)) continue;
            DailyMissionHandler::GainEventReward(kind);
            // The record is read again because the copy above still carries the old flag and would
            // draw the row as claimable.
            SetMissionButtonStatus(DailyMissionHandler::GetDailyMissionInfo(kind), row);
            paid = true;
        }
        const engine::Vector3 start =
            buttonClaim ? buttonClaim->transform()->position() : transform()->position();
        SetScale(buttonClaim.Get(), 0);
        SetShown(buttonClaim.Get(), false);
        // Unlike a single claim, this leaves the close button usable at once, so the player need
        // not wait for the coins.
        SetScale(buttonNext.Get(), 1);
        SetShown(buttonNext.Get(), true);
        SetCodeText(buttonNextText.Get(), "Close");
        // A second press after everything was claimed pays nothing and flies nothing.
        if (paid) StartCoinAnimation(start);
    });
}

void DailyMissionPopupHandler::StartCoinAnimation(engine::Vector3 startPosition) {
    // Ends only the launching of further coins. Those already in the air have their own tweens and
    // callbacks.
    engine::StopRoutine(coinRoutine_);
    auto routine = [](DailyMissionPopupHandler* self, engine::Vector3 start) -> engine::RoutineGenerator {
        for (int i = 0; i < CoinCount; ++i) {
            const bool flying =
                GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.CoCoinAnimation", false, [&] {
                    engine::Transform* parent =
                        self->effectParent ? self->effectParent->transform() : self->transform();
                    // A pooled coin comes with whatever scale and place its last use left, so both
                    // are set again before it flies.
                    engine::GameObject* coin = TivraModule::Pool::GetItem(CoinItemName, parent);
                    if (coin == nullptr) throw TivraModule::NullReferenceException("PopCoin");
                    coin->transform()->SetLocalScale({1, 1, 1});
                    coin->transform()->SetPosition(start);
                    const engine::Vector3 to = self->coinIcon ? self->coinIcon->transform()->position()
                                                              : self->transform()->position();
                    engine::Ref<engine::GameObject> flown(coin);
                    engine::Ref<DailyMissionPopupHandler> popup(self);
                    // The index travels with the coin, because OnCoinArrived acts differently on
                    // the first and the last one.
                    engine::Tweens::Move(coin->transform(), to, CoinFlight).OnComplete([popup, i, flown] {
                        if (popup) popup->OnCoinArrived(i, flown.Get());
                    });
                    return true;
                });
            if (!flying) {
                // Without coins the balance and the way on still come back.
                self->UpdateCoin(false);
                self->RestoreBottomButtons();
                co_return;
            }
            // No pause follows the last coin, as there is nothing left to launch.
            if (i + 1 < CoinCount) co_yield engine::WaitSeconds{CoinInterval};
        }
    };
    coinRoutine_ = engine::StartRoutine(engine::Ref<engine::Object>(this), routine(this, startPosition));
}

void DailyMissionPopupHandler::OnCoinArrived(int index, engine::GameObject* coin) {
    GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.CoCoinAnimation", [&] {
        // The coin goes back to the pool only while the pool still counts it as in use, so it is
        // not handed back twice.
        if (coin != nullptr && TivraModule::Pool::IsOccupied(coin)) TivraModule::Pool::Abandon(coin);
        // The first arrival starts the count of the balance and the last one returns the buttons,
        // so the number is already moving while the remaining coins land.
        if (index == 0) UpdateCoin(true);
        if (index == CoinCount - 1) RestoreBottomButtons();
    });
}

void DailyMissionPopupHandler::RestoreBottomButtons() {
    // Both objects are made active again, and SetMainButton then leaves just one of them in play.
    // It works from freshly read records: if another reward is still open the claim button
    // returns, otherwise the button labelled "Close".
    SetShown(buttonClaim.Get(), true);
    SetShown(buttonNext.Get(), true);
    SetMainButton({Info(0), Info(1), Info(2)});
}

void DailyMissionPopupHandler::OnClickCombine7Help() {
    GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.OnClickCombine7Help", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        Navlor::PopupManager::Show("SevenHelpPopup");
    });
}

void DailyMissionPopupHandler::OnClickClose() {
    GuardRun(GuardStyle::Game, "DailyMissionPopupHandler.OnClickClose", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        CloseWith(CLOSE_TYPE::CLOSE);
    });
}

void DailyMissionPopupHandler::OnEscape() {
    // Takes the same path as the close button, so the back action plays the same sound and returns
    // the same result.
    OnClickClose();
}

void DailyMissionPopupHandler::CloseWith(CLOSE_TYPE result) {
    // The result tells whoever opened the popup how it ended: CHALLENGE after "GO" on a row, CLOSE
    // after the bottom button or the back action.
    Navlor::PopupManager::CloseByName(Name, std::any(result), true);
}

}  // namespace Screens
