/*
 * Wires the settings popup's toggles and buttons, copies the stored state into them on each entry,
 * and lets the handlers write changes back and act on them. Tutorial replay, the game-service
 * popup and account deletion run as detached coroutines that never touch the popup object, since
 * it may be closed before they end. Account deletion spans two runs of the app: the first deletes
 * the user on the server, stores a flag and quits; the next finds the flag in CheckAccountDeletion
 * and wipes the preferences.
 */
#include "screens/settings/SettingPopupHandler.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <optional>

#include "ads/AdManager.h"
#include "analytics/AnalyticsHelper.h"
#include "backend/AccountDeletionHelper.h"
#include "backend/VarnokHelper.h"
#include "consent/KVConsentHelper.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TemplateProperties.h"
#include "engine/input/Clipboard.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/reminders/ZTAlarm.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/config/StoreType.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/notification/Alarm.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/KitWidgets.h"
#include "screens/kit/ScreenKit.h"
#include "store/Coffero.h"
#include "tools/Help.h"

namespace Screens {

using Kit::ScreenKit;
using Navlor::PopupManager;
using Navlor::ScreenLock;
using TivraModule::ErrorReason;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::KVSoundHelper;

namespace {

void Play(const char* clip) {
    KVSoundHelper::Play(clip, false, 1.0f);
}

// Does nothing when the data root or its game data is absent, so a change made to the record just
// before is then not written out here.
void SaveRecord() {
    auto root = Puzzle::Root::Data();
    if (root && root->gameData) root->gameData->SaveContext();
}

// Throws instead of returning null, so callers can dereference the result directly; they call it
// inside a GuardRun body.
std::shared_ptr<Puzzle::SaveData> Record() {
    auto record = Puzzle::GameData::Record();
    if (!record) throw TivraModule::NullReferenceException("SaveData");
    return record;
}

// A switch set from the saved state: no handler runs, the kit's look follows.
void SetQuietly(engine::Toggle* toggle, bool isOn) {
    // Thrown out of the OnWillEnter body, this also skips the entry steps that come after the
    // toggle in question.
    if (toggle == nullptr) throw TivraModule::NullReferenceException("toggle");
    // A notifying set would run the click handlers on every opening: a click sound, a restart of
    // the music, a save and a new round of alarm registration.
    toggle->SetIsOnWithoutNotify(isOn);
    if (auto* view = toggle->gameObject()->GetComponent<Kit::KitToggleView>()) view->Refresh();
}

// An id that is present but empty counts as no id. The id line and the copy tap both ask here, so
// a tap copies exactly when a line is shown.
bool HasUserId(const std::optional<std::string>& id) {
    return id.has_value() && !id->empty();
}

bool IsDone() {
    return !PopupManager::IsChanging();
}

// Closes the settings, waits for the popups to settle, shows the tutorial directly; the
// settings come back through the queue, with no close callback of their own.
engine::Task<void> ReplayTutorial() {
    PopupManager::CloseByName(SettingPopupHandler::Name, {}, true);
    // The predicate is a local of the coroutine, so it lives in the coroutine frame and stays
    // valid for the whole wait.
    std::function<bool()> settled = IsDone;
    co_await engine::WaitUntil(settled);
    PopupManager::Show("TutorialPopup", std::any(),
                       [](const std::any&) { PopupManager::Queue(SettingPopupHandler::Name, {}, {}); });
}

// Closes the settings and queues the game-service popup once the close has run: a queue
// request made while the last popup is still sliding out would be dropped.
engine::Task<void> OpenGameService() {
    PopupManager::CloseByName(SettingPopupHandler::Name, {}, true);
    std::function<bool()> settled = IsDone;
    co_await engine::WaitUntil(settled);
    PopupManager::Queue("GooglePlayGamePopup", {}, {});
}

}  // namespace

std::string SettingPopupHandler::VarnokIdLine(const std::optional<std::string>& userId) {
    // This test also protects the dereference below: the optional is read only once it is known to
    // hold a non-empty id.
    if (!HasUserId(userId)) return {};
    return "ID : " + *userId + IdMarkup;
}

// The keys must match the property names in the template. Awake tests the results, so this has to
// run before it.
void SettingPopupHandler::ReadProperties(const engine::TemplateProperties& p) {
    versionText = p.GetReference<engine::Text>("versionText");
    changeConsentBtn = p.GetReference<engine::GameObject>("changeConsentBtn");
    sfxToggleButton = p.GetReference<engine::Toggle>("sfxToggleButton");
    bgmToggleButton = p.GetReference<engine::Toggle>("bgmToggleButton");
    notiToggleButton = p.GetReference<engine::Toggle>("notiToggleButton");
    gameServiceIcon = p.GetReference<engine::Image>("gameServiceIcon");
    gameServiceText = p.GetReference<engine::Text>("gameServiceText");
    gameService = p.GetReference<engine::GameObject>("gameService");
    margin = p.GetReference<engine::GameObject>("margin");
    varnokIdText = p.GetReference<engine::Text>("varnokIdText");
}

void SettingPopupHandler::Awake() {
    using TivraModule::Assertion;
    // The consent button, gameService, margin and the id text are not asserted: the first three
    // are tested for null where they are used, and SetVarnokId throws when its text cannot be set.
    Assertion::Check(static_cast<bool>(versionText), "SettingPopupHandler.versionText");
    Assertion::Check(static_cast<bool>(sfxToggleButton), "SettingPopupHandler.sfxToggleButton");
    Assertion::Check(static_cast<bool>(bgmToggleButton), "SettingPopupHandler.bgmToggleButton");
    Assertion::Check(static_cast<bool>(notiToggleButton), "SettingPopupHandler.notiToggleButton");
    Assertion::Check(static_cast<bool>(gameServiceIcon), "SettingPopupHandler.gameServiceIcon");
    Assertion::Check(static_cast<bool>(gameServiceText), "SettingPopupHandler.gameServiceText");
    // The toggle listeners hold this reference and test it before each call, so a value change
    // that arrives after the handler is gone does nothing.
    engine::Ref<SettingPopupHandler> self(this);
    // The assertions above are not relied on to stop Awake, so each toggle is tested again before
    // a listener is added.
    if (sfxToggleButton)
        sfxToggleButton->onValueChanged.Add([self](bool on) {
            if (self) self->OnClickSFX(on);
        });
    if (bgmToggleButton)
        bgmToggleButton->onValueChanged.Add([self](bool on) {
            if (self) self->OnClickBGM(on);
        });
    if (notiToggleButton)
        notiToggleButton->onValueChanged.Add([self](bool on) {
            if (self) self->OnClickNotification(on);
        });
    const char* handler = "SettingPopupHandler";
    // Clicks are bound by name, independent of the references read from the template: the consent
    // button is "ConsentButton" here but "changeConsentBtn" as a property, and renaming one does
    // not rename the other.
    ScreenKit::BindClick(gameObject(), handler, "ConsentButton", [this] { OnClickChangeConsent(); });
    ScreenKit::BindClick(gameObject(), handler, "HelpButton", [this] { OnClickHelp(); });
    ScreenKit::BindClick(gameObject(), handler, "TutorialButton", [this] { OnClickTutorial(); });
    ScreenKit::BindClick(gameObject(), handler, "CloseButton", [this] { OnClickClose(); });
    ScreenKit::BindClick(gameObject(), handler, "ContactButton", [this] { OnClickContact(); });
    ScreenKit::BindClick(gameObject(), handler, "RateButton", [this] { OnClickRate(); });
    ScreenKit::BindClick(gameObject(), handler, "GameServiceButton", [this] { OnClickGameService(); });
    ScreenKit::BindClick(gameObject(), handler, "VarnokId", [this] { OnClickVarnokId(); });
    ScreenKit::BindClick(gameObject(), handler, "DeleteAccountButton", [this] { OnClickDeleteAccount(); });
}

void SettingPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        SetVersion();
        SetGameServiceButtonByStore();
        if (changeConsentBtn) changeConsentBtn->SetActive(TivraPlatform::Platform::IsNeedTargetingAdsAgree());
        SetQuietly(sfxToggleButton.Get(), KVSoundHelper::EnableSFX());
        SetQuietly(bgmToggleButton.Get(), KVSoundHelper::EnableBGM());
        // Record throws when there is no save data. The version, sound and music are already set
        // by then, but the notification switch and the id line are left as they were.
        SetQuietly(notiToggleButton.Get(), Record()->isReceiveNotification);
        SetVarnokId();
    });
}

