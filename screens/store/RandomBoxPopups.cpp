/*
 * Runs the random box in two popups: the first closes with the index of the box the player picked,
 * the second takes such an index, opens that box in a timed animation and offers its coins for
 * watching an ad. The prize is drawn on entry, shown on the box, and paid only when the video
 * completes. A count in the preferences tracks progress through a series whose last box pays a
 * bonus. The result handed back on closing tells whether the ad was seen and paid.
 */
#include "screens/store/RandomBoxPopups.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/CommonPopupTexts.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"
#include "store/Wallet.h"

namespace Screens {

namespace {

using TivraModule::GuardStyle;

// Accepts null, as Child and ChildAt return null for a part that is not there. Lookups can
// therefore be nested in one call, and a box without some part just skips it.
void SetActive(engine::GameObject* go, bool active) {
    if (go != nullptr) go->SetActive(active);
}

engine::GameObject* Child(engine::GameObject* parent, const char* name) {
    if (parent == nullptr) return nullptr;
    engine::Transform* t = parent->transform()->Find(name);
    return t != nullptr ? t->gameObject() : nullptr;
}

engine::GameObject* ChildAt(engine::GameObject* parent, int index) {
    // An index outside the children gives null instead of reaching GetChild.
    if (parent == nullptr || index < 0 || index >= parent->transform()->childCount()) return nullptr;
    return parent->transform()->GetChild(index)->gameObject();
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    Kit::ScreenKit::SetCodeText(label.Get(), text);
}

}  // namespace

// --- the selection ---------------------------------------------------------------------------

void RandomBoxSelectionPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    selectedBox = properties.GetReference<engine::GameObject>("selectedBox");
    rewardCoins = properties.Get<std::int32_t>("rewardCoins", 0);
}

void RandomBoxSelectionPopupHandler::Awake() {
    CanvasPopupHandler::Awake();
    // The loop index is captured by value, so each button keeps its own number: "Box0" answers 0,
    // "Box1" answers 1.
    for (std::int32_t i = 0; i < BoxCount; ++i)
        Kit::ScreenKit::BindClick(gameObject(), "RandomBoxSelectionPopupHandler", fmt::format("Box{}", i),
                                  [this, i] { OnClickSelectBox(i); });
}

void RandomBoxSelectionPopupHandler::OnClickSelectBox(std::int32_t index) {
    // The any holds exactly a std::int32_t, the type RandomBoxPopupHandler::OnWillEnter casts to.
    // Another integer type would fail that cast.
    ClosePopupWith(Name, std::any(index));
}

// --- the opening -----------------------------------------------------------------------------

void RandomBoxPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    okButton = properties.GetReference<engine::GameObject>("okButton");
    // Cleared first, so a second read replaces the list instead of adding to it. The order
    // matters: a box's position is the index the opening popup receives.
    boxes.clear();
    for (auto* box : properties.GetReferences<engine::GameObject>("boxes")) boxes.emplace_back(box);
    progressBoxes.clear();
    for (auto* box : properties.GetReferences<engine::GameObject>("progressBoxes"))
        progressBoxes.emplace_back(box);
    progressBar = properties.GetReference<engine::Slider>("progressBar");
    popupDescription = properties.GetReference<engine::Text>("popupDescription");
    progressDescription = properties.GetReference<engine::Text>("progressDescription");
    okButtonText = properties.GetReference<engine::Text>("okButtonText");
}

void RandomBoxPopupHandler::Awake() {
    CanvasPopupHandler::Awake();
    TivraModule::Assertion::Check(static_cast<bool>(okButton), "RandomBoxPopupHandler.okButton");
    TivraModule::Assertion::Check(!boxes.empty(), "RandomBoxPopupHandler.boxes");
    // One marker for each step of the series, because CoProgressBar picks the marker by the number
    // of claimed rewards.
    TivraModule::Assertion::Check(progressBoxes.size() == SeriesLength,
                                  "RandomBoxPopupHandler.progressBoxes");
    TivraModule::Assertion::Check(static_cast<bool>(progressBar), "RandomBoxPopupHandler.progressBar");
    TivraModule::Assertion::Check(static_cast<bool>(popupDescription),
                                  "RandomBoxPopupHandler.popupDescription");
    TivraModule::Assertion::Check(static_cast<bool>(progressDescription),
                                  "RandomBoxPopupHandler.progressDescription");
    TivraModule::Assertion::Check(static_cast<bool>(okButtonText), "RandomBoxPopupHandler.okButtonText");
    Kit::ScreenKit::BindClick(gameObject(), "RandomBoxPopupHandler", "OKButton", [this] { OnClickOK(); });
    Kit::ScreenKit::BindClick(gameObject(), "RandomBoxPopupHandler", "CloseButton",
                              [this] { OnClickClose(); });
}

