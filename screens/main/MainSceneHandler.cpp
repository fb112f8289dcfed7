// The main menu: entering, the buttons, the badges, the push pump and the title replay.
#include "screens/main/MainSceneHandler.h"

#include <fmt/format.h>

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/Director.h"
#include "flow/logging/FirebaseEvent.h"
#include "flow/reminders/ZTAlarm.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "presentation/effects/CountAnimation.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "puzzle/rules/RuleTypes.h"
#include "screens/PageUtility.h"
#include "screens/RewardWindow.h"
#include "screens/kit/NumberFormat.h"
#include "screens/missions/DailyMissionPopupHandler.h"
#include "store/StoreUpdateChecker.h"

namespace Screens {

using Puzzle::GAME_MODE;
using Puzzle::GameData;
using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

void Sound(const char* clip) {
    TivraModule::KVSoundHelper::Play(clip, false, 1.0f);
}

// Accepts null, so a badge the template leaves out is skipped without a check at the call.
void SetShown(engine::GameObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

// A mode with no block data counts as a best score of 0 and is written as "0", not left blank.
std::int32_t BestOf(const GameData::BlockPtr& data) {
    return data ? data->bestScore : 0;
}

// The best score grouped like every other number, with no count.
void WriteBest(const engine::Ref<CountAnimation>& label, const GameData::BlockPtr& data, const char* field) {
    // The label is required and its absence throws, whereas a label object without a Text
    // component is passed over below.
    if (!label) throw TivraModule::NullReferenceException(fmt::format("MainSceneHandler.{}", field));
    const std::int32_t best = BestOf(data);
    // The component's own number is set along with the text, so the two agree on the value shown.
    label->num = best;
    if (engine::Text* text = label->gameObject()->GetComponent<engine::Text>())
        text->SetText(Kit::NumberFormat::N0(static_cast<std::int64_t>(best)));
}

// Takes the button object itself, unlike ScreenKit::BindClick, which searches by name. A null
// object and one without a Button are both reported under the field's name, and the callback is
// then dropped.
void Bind(engine::GameObject* button, const char* field, std::function<void()> onClick) {
    auto* b = button != nullptr ? button->GetComponent<engine::Button>() : nullptr;
    if (b == nullptr) {
        TivraModule::Assertion::Check(false, fmt::format("MainSceneHandler.{}", field));
        return;
    }
    b->onClick.Add(std::move(onClick));
}

// Without a record both modes count as locked: the lock icons show, and pressing a mode opens its
// lock popup instead of the game.
bool UnlockFlag(bool bomb) {
    auto record = GameData::Record();
    if (!record) return false;
    return bomb ? record->isUnLockBomb : record->isUnLock3Block;
}

}  // namespace

// The property names equal the field names, so renaming one in the template leaves that reference
// unset. Awake binds the buttons through these references, so they must have been read before it
// runs.
void MainSceneHandler::ReadProperties(const engine::TemplateProperties& properties) {
    PageHandler::ReadProperties(properties);
    canvas = properties.GetReference<engine::Canvas>("canvas");
    titleAnimator = properties.GetReference<engine::Animator>("titleAnimator");
    classicBestScoreTextAnim = properties.GetReference<CountAnimation>("classicBestScoreTextAnim");
    block3BestScoreTextAnim = properties.GetReference<CountAnimation>("block3BestScoreTextAnim");
    bombBestScoreTextAnim = properties.GetReference<CountAnimation>("bombBestScoreTextAnim");
    block3Button = properties.GetReference<engine::GameObject>("block3Button");
    bombButton = properties.GetReference<engine::GameObject>("bombButton");
    playButton = properties.GetReference<engine::GameObject>("playButton");
    block3UnlockIcon = properties.GetReference<engine::GameObject>("block3UnlockIcon");
    bombUnlockIcon = properties.GetReference<engine::GameObject>("bombUnlockIcon");
    block3NewIcon = properties.GetReference<engine::GameObject>("block3NewIcon");
    bombNewIcon = properties.GetReference<engine::GameObject>("bombNewIcon");
    settingButton = properties.GetReference<engine::GameObject>("settingButton");
    storeButton = properties.GetReference<engine::GameObject>("storeButton");
    dailyRewardButton = properties.GetReference<engine::GameObject>("dailyRewardButton");
    setText = properties.GetReference<engine::Text>("setText");
    dataSelector = properties.GetReference<engine::Text>("dataSelector");
}

// Each click goes to a method of this page, and the page adds its listeners once here, not on
// entering. OnWillEnter can run several times, and binding there would make one click act several
// times.
void MainSceneHandler::Awake() {
    PageHandler::Awake();
    Bind(block3Button.Get(), "block3Button", [this] { OnClick3BlockPlay(); });
    Bind(bombButton.Get(), "bombButton", [this] { OnClickBombRotationPlay(); });
    Bind(playButton.Get(), "playButton", [this] { OnClickPlay(); });
    Bind(settingButton.Get(), "settingButton", [this] { OnClickSetting(); });
    Bind(storeButton.Get(), "storeButton", [this] { OnClickStore(); });
    Bind(dailyRewardButton.Get(), "dailyRewardButton", [this] { OnClickDailyMission(); });
}

void MainSceneHandler::Start() {
    PageHandler::Start();
    CheckInspectorMember();
}

// Reports references the page's other methods count on. The three score labels and the title
// animator make their users throw when unset, while setText is tested again where it is used.
void MainSceneHandler::CheckInspectorMember() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.CheckInspectorMember", [&] {
        using TivraModule::Assertion;
        Assertion::Check(static_cast<bool>(classicBestScoreTextAnim),
                         "MainSceneHandler.classicBestScoreTextAnim");
        Assertion::Check(static_cast<bool>(block3BestScoreTextAnim),
                         "MainSceneHandler.block3BestScoreTextAnim");
        Assertion::Check(static_cast<bool>(bombBestScoreTextAnim),
                         "MainSceneHandler.bombRotationScoreTextAnim");
        Assertion::Check(static_cast<bool>(setText), "MainSceneHandler.setText");
        Assertion::Check(static_cast<bool>(titleAnimator), "MainSceneHandler.titleAnimator");
    });
}