void SettingPopupHandler::SetVersion() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.SetVersion", [&] {
        // Without a version the label reads just "v."; with "1.2.0" it reads "v.1.2.0".
        const std::optional<std::string> version = TivraPlatform::NativeInterface::GetBundleVersion();
        if (!ScreenKit::SetCodeText(versionText.Get(), fmt::format("v.{}", version.value_or(""))))
            throw TivraModule::NullReferenceException("SettingPopupHandler.versionText");
    });
}

void SettingPopupHandler::SetGameServiceButtonByStore() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.SetGameServiceButtonByStore", [&] {
        // Hidden on every store: the entry is kept for a later game-service binding.
        if (gameService) gameService->SetActive(false);
        // The entry and the margin are switched as a pair, one off and the other on; showing the
        // entry again means changing both lines.
        if (margin) margin->SetActive(true);
    });
}

// Running on every entry, this also puts the id back after OnClickVarnokId has replaced the line
// with the copied message.
void SettingPopupHandler::SetVarnokId() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.SetVarnokId", [&] {
        if (!ScreenKit::SetCodeText(varnokIdText.Get(), VarnokIdLine(Backend::VarnokHelper::UserId())))
            throw TivraModule::NullReferenceException("SettingPopupHandler.varnokIdText");
    });
}