// The tiers are tested from the top, so each r lands in exactly one: 10 gives 200, 8 gives 100, 3
// gives 50. The last box of a series adds 500 to any tier, making those 700, 600 and 550.
std::int32_t RandomBoxPopupHandler::PrizeFor(std::int32_t r, std::int32_t rewardNumber) {
    const bool bonus = rewardNumber == SeriesLength;
    if (r >= 10) return bonus ? 700 : 200;
    if (r >= 7) return bonus ? 600 : 100;
    return bonus ? 550 : 50;
}

void RandomBoxPopupHandler::OnWillEnter(const std::any& param) {
    CanvasPopupHandler::OnWillEnter(param);
    TivraModule::GuardRun(GuardStyle::Game, "RandomBoxPopupHandler.OnWillEnter", [&] {
        // The pointer form of any_cast gives null for an empty parameter or a wrong type, which
        // lets the code below throw with a message that names what was passed.
        const auto* index = std::any_cast<std::int32_t>(&param);
        if (index == nullptr)
            throw TivraModule::ArgumentException(
                fmt::format("RandomBoxPopupHandler.OnWillEnter: the parameter is not an index ({})",
                            param.has_value() ? param.type().name() : "none"),
                "param");
        // The sign is tested before the conversion to size_t, which would turn -1 into a huge
        // number, and the list is read only once the index is known to be in range.
        if (*index < 0 || static_cast<std::size_t>(*index) >= boxes.size() ||
            !boxes[static_cast<std::size_t>(*index)])
            throw TivraModule::ArgumentOutOfRangeException(
                "param",
                fmt::format("RandomBoxPopupHandler.OnWillEnter: no box {} of {}", *index, boxes.size()));
        selectedBoxIndex = *index;
        selectedBox = boxes[static_cast<std::size_t>(*index)];
        // The order matters: selectedBox must be set before Part can look anything up, and
        // InitiateSettings works out currentRewardsClaimed, which RandomizeRewardCoins needs to
        // know whether this is the bonus box.
        InitiateSettings();
        RandomizeRewardCoins();
        // Stops an opening left over from an earlier entry, so two of them never animate the boxes
        // at once.
        engine::StopRoutine(opening_);
        opening_ = engine::StartRoutine(engine::Ref<engine::Object>(this), CoOpenSelectedBox(false));
    });
}

engine::GameObject* RandomBoxPopupHandler::Part(const char* name) const {
    return Child(selectedBox.Get(), name);
}

void RandomBoxPopupHandler::InitiateSettings() {
    // Resets every box and not just the selected one, as an earlier entry may have left a
    // different box open.
    for (const auto& box : boxes) {
        if (!box) continue;
        SetActive(Child(box.Get(), "Effects"), false);
        SetActive(Child(box.Get(), "Gift_Opened"), false);
        SetActive(Child(box.Get(), "Coin"), false);
        SetActive(Child(box.Get(), "Gift_Closed"), true);
        if (auto* opened = Child(box.Get(), "Gift_Opened")) opened->transform()->SetLocalScale({1, 1, 1});
        if (auto* coin = Child(box.Get(), "Coin")) coin->transform()->SetLocalScale({1, 1, 1});
    }
    haveSeenAd = false;
    // A stored count outside the series (a damaged value) starts a new series.
    std::int32_t opened = engine::PlayerPrefs::GetInt(OpenedKey, 0);
    if (opened < 0 || opened >= SeriesLength) {
        TivraModule::TivraLogger::LogWarning(
            fmt::format("RandomBoxPopupHandler: {} = {} starts over", OpenedKey, opened));
        opened = 0;
    }
    // Counts the box being opened now as claimed already: a stored 2 makes this the third. The
    // stored value itself moves on only when a video completes.
    currentRewardsClaimed = opened + 1;
    progressLeft = SeriesLength - currentRewardsClaimed;
    SetText(okButtonText, "Watch");
    SetText(popupDescription, "Watch an ad for extra coins");
    // The bar starts at the boxes finished before this one, so the first box would give 0;
    // FirstBarValue is shown in its place.
    const float value = static_cast<float>(currentRewardsClaimed - 1) / SeriesLength;
    if (progressBar) progressBar->SetValueWithoutNotify(value == 0.0f ? FirstBarValue : value);
}