void MainSceneHandler::Update() {
    PageHandler::Update();
    // Polling here picks up a message that arrives while the menu is already open; OnWillEnter
    // makes the same call for one that was waiting.
    ShowPushPopup();
}

// --- entering ------------------------------------------------------------------------------

void MainSceneHandler::OnWillEnter(const std::any& param) {
    // The order matters in two places. The base class enters first, and the attendance check comes
    // before the title, because its result decides who starts the animation: this method at once,
    // or OnCloseDailyRewardPopup later. The whole sequence also runs again when the settings popup
    // closes, so each step has to stand being repeated.
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnWillEnter", [&] {
        // The page itself, drawn through the main camera.
        PageHandler::OnWillEnter(param);
        // Without a canvas reference or a main camera the canvas keeps the render mode it has. The
        // mode is switched only when there is a camera to give it.
        if (canvas) {
            if (engine::Camera* main = engine::Camera::main()) {
                canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
                canvas->SetWorldCamera(main);
            }
        }
        // The background music, unless it already plays.
        if (!TivraModule::KVSoundHelper::IsPlaying("bgm"))
            TivraModule::KVSoundHelper::PlayBGM("bgm", 0, true, true);
        // The best score of each mode.
        SetPlayInfo();
        // A store update asks first.
        if (Store::StoreUpdateChecker::IsNeedUpdate()) ShowStoreUpdatePopup();
        // The day's attendance reward, or else the title's animation.
        if (!DailyReward()) AnimateTitle();
        // The modes' unlock and new badges, and a waiting server message.
        UpdateUI();
        ShowPushPopup();
        // The data selector label stays hidden.
        if (dataSelector) dataSelector->gameObject()->SetActive(false);
        TivraModule::Debugger::Debug(fmt::format("MainSceneHandler.OnWillEnter: {} s since start",
                                                 engine::Time::realtimeSinceStartup()));
        // The retention events of days 2 and 7.
        Flow::FirebaseEvent::RetentionEvent(std::vector<std::int32_t>{2, 7});
    });
}

void MainSceneHandler::SetPlayInfo() {
    // Also called after the store, lock and push popups close, to show values that may have
    // changed meanwhile. A missing label throws, so the modes after it in this order keep their
    // old text.
    GuardRun(GuardStyle::Game, "MainSceneHandler.SetPlayInfo", [&] {
        WriteBest(classicBestScoreTextAnim, GameData::blockNormalMode, "classicBestScoreTextAnim");
        WriteBest(block3BestScoreTextAnim, GameData::block3Mode, "block3BestScoreTextAnim");
        WriteBest(bombBestScoreTextAnim, GameData::blockBombMode, "bombBestScoreTextAnim");
    });
}