void SettingPopupHandler::OnClickSFX(bool isOn) {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickSFX", [&] {
        // Before the switch: turning effects on is silent, turning them off clicks.
        Play("button");
        KVSoundHelper::SetEnableSFX(isOn);
    });
}

void SettingPopupHandler::OnClickBGM(bool isOn) {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickBGM", [&] {
        Play("button");
        KVSoundHelper::SetEnableBGM(isOn);
        // Asks the helper for the resulting state instead of trusting isOn, so music starts only
        // if it is really enabled. When it is off, nothing more is done here.
        if (!KVSoundHelper::EnableBGM()) return;
        // Must come before PlayBGM; the other way round it would stop the music that was just
        // started.
        KVSoundHelper::StopAll();
        KVSoundHelper::PlayBGM("bgm", 0, true, true);
    });
}

void SettingPopupHandler::OnClickNotification(bool isOn) {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickNotification", [&] {
        Play("button");
        // The choice is stored and saved before the alarms are touched, so it is kept even if an
        // alarm call throws. Without save data Record throws first, and neither the save nor the
        // alarms are reached.
        Record()->isReceiveNotification = isOn;
        SaveRecord();
        if (isOn) {
            Flow::ZTAlarm::RegisterDailyRewardAlarm();
            Flow::ZTAlarm::RegisterDailyAlarm();
        } else {
            // Takes back the two reminders of the branch above, in reverse order, before the
            // general AllUnregister. A reminder added to one branch needs its counterpart in the
            // other.
            Flow::ZTAlarm::UnregisterDailyAlarm();
            Flow::ZTAlarm::UnregisterDailyRewardAlarm();
            TivraPlatform::Alarm::AllUnregister();
        }
    });
}