void RandomBoxPopupHandler::RandomizeRewardCoins() {
    const std::int32_t r = engine::Random::Range(1, 11);
    // The amount is fixed here, before any ad, and OnVideoClosed pays the same field, so the
    // player receives the number written on the coin.
    rewardCoins = PrizeFor(r, currentRewardsClaimed);
    engine::GameObject* prize = ChildAt(Part("Coin"), 1);
    auto* label = prize != nullptr ? prize->GetComponent<engine::Text>() : nullptr;
    // Thrown before the opening routine is started, so a box that cannot show its prize is not
    // opened.
    if (label == nullptr) throw TivraModule::NullReferenceException("RandomBoxPopupHandler: the prize text");
    Kit::ScreenKit::SetCodeText(label, Kit::NumberFormat::N0(static_cast<std::int64_t>(rewardCoins)));
}

engine::RoutineGenerator RandomBoxPopupHandler::CoOpenSelectedBox(bool /*flag*/) {
    // The button stays hidden until the animation is over, about 1.6 seconds after the start, so
    // the ad cannot be started before the prize is visible.
    SetActive(okButton.Get(), false);
    // One more than progressLeft, since this box is not paid yet. CoProgressBar writes the lower
    // number after the ad.
    SetText(progressDescription, std::to_string(progressLeft + 1) + BonusSuffix);
    SetActive(Part("Effects"), false);
    SetActive(Part("Dust"), false);
    co_yield engine::WaitSeconds{0.5};

    if (engine::GameObject* closed = Part("Gift_Closed")) {
        // The second half of the bounce starts from a callback, by which time the box may be gone,
        // so it goes through a reference that is tested first.
        engine::Ref<engine::Transform> t(closed->transform());
        engine::Tweens::Scale(closed->transform(), 0.8f, 0.3f)
            .SetEase(engine::Ease::InOutCubic)
            .OnComplete([t] {
                if (t) engine::Tweens::Scale(t.Get(), 1.0f, 0.3f);
            });
    }
    // Down and up take 0.3 seconds each, so the bounce is finished before the closed box is
    // swapped for the open one.
    co_yield engine::WaitSeconds{0.7};

    TivraModule::KVSoundHelper::Play("giftbox_open", false, 1.0f);
    SetActive(Part("Dust"), true);
    SetActive(Part("Gift_Opened"), true);
    SetActive(Part("Gift_Closed"), false);
    co_yield engine::WaitSeconds{0.4};

    SetActive(Part("Coin"), true);
    SetActive(okButton.Get(), true);
}

void RandomBoxPopupHandler::OnClickOK() {
    TivraModule::GuardRun(GuardStyle::Game, "RandomBoxPopupHandler.OnClickOK", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        // The button has two jobs: before the ad it starts the video, and once the reward is paid
        // it closes the popup.
        if (haveSeenAd) {
            Navlor::PopupManager::CloseByName(Name, std::any(true), true);
            return;
        }
        if (!Ads::AdManager::IsPossibleToShowVideo() || Navlor::ScreenLock::IsLock()) return;
        TivraPlatform::Platform::SetRecoverPoint(std::string(RecoverPoint));
        Navlor::ScreenLock::Lock();
        // Numbers this show; the callback carries the number back so that OnVideoClosed can tell a
        // new answer from a repeated one.
        const std::int32_t show = ++videoShow_;
        engine::Ref<RandomBoxPopupHandler> self(this);
        Ads::AdManager::ShowVideo(VideoZone, [self, show](Ads::Video::Result result) {
            if (!self) {
                // The popup went away while the video ran: the lock still goes.
                Navlor::ScreenLock::Unlock();
                return;
            }
            self->OnVideoClosed(show, result);
        });
    });
}