void MainSceneHandler::ShowStoreUpdatePopup() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.ShowStoreUpdatePopup",
             [] { Navlor::PopupManager::Queue("StoreUpdatePopup"); });
}

// --- the attendance reward -----------------------------------------------------------------

bool MainSceneHandler::DailyReward() {
    // Returns true when the reward popup has been queued. Two stored times decide it: the start of
    // the reward window and the last claim. This method writes only the start; the claim time is
    // just read.
    return GuardRun(GuardStyle::Game, "MainSceneHandler.DailyReward", false, [&] {
        const std::string start = engine::PlayerPrefs::GetString(RewardWindow::StartKey, RewardWindow::None);
        std::string claimed = engine::PlayerPrefs::GetString(RewardWindow::TimeKey, RewardWindow::None);
        const DateTime now = DateTime::Now();
        std::optional<DateTime> started;
        // From here an empty `started` stands for both "never stored" and "stored but unreadable",
        // and both lead to a fresh window.
        if (start != RewardWindow::None) {
            started = DateTime::TryParseExact(start, RewardWindow::Pattern);
            // Unreadable, the window starts again rather than failing on every entry.
            if (!started)
                TivraModule::TivraLogger::LogError(
                    fmt::format("MainSceneHandler.DailyReward: unreadable {} \"{}\"; stored anew",
                                RewardWindow::StartKey, start));
        }
        bool due = false;
        // A new window is due at once, whatever the claim time says. The start is saved before the
        // popup is queued, so the next entry finds it even if the player never closes the popup.
        if (!started) {
            engine::PlayerPrefs::SetString(RewardWindow::StartKey, RewardWindow::Format(now));
            engine::PlayerPrefs::Save();
            due = true;
        } else {
            std::optional<DateTime> last;
            if (claimed != RewardWindow::None) {
                last = DateTime::TryParseExact(claimed, RewardWindow::Pattern);
                if (!last)
                    TivraModule::TivraLogger::LogError(
                        fmt::format("MainSceneHandler.DailyReward: unreadable {} \"{}\"; read as {}",
                                    RewardWindow::TimeKey, claimed, RewardWindow::None));
            }
            // The order of these tests decides. With no readable claim the reward is due even when
            // the window has run out. With one, a window that has reached RewardWindow::Days ends
            // the rewards, and inside it one whole day must have passed since the claim: 0 days
            // gives false, 1 gives true.
            if (!last)
                due = true;
            else if (RewardWindow::WholeDays(*started, now) >= RewardWindow::Days)
                due = false;
            else
                due = RewardWindow::WholeDays(*last, now) >= 1;
        }
        if (!due) return false;
        // The popup may close after the page is gone, so the callback tests the Ref first. The
        // other popup callbacks that touch this page do the same.
        engine::Ref<MainSceneHandler> self(this);
        Navlor::PopupManager::Queue("DailyRewardPopup", {}, [self](const std::any&) {
            if (self) self->OnCloseDailyRewardPopup();
        });
        return true;
    });
}

// Plays the title animation that OnWillEnter left out when the reward popup was queued. The
// reminder is registered only for players whose record allows notifications; without a record
// nothing is registered.
void MainSceneHandler::OnCloseDailyRewardPopup() {
    AnimateTitle();
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnCloseDailyRewardPopup", [] {
        auto record = GameData::Record();
        if (record && record->isReceiveNotification) Flow::ZTAlarm::RegisterDailyRewardAlarm();
    });
}

void MainSceneHandler::AnimateTitle() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.AnimateTitle", [&] {
        if (!titleAnimator) throw TivraModule::NullReferenceException("MainSceneHandler.titleAnimator");
        const engine::AnimatorStateInfo state = titleAnimator->GetCurrentAnimatorStateInfo(0);
        // Plays the title from its beginning only once the current state has run its full length.
        // At a normalized time of 0.4 the running animation is left alone, so entering the page
        // again does not make it jump back; at 1.0 or more it restarts.
        if (state.normalizedTime >= 1.0) titleAnimator->Play(TitleState, 0, 0);
    });
}

// --- badges --------------------------------------------------------------------------------

void MainSceneHandler::UpdateUI() {
    // Each mode keeps its own preference key for the new badge, so the two badges run out
    // independently. The flag passed to UnlockFlag picks the mode: false for three blocks, true
    // for bomb.
    GuardRun(GuardStyle::Game, "MainSceneHandler.UpdateUI", [&] {
        UpdateBadges(block3UnlockIcon.Get(), block3NewIcon.Get(), BLOCK3_NEW_ICON_KEY, UnlockFlag(false));
        UpdateBadges(bombUnlockIcon.Get(), bombNewIcon.Get(), BOMBROTATION_NEW_ICON_KEY, UnlockFlag(true));
    });
}