void SettingPopupHandler::OnClickChangeConsent() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickChangeConsent", [&] {
        Play("button_popup");
        // Locked before the call, so the callback finds a lock to release even if it runs before
        // ShowOptOutAdsSetting returns.
        ScreenLock::Lock();
        // A start that failed calls nothing back: the settings must not stay locked.
        if (Consent::KVConsentHelper::ShowOptOutAdsSetting([] { ScreenLock::Unlock(); }) ==
            TivraModule::TivraConstants::Fail)
            ScreenLock::Unlock();
    });
}

void SettingPopupHandler::OnClickHelp() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickHelp", [&] {
        Play("button_popup");
        // Shown without closing the settings first, unlike the tutorial, so no step is needed to
        // bring them back.
        PopupManager::Show("HelpPopup");
    });
}

void SettingPopupHandler::OnClickTutorial() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickTutorial", [&] {
        Play("button_popup");
        // The click returns while the coroutine is still waiting for the popups to settle.
        // ReplayTutorial is a free function without a this pointer, so closing the popup does not
        // pull anything from under it.
        engine::Forget(ReplayTutorial());
    });
}

void SettingPopupHandler::OnClickClose() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickClose", [&] {
        Play("button");
        PopupManager::CloseByName(Name, {}, true);
    });
}

void SettingPopupHandler::OnEscape() {
    // Escape is ignored while the screen is locked, for example while the consent setting is open
    // or the server is deleting the account.
    if (ScreenLock::IsLock()) return;
    OnClickClose();
}

void SettingPopupHandler::OnClickContact() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickContact", [&] {
        Play("button");
        // The metadata is set before ShowHelp, so it is already in place when the help opens.
        Tools::Help::SetCustomMetaData("quibel_pu", Store::Coffero::IsRich() ? "true" : "false");
        Tools::Help::SetCustomMetaData("DeviceMemory",
                                       std::to_string(engine::SystemInfo::systemMemorySize()));
        Tools::Help::ShowHelp();
        Analytics::AnalyticsHelper::LogEvent("Feedback", std::vector<std::string>{"1", ""});
    });
}

void SettingPopupHandler::OnClickRate() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickRate", [&] {
        Play("button");
        Store::Coffero::OpenStore(std::nullopt, true);
        auto record = Record();
        // The store opens on every click, but the flag, the save and the achievement happen on the
        // first one only. The flag records that the button was pressed, not that a rating was
        // given.
        if (!record->rated) {
            record->rated = true;
            SaveRecord();
            Flow::AchievementHandler::ReportRateAchievement();
        }
        Analytics::AnalyticsHelper::LogEvent("Rate", std::vector<std::string>{"1", ""});
    });
}

void SettingPopupHandler::OnClickGameService() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickGameService", [&] {
        Play("button_popup");
        // On the Google store the settings close and the game-service popup follows; on the Apple
        // store they only close; on other stores the click makes its sound and nothing else
        // happens.
        switch (TivraPlatform::PlatformContext::storeType()) {
            case TivraPlatform::StoreType::GoogleStore:
                engine::Forget(OpenGameService());
                break;
            case TivraPlatform::StoreType::AppleStore:
                PopupManager::CloseByName(Name, {}, true);
                break;
            default:
                break;
        }
    });
}

void SettingPopupHandler::OnClickVarnokId() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickVarnokId", [&] {
        // The id is read from the helper and not from the label, which carries a prefix and
        // markup, or the copied message after a first tap. A second tap therefore still copies the
        // plain id.
        const std::optional<std::string> id = Backend::VarnokHelper::UserId();
        if (!HasUserId(id)) return;
        engine::Clipboard::SetText(*id);
        ScreenKit::SetCodeText(varnokIdText.Get(), CopiedText);
    });
}