void RandomBoxPopupHandler::OnVideoClosed(std::int32_t show, Ads::Video::Result result) {
    // Each show pays at most once: a repeated answer is ignored.
    if (show <= videoShowAnswered_) {
        TivraModule::TivraLogger::LogWarning(
            fmt::format("RandomBoxPopupHandler: a repeated video close ({}) ignored", Ads::ToString(result)));
        return;
    }
    // Recorded before anything is paid, so an exception during the payout cannot let the same show
    // pay twice.
    videoShowAnswered_ = show;
    // Outside the guarded block and ahead of the result checks, so the screen is released for
    // every kind of result.
    Navlor::ScreenLock::Unlock();
    TivraModule::GuardRun(GuardStyle::Game, "RandomBoxPopupHandler.OnVideoClosed", [&] {
        if (result == Ads::Video::Result::LOAD_TIMEOUT) {
            Navlor::PopupManager::Show(
                "CommonPopup",
                std::any(CommonPopupTexts(
                    "Load Fail", "Rewarded ads are \ncurrently unavailable.\nTry again 10 seconds later.",
                    "OK")),
                Navlor::CloseCallback());
            return;
        }
        // Other results pay nothing and leave haveSeenAd false, so the button still offers the
        // video.
        if (result != Ads::Video::Result::COMPLETE_SHOW) return;
        SetActive(Part("Effects"), true);
        SetText(popupDescription, Kit::NumberFormat::N0(static_cast<std::int64_t>(rewardCoins)) + " coins received!");
        Store::Wallet::Gain(Store::Wallet::Coin, rewardCoins, "videoreward");
        Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::EARN_AD, "event_randombox",
                                                Store::Wallet::Coin, rewardCoins);
        SetText(okButtonText, "OK!");
        // After the last box of the series 0 is stored, and the next entry begins a new series
        // with its first box.
        engine::PlayerPrefs::SetInt(OpenedKey,
                                    currentRewardsClaimed < SeriesLength ? currentRewardsClaimed : 0);
        engine::StopRoutine(progress_);
        progress_ = engine::StartRoutine(engine::Ref<engine::Object>(this), CoProgressBar());
        // Set last, after the payout: from here on the button closes the popup and closing reports
        // true.
        haveSeenAd = true;
    });
}

engine::RoutineGenerator RandomBoxPopupHandler::CoProgressBar() {
    co_yield engine::WaitSeconds{0.5};
    SetText(progressDescription, std::to_string(progressLeft) + BonusSuffix);
    // The bar moves from the state before this box to the one including it. If it already stands
    // at or past the target, the loop does not run.
    const float target = static_cast<float>(currentRewardsClaimed) / SeriesLength;
    while (progressBar && progressBar->value() < target) {
        // Ends on the target, never past it.
        progressBar->SetValueWithoutNotify(std::min(
            target, progressBar->value() + static_cast<float>(engine::Time::deltaTime()) * BarSpeed));
        if (progressBar->value() >= target) break;
        co_yield nullptr;
    }
    // Markers count from 0, so the third claimed reward opens marker 2.
    const auto milestone = static_cast<std::size_t>(currentRewardsClaimed - 1);
    if (milestone < progressBoxes.size() && progressBoxes[milestone]) {
        engine::GameObject* closed = ChildAt(progressBoxes[milestone].Get(), 0);
        // Child 0 is the closed look and child 1 the opened one; a marker that was already
        // switched is left alone.
        if (closed != nullptr && closed->activeSelf()) {
            closed->SetActive(false);
            SetActive(ChildAt(progressBoxes[milestone].Get(), 1), true);
        }
    }
}

void RandomBoxPopupHandler::Close() {
    // Passes on whether the ad was paid, the same answer OnClickClose gives, so the receiver need
    // not know how the popup was left.
    Navlor::PopupManager::CloseByName(Name, std::any(haveSeenAd), true);
}

void RandomBoxPopupHandler::OnClickClose() {
    ClosePopupWith(Name, std::any(haveSeenAd));
}

void RandomBoxPopupHandler::OnEscape() {
    Close();
}

}  // namespace Screens