// The lock icon follows the unlock flag alone. The new icon follows the date the badge was first
// shown, so a mode can carry both icons, and unlocking it does not take the new badge away.
void MainSceneHandler::UpdateBadges(engine::GameObject* lockIcon, engine::GameObject* newIcon,
                                    const char* key, bool unlocked) {
    SetShown(lockIcon, !unlocked);
    // The time of day is cut off, so the badge lasts for the calendar day and not for 24 hours.
    const DateTime today = DateTime::Now().Date();
    const std::string stored = engine::PlayerPrefs::GetString(key, "");
    std::optional<DateTime> first;
    if (!stored.empty()) {
        first = DateTime::TryParseExact(stored, BadgeDatePattern);
        if (!first)
            TivraModule::TivraLogger::LogError(
                fmt::format("MainSceneHandler.UpdateUI: unreadable {} \"{}\"; stored anew", key, stored));
    }
    // First showing, or a stored date that could not be read: the badge appears and today becomes
    // its first day. Saving the date is what lets the badge run out later.
    if (!first) {
        SetShown(newIcon, true);
        engine::PlayerPrefs::SetString(key, today.ToString(BadgeDatePattern));
        engine::PlayerPrefs::Save();
        return;
    }
    // If the first showing was on the 5th, the difference is 0 for the rest of that day and the
    // badge stays; on the 6th it is 1 and the badge goes.
    SetShown(newIcon, RewardWindow::WholeDays(first->Date(), today) < 1);
}

// --- push messages -------------------------------------------------------------------------

void MainSceneHandler::ShowPushPopup() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.ShowPushPopup", [&] {
        // A reference to the shared list, so taking a message here removes it for everyone. Each
        // call takes one from the back: with m1, m2 and m3 waiting, three calls queue m3, then m2,
        // then m1.
        auto& messages = Flow::Director::pushMessages;
        if (!messages || messages->empty()) return;
        // Copied before pop_back, which destroys the element in the list. It is also removed
        // before it is queued, so the next Update cannot queue it again.
        Backend::ControlCenter::Msg message = messages->back();
        messages->pop_back();
        engine::Ref<MainSceneHandler> self(this);
        Navlor::PopupManager::Queue("PushNotiPopup", std::any(message), [self](const std::any&) {
            if (self) self->SetPlayInfo();
        });
    });
}

// --- buttons -------------------------------------------------------------------------------

void MainSceneHandler::OnEscape() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnEscape", [&] {
        PageHandler::OnEscape();
        Sound("button_popup");
        Navlor::PopupManager::Queue("EscapeAlertPopup", std::any(std::string()), [](const std::any& result) {
            // The pointer form of any_cast gives null for an empty result or one of another type,
            // instead of throwing. Only an explicit false quits; true and anything unexpected keep
            // the game running.
            const bool* stay = std::any_cast<bool>(&result);
            // The engine's orderly quit saves the preference store on the way out.
            if (stay != nullptr && !*stay) engine::Application::Quit();
        });
    });
}

// The integer is turned back into GAME_MODE before it is wrapped, so the play scene has to read
// its parameter as GAME_MODE; a cast to an integer type would fail.
void MainSceneHandler::StartMode(std::int32_t mode) {
    PageUtility::Change("PlayScene", std::any(static_cast<GAME_MODE>(mode)));
}

void MainSceneHandler::OnClickPlay() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnClickPlay", [&] {
        Sound("button_start");
        StartMode(static_cast<std::int32_t>(GAME_MODE::NORMAL));
    });
}

// The unlock popup sets its flag in the record before it closes, so UpdateUI can hide the lock
// icon straight away. The mode is not started from here: the player presses its button again.
// Closing without paying runs the same refresh and changes nothing in the badges.
void MainSceneHandler::OpenLockPopup(const char* popup) {
    engine::Ref<MainSceneHandler> self(this);
    Navlor::PopupManager::Queue(popup, {}, [self](const std::any&) {
        if (!self) return;
        self->SetPlayInfo();
        self->UpdateUI();
    });
}