void SettingPopupHandler::OnClickDeleteAccount() {
    GuardRun(GuardStyle::Game, "SettingPopupHandler.OnClickDeleteAccount",
             [&] { engine::Forget(ShowDeleteAccountPopup()); });
}

engine::Task<void> SettingPopupHandler::ShowDeleteAccountPopup() {
    // Checked before the player is asked to confirm, so nobody confirms a deletion that cannot
    // reach the server.
    if (engine::ApplicationInfo::internetReachability() == engine::NetworkReachability::NotReachable) {
        TivraPlatform::NativeInterface::ShowAlert("Network Offline", "", "Ok", nullptr);
        co_return;
    }
    engine::Task<bool> confirm = Backend::AccountDeletionHelper::Show();
    const bool confirmed = co_await confirm;
    if (!confirmed) co_return;
    Ads::AdManager::SkipInterstitial(60);
    // Held only around the server request: the confirmation before it and the result popup after
    // it both need the player's input.
    ScreenLock::Lock(true);
    engine::Task<ErrorReason> process = ProcessDeleteAccount();
    ErrorReason outcome = co_await process;
    // Released on every path: ProcessDeleteAccount never throws.
    ScreenLock::Unlock();
    // A failure is shown with its reason and ends here, with the app still running.
    if (!outcome.isOk) {
        engine::Task<std::int32_t> fail = Backend::AccountDeletionHelper::ShowFailPopup(outcome);
        co_await fail;
        co_return;
    }
    engine::Task<std::int32_t> complete = Backend::AccountDeletionHelper::ShowCompleteAndQuitPopup();
    co_await complete;
    // Reached only after the completion popup has been answered. The local preferences still exist
    // at this point; the start-up check of the next run removes them.
    engine::Application::Quit();
}

engine::Task<ErrorReason> SettingPopupHandler::ProcessDeleteAccount() {
    ErrorReason outcome{false, ""};
    try {
        if (!Backend::VarnokHelper::IsReady()) co_return ErrorReason{false, "varnok not connected"};
        engine::Task<ErrorReason> deletion = Backend::VarnokHelper::DeleteUser();
        outcome = co_await deletion;
        // A refusal by the server returns before the flag is written. Setting the flag earlier
        // would wipe the preferences at the next start although the account still exists.
        if (!outcome.isOk) co_return outcome;
        engine::PlayerPrefs::SetInt(AccountDeletedKey, 1);
        // Saved at once, because the app quits soon afterwards and the next run depends on finding
        // this flag.
        engine::PlayerPrefs::Save();
        Analytics::AnalyticsHelper::LogAccountDeleteSucceed("");
        outcome = ErrorReason::Ok;
    } catch (const std::exception& e) {
        TivraModule::TivraLogger::LogError(
            fmt::format("SettingPopupHandler.ProcessDeleteAccount: {}", e.what()));
        // The reason is left empty, so the exception's text goes to the log and not to the
        // player's failure popup.
        outcome = ErrorReason{false, ""};
    } catch (...) {
        TivraModule::TivraLogger::LogError("SettingPopupHandler.ProcessDeleteAccount: unknown failure");
        outcome = ErrorReason{false, ""};
    }
    co_return outcome;
}

bool SettingPopupHandler::CheckAccountDeletion() {
    return GuardRun(GuardStyle::Game, "SettingPopupHandler.CheckAccountDeletion", false, [&] {
        // A key that was never written reads as 0, so an ordinary start leaves here without
        // changing anything.
        if (engine::PlayerPrefs::GetInt(AccountDeletedKey, 0) == 0) return false;
        // The key goes with the rest, so the wipe happens once.
        engine::PlayerPrefs::DeleteAll();
        // Writes the emptied preferences out immediately; if the flag survived in storage, the
        // next start would wipe everything again.
        engine::PlayerPrefs::Save();
        TivraModule::TivraLogger::Log("SettingPopupHandler.CheckAccountDeletion: every preference deleted");
        return true;
    });
}

}  // namespace Screens