void MainSceneHandler::OnClick3BlockPlay() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnClick3BlockPlay", [&] {
        Sound("button_start");
        // The flag is read at each press, so an unlock made a moment ago counts without entering
        // the page again. The popup name must match Block3LockedPopupHandler::Name, by which that
        // popup closes itself.
        if (UnlockFlag(false))
            StartMode(static_cast<std::int32_t>(GAME_MODE::BLOCK3));
        else
            OpenLockPopup("Block3LockedPopup");
    });
}

void MainSceneHandler::OnClickBombRotationPlay() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnClickBombRotationPlay", [&] {
        Sound("button_start");
        // Same choice as for three blocks, made with the bomb flag and
        // BombRotateLockedPopupHandler::Name.
        if (UnlockFlag(true))
            StartMode(static_cast<std::int32_t>(GAME_MODE::BOMB));
        else
            OpenLockPopup("BombRotateLockedPopup");
    });
}

void MainSceneHandler::OnClickSetting() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnClickSetting", [&] {
        Sound("button_popup");
        engine::Ref<MainSceneHandler> self(this);
        Navlor::PopupManager::Queue("SettingPopup", {}, [self](const std::any&) {
            // Enters the page anew with an empty parameter, so scores, badges and the attendance
            // check are all refreshed. Music that still plays is not restarted, since OnWillEnter
            // asks first.
            if (self) self->OnWillEnter(std::any());
        });
    });
}

void MainSceneHandler::OnClickStore() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnClickStore", [&] {
        Sound("button_popup");
        engine::Ref<MainSceneHandler> self(this);
        Navlor::PopupManager::Queue("StorePopup", {}, [self](const std::any&) {
            if (self) self->SetPlayInfo();
        });
    });
}

void MainSceneHandler::OnClickDailyMission() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnClickDailyMission", [&] {
        Sound("button_popup");
        // Fourteen entries, each -1 except the last, index 13, which is 0. The std::any holds a
        // std::vector<std::int32_t>, the exact type needed to read it back.
        std::vector<std::int32_t> fromMenu(14, -1);
        fromMenu[13] = 0;
        engine::Ref<MainSceneHandler> self(this);
        Navlor::PopupManager::Queue("DailyMissionPopup", std::any(fromMenu), [self](const std::any& result) {
            // Only a result of CLOSE_TYPE::CHALLENGE starts a normal game. Any other value, an
            // empty result or one of another type leaves the player on the menu.
            const auto* type = std::any_cast<CLOSE_TYPE>(&result);
            if (self && type != nullptr && *type == CLOSE_TYPE::CHALLENGE)
                self->StartMode(static_cast<std::int32_t>(GAME_MODE::NORMAL));
        });
    });
}

// --- the developer data set ----------------------------------------------------------------

void MainSceneHandler::OnClickSetLabel() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.OnClickSetLabel", [&] {
        Sound("button");
        // A reference, so the assignment below changes the director's own value.
        auto& postfix = Flow::Director::dataPostfix;
        const std::string now = postfix.value_or("");
        // Steps round A, B, C and back to A. Anything else, an unset value included, gives the
        // empty string. After the assignment the optional holds a value in every case, which is
        // why it can be dereferenced below.
        postfix = now == "A" ? "B" : now == "B" ? "C" : now == "C" ? "A" : "";
        if (setText) setText->gameObject()->SetActive(false);
        ResetScoreCount();
        engine::PlayerPrefs::SetString(PostfixKey, *postfix);
        engine::PlayerPrefs::Save();
    });
}

void MainSceneHandler::ReportTutorialAchievement() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.ReportTutorialAchievement", [] {
        // Normal mode's block data may be absent, so it is tested before its count is read; one
        // tutorial is enough to report.
        if (GameData::blockNormalMode && GameData::blockNormalMode->tutorialCount >= 1)
            Flow::AchievementHandler::ReportTutorialAchievement();
    });
}

void MainSceneHandler::ResetScoreCount() {
    GuardRun(GuardStyle::Game, "MainSceneHandler.ResetScoreCount", [] {
        // Normal mode is set before saveData is looked at, and it stays the current mode
        // afterwards: nothing here puts the earlier mode back.
        GameData::SetGameMode(GAME_MODE::NORMAL);
        if (!GameData::saveData) throw TivraModule::NullReferenceException("GameData.saveData");
        GameData::saveData->lowerScoreCount = 0;
        GameData::saveData->upwardMediumScoreCount = 0;
        GameData::saveData->downwardMediumScoreCount = 0;
        GameData::saveData->higherScoreCount = 0;
        // Saves after all four counters are cleared, so that the zeros are what it finds.
        GameData::SaveBlock();
    });
}

}  // namespace Screens
