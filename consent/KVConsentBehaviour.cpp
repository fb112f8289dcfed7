/*
 * Takes the player through the terms, ads and tracking prompts. A terms or tracking step locks the
 * screen, stores the caller's callback in shared static state, and either shows a prompt or
 * finishes at once when none is needed. The answer comes back through an event handler or native
 * listener, is stored, and then reaches FinishConsent or FinishATT, which unlocks and runs the
 * stored callback. The two coroutines that await UmpHelper differ: they unlock by themselves after
 * the await. Terms steps destroy the component when they finish, so later code holds it through a
 * Ref and checks that it still lives.
 */
#include "consent/KVConsentBehaviour.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <sstream>
#include <utility>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "consent/ConsentWindows.h"
#include "consent/UmpHelper.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SystemLanguage.h"
#include "engine/core/Template.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/input/EventSystemHost.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/CanvasScaler.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/tasks/TaskRunner.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "platform/native/AndroidRuntime.h"
#include "platform/native/NativeInterface.h"
#include "platform/util/PrefsUtil.h"
#include "sdk/att/TrackingTransparency.h"

namespace Consent {

namespace {

using Navlor::ScreenLock;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// State that must outlast a component, since FinishConsent destroys the component before the
// callback runs and the tracking step has none at all.
struct Statics {
    // One slot shared by the terms, tracking and ads-window steps: starting a step replaces the
    // callback of the one before, so steps are meant to run one after another.
    KVConsentBehaviour::Callback pending;
    engine::Ref<KVConsentBehaviour> current;
    std::shared_ptr<CheatPadHandler> cheatPad;
    // Id of the registered tracking listener; 0 means that none is registered.
    int attListener = 0;
};
// Both statics are built on the first call. The reset flag exists for its initialiser, which
// registers ResetForTests once, as soon as there is state to reset.
Statics& G() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::KVConsentBehaviour", &KVConsentBehaviour::ResetForTests);
    static Statics statics;
    return statics;
}

void SetPending(KVConsentBehaviour::Callback callback) {
    G().pending = std::move(callback);
}

// False until a rejection has been stored. CanShowATT reads it to skip the tracking prompt for a
// player who has rejected the UMP form.
bool IsGdprRejected() {
    return TivraPlatform::PrefsUtil::GetBool(KVConsentBehaviour::IS_GDPR_REJECTED_KEY, false);
}

void SetGdprRejected(bool rejected) {
    TivraPlatform::PrefsUtil::SetBool(KVConsentBehaviour::IS_GDPR_REJECTED_KEY, rejected);
    // Saved straight away, so the rejection does not depend on some later save.
    engine::PlayerPrefs::Save();
}

std::string Lower(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Dotted version numbers, part by part; a missing part counts as 0.
int CompareVersions(const std::string& a, const std::string& b) {
    // "14.5.1" becomes {14, 5, 1} and an empty text becomes an empty list. A part that std::stol
    // cannot read, or that overflows long, counts as 0 instead of ending the comparison.
    auto parts = [](const std::string& text) {
        std::vector<long> numbers;
        std::stringstream in(text);
        std::string part;
        while (std::getline(in, part, '.')) {
            try {
                numbers.push_back(std::stol(part));
            } catch (const std::exception&) {
                numbers.push_back(0);
            }
        }
        return numbers;
    };
    auto x = parts(a), y = parts(b);
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        // Numbers are compared, not characters: "14.10" is above "14.5" because 10 > 5, though as
        // text it would sort below. With "14.5" against "14.5.0" the missing third part reads as
        // 0, so the two are equal.
        long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

// Off iOS the tracking API is not asked and the answer is NOT_DETERMINED, which lets FinishATT log
// a status on every platform.
Att::AuthorizationStatus CurrentATTStatus() {
    if (!TivraPlatform::IOSRuntime::IsRunningOnIOS()) return Att::AuthorizationStatus::NOT_DETERMINED;
    return Att::TrackingTransparency::GetAuthorizationStatus();
}

void RunPendingOnMain() {
    // A copy is run, not the stored function: the callback may begin the next step, whose
    // SetPending would replace the stored one while it is still executing.
    auto callback = G().pending;
    if (!callback) return;
    if (TivraLogger::IsMainThread())
        callback();
    else
        TivraModule::TaskManager::ExecuteOnMainThread(callback);
}

// May be called on a native thread, so nothing is touched here; the status is captured by value
// and all the work is handed to the main thread.
void OnATTCompleted(Att::AuthorizationStatus status) {
    TivraModule::TaskManager::ExecuteOnMainThread([status] {
        // The listener is dropped and its id zeroed before FinishATT. The callback run from there
        // may start another request, and clearing the id afterwards would wipe the new one.
        Att::TrackingTransparency::RemoveCompletionListener(G().attListener);
        G().attListener = 0;
        Analytics::AnalyticsHelper::LogEvent("att_agree",
                                             std::vector<std::string>{Lower(Att::StatusName(status))});
        // AUTHORIZED alone counts as agreement; any other status stores false. It is set before
        // FinishATT so that the callback already finds the answer in place.
        TivraPlatform::Platform::SetATTAgree(status == Att::AuthorizationStatus::AUTHORIZED);
        KVConsentBehaviour::FinishATT();
    });
}

// The listener is added before the request goes out, so that even an immediate answer finds it.
// The step stays locked until OnATTCompleted arrives.
void RequestATT() {
    G().attListener = Att::TrackingTransparency::AddCompletionListener(&OnATTCompleted);
    engine::Console::Log("ATT.ShowATT : Requesting authorization...");
    Att::TrackingTransparency::RequestAuthorization();
}

}  // namespace

// Installs a default provider that callers may replace through the public field. Code that reads
// it also accepts null and then assumes Portrait.
KVConsentBehaviour::KVConsentBehaviour()
    : screenOrientationProvider(std::make_shared<ScreenOrientationProvider>()) {}

// Tries the remembered component first, then a search of the scene, and last a new object from the
// template. The remembered one is a Ref, so a destroyed component reads as null and leads on to
// the search.
KVConsentBehaviour* KVConsentBehaviour::Instance() {
    if (KVConsentBehaviour* alive = G().current.Get()) return alive;
    // One that a finished step is destroying (gone at the end of the frame) is not found.
    auto found = engine::FindObjectsOfType<KVConsentBehaviour>();
    std::erase_if(found, [](KVConsentBehaviour* c) { return c->IsBeingDestroyed(); });
    G().current = found.empty() ? nullptr : found.front();
    if (found.size() <= 1) {
        if (found.empty()) {
            engine::GameObject* made = engine::Instantiate(TemplateName);
            auto* component = made != nullptr ? made->GetComponent<KVConsentBehaviour>() : nullptr;
            TivraModule::Assertion::Check(component != nullptr,
                                          "KVConsentBehaviour.Instance resource is null");
            if (component == nullptr) {
                // The object made from a template without the component is removed before
                // throwing, so that no stray object stays in the scene.
                if (made != nullptr) engine::Destroy(made);
                throw std::runtime_error(
                    "KVConsentBehaviour.Instance: no \"KVConsent\" template with the component");
            }
            G().current = component;
        }
        G().current.Get()->LoadSetting();
    }
    return G().current.Get();
}

// Reads the settings from a JSON text asset named after the application's company name. It runs
// once per component: hasSetting_ records that loading was done, not that the asset existed. With
// no asset, a default KVConsentSetting is kept and the check at the end reports whatever is not
// filled in.
void KVConsentBehaviour::LoadSetting() {
    if (hasSetting_) return;
    auto asset = engine::Resources::Load<engine::TextAsset>(engine::ApplicationInfo::companyName());
    setting_ = asset ? KVConsentSetting::FromJson(asset->text()) : KVConsentSetting{};
    hasSetting_ = true;
    TivraModule::Assertion::Check(setting_.DidFillEverything(), "KVConsent : Fill everything!");
}

void KVConsentBehaviour::OnEnable() {
    GuardRun(GuardStyle::Game, "KVConsentBehaviour.OnEnable", [&] {
        UpdateUIWithOrientation();
        // The cheat pad is optional, so a null handler is simply skipped here and in OnDisable.
        if (G().cheatPad) G().cheatPad->AddCheatPadView();
    });
}

void KVConsentBehaviour::OnDisable() {
    GuardRun(GuardStyle::Game, "KVConsentBehaviour.OnDisable", [&] {
        if (G().cheatPad) G().cheatPad->RemoveCheatPadView();
    });
}

void KVConsentBehaviour::OnDestroy() {
    // Cleared just when it still points here. Destruction is delayed to the end of the frame, and
    // by then a following step may have remembered a new component that must be kept.
    if (G().current.Get() == this) G().current = nullptr;
}

// Swaps the canvas's reference size between 1136x640 and 640x1136 to suit the orientation. Without
// a provider the portrait size is used; without a scaler the check reports it and the size is left
// alone.
void KVConsentBehaviour::UpdateUIWithOrientation() {
    auto* scaler = GetComponent<engine::CanvasScaler>();
    if (TivraModule::Assertion::Check(scaler != nullptr,
                                      "KVConsentBehaviour.UpdateUIWithOrientation scaler is null") !=
        TivraConstants::Success)
        return;
    const auto orientation = screenOrientationProvider ? screenOrientationProvider->GetOrientation()
                                                       : engine::ScreenOrientation::Portrait;
    scaler->SetReferenceResolution(orientation == engine::ScreenOrientation::LandscapeLeft
                                       ? engine::Vector2{1136, 640}
                                       : engine::Vector2{640, 1136});
}

void KVConsentBehaviour::Update() {
    Callback action;
    {
        // The lock covers just the removal from the queue. The action runs after it is released,
        // so it can call Enqueue without deadlocking on this non-recursive mutex, and native
        // threads do not wait for it.
        std::lock_guard lock(mainThreadQueue_->mutex);
        if (mainThreadQueue_->actions.empty()) return;
        action = std::move(mainThreadQueue_->actions.front());
        mainThreadQueue_->actions.pop_front();
    }
    GuardRun(GuardStyle::Game, "KVConsentBehaviour.Update", [&] {
        // An empty std::function would throw bad_function_call, so it is dropped here.
        if (action) action();
    });
}

void KVConsentBehaviour::Enqueue(Callback action) {
    std::lock_guard lock(mainThreadQueue_->mutex);
    mainThreadQueue_->actions.push_back(std::move(action));
}

// Counts what is still waiting; an action that Update has taken out is no longer included, even
// while it runs.
std::size_t KVConsentBehaviour::QueuedCount() const {
    std::lock_guard lock(mainThreadQueue_->mutex);
    return mainThreadQueue_->actions.size();
}

// Builds the alert's message, link words and addresses for one language. Index 0 is the terms and
// index 1 the privacy policy in both arrays, so their order must match. Each link text also occurs
// word for word in its message, as "Terms of Service" does in the English one; a change to one
// should be made to the other.
TermsAlertTexts KVConsentBehaviour::TermsAlertTextsFor(int systemLanguage, const KVConsentSetting& s) {
    using engine::SystemLanguage;
    switch (static_cast<SystemLanguage>(systemLanguage)) {
        case SystemLanguage::French:
            return {
                "En appuyant sur \"OK\", vous confirmez que vous acceptez nos Conditions d'utilisation et "
                "que vous "
                "avez pris connaissance de notre Politique de confidentialité.",
                {"Conditions d'utilisation", "Politique de confidentialité"},
                {s.termsOfServiceURL, s.privacyPolicyURL}};
        case SystemLanguage::German:
            return {
                "Durch Tippen auf \"OK\" bestätigen Sie, dass Sie unseren Nutzungsbedingungen zustimmen und "
                "unsere Datenschutzrichtlinie zur Kenntnis genommen haben.",
                {"Nutzungsbedingungen", "Datenschutzrichtlinie"},
                {s.termsOfServiceURL, s.privacyPolicyURL}};
        case SystemLanguage::Japanese:
            return {
                "「OK」をタップすることで、利用規約に同意し、プライバシーポリシーを確認したことになります。",
                {"利用規約", "プライバシーポリシー"},
                {s.termsOfServiceURL, s.privacyPolicyURL}};
        // Korean is the one language that links to the separate KR addresses from the settings.
        case SystemLanguage::Korean:
            return {
                "\"OK\" 버튼을 누르시면 당사의 이용약관과 개인정보 처리방침에 대해 읽고 확인한 것으로 "
                "간주합니다.",
                {"이용약관", "개인정보 처리방침"},
                {s.termsOfServiceKRURL, s.privacyPolicyKRURL}};
        case SystemLanguage::Portuguese:
            return {
                "Ao tocar em \"OK\", você confirma que concorda com nossos Termos de Serviço e reconhece "
                "nossa "
                "Política de Privacidade.",
                {"Termos de Serviço", "Política de Privacidade"},
                {s.termsOfServiceURL, s.privacyPolicyURL}};
        case SystemLanguage::Spanish:
            return {
                "Al tocar \"OK\", confirma que está de acuerdo con nuestros Términos de Servicio y reconoce "
                "nuestra "
                "Política de Privacidad.",
                {"Términos de Servicio", "Política de Privacidad"},
                {s.termsOfServiceURL, s.privacyPolicyURL}};
        // English, and any language without its own case, including a number outside the enum.
        default:
            return {
                "By tapping \"OK,\" you confirm that you agree to our Terms of Service and acknowledge our "
                "Privacy "
                "Policy.",
                {"Terms of Service", "Privacy Policy"},
                {s.termsOfServiceURL, s.privacyPolicyURL}};
    }
}

// Success means that the alert was requested or the step has ended, not that the player agreed.
// The answer arrives later through the queue and Update, which then calls FinishConsent.
std::int32_t KVConsentBehaviour::BeginWithSystemAlert(Callback callback) {
    return GuardRun(GuardStyle::Game, "KVConsentBehaviour.BeginWithSystemAlert", TivraConstants::Fail, [&] {
        // The runner drains what is handed to the main thread (the callback).
        TivraModule::TaskRunner::Instance();
        ScreenLock::Lock();
        SetPending(std::move(callback));
        try {
            // Nothing to ask: the terms are already accepted, or this is the macOS player. The
            // lock and the callback are set before this test because FinishConsent undoes the one
            // and runs the other.
            if (TivraPlatform::Platform::IsTOSAgreed() ||
                engine::ApplicationInfo::platform() == engine::RuntimePlatform::OSXPlayer) {
                FinishConsent();
                return TivraConstants::Success;
            }
            const TermsAlertTexts texts =
                TermsAlertTextsFor(static_cast<int>(engine::DeviceLocale::systemLanguage()), setting_);
            // The answer owns a share of the queue and refers to the component by Ref. An answer
            // that arrives after the component is gone can therefore still push without touching
            // freed memory; its action just stays unrun, as no Update drains that queue any more.
            auto queue = mainThreadQueue_;
            engine::Ref<KVConsentBehaviour> self(this);
            // Any thread: only queued here, acted on in a later update on the main thread.
            auto answer = [queue, self](bool agreed) {
                std::lock_guard lock(queue->mutex);
                queue->actions.push_back([self, agreed] {
                    // The step ends even when storing the answer fails.
                    if (agreed) {
                        GuardRun(GuardStyle::Game, "KVConsentBehaviour.SetTOSAgreed",
                                 [] { TivraPlatform::Platform::SetTOSAgreed(true); });
                    }
                    if (KVConsentBehaviour* behaviour = self.Get()) behaviour->FinishConsent();
                });
            };
            const std::int32_t shown = TivraPlatform::NativeInterface::ShowAlertWithLinks(
                "Notice", texts.message, "OK", {texts.linkTexts[0], texts.linkTexts[1]},
                {texts.urls[0], texts.urls[1]}, answer);
            // A refused alert (another pending, or none possible) never answers: end the
            // step as a cancel, so the alert comes back at the next start.
            if (shown == TivraConstants::Fail) answer(false);
            return TivraConstants::Success;
        } catch (...) {
            // A failure ends the step too, so the screen is unlocked and the caller's callback
            // still gets its turn; the exception then goes on to GuardRun.
            FinishConsent();
            throw;
        }
    });
}

// Common end of the terms steps and of the ads window, whether answered, skipped or failed. It
// needs the lock and the callback to have been set by the step that began.
std::int32_t KVConsentBehaviour::FinishConsent() {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "KVConsentBehaviour.FinishConsent", TivraConstants::Fail,
                    [&] {
                        ScreenLock::Unlock();
                        // Windows go at once, while the component's own object is destroyed at the
                        // end of the frame.
                        DestroyWindows();
                        engine::Destroy(gameObject());
                        // Forgotten now and not in OnDestroy, which comes later: a callback that
                        // calls Instance() in the same frame must get a fresh component, not this
                        // dying one.
                        if (G().current.Get() == this) G().current = nullptr;
                        // Handed over as a copy, so the stored callback may be replaced by the
                        // next step while this one runs.
                        if (auto callback = G().pending)
                            TivraModule::TaskManager::ExecuteOnMainThread(callback);
                        return TivraConstants::Success;
                    });
}

// Turns a UMP result into stored state. Agreed and Rejected are the two results that write
// something; the others are just logged. fromSettings changes the log prefix and how Obtained is
// treated.
void KVConsentBehaviour::ActOnResult(const UmpResult& result, bool fromSettings) {
    const std::string prefix = fromSettings ? "ShowOptOutAdsSetting" : "BeginCmp";
    const std::string name = UmpStatusName(result.status);
    switch (result.status) {
        case UmpStatusType::NoInstance:
        case UmpStatusType::UpdateError:
        case UmpStatusType::ShowError:
            TivraLogger::Log(prefix + " :: " + name + " : " + result.message);
            return;
        case UmpStatusType::NotRequired:
            TivraLogger::Log(prefix + " :: NotRequired");
            return;
        // At start-up this is a normal outcome, consent being already in place. From the settings
        // it is unexpected and falls through to the "not supported" log below.
        case UmpStatusType::Obtained:
            if (!fromSettings) {
                TivraLogger::Log("BeginCmp :: Obtained");
                return;
            }
            break;
        case UmpStatusType::Agreed:
            TivraPlatform::Platform::SetTargetingAdsAgreed(true);
            return;
        case UmpStatusType::Rejected:
            TivraPlatform::Platform::SetTargetingAdsAgreed(false);
            // Remembered separately from the ads choice because CanShowATT uses it to hold back
            // the tracking prompt.
            SetGdprRejected(true);
            return;
        default:
            break;
    }
    TivraLogger::Log(prefix + " :: result type " + name + " is not supported type");
}

// Has no callback of its own: the caller awaits the task. Without UMP it returns before locking.
// An UpdateError or ShowError result is logged and still returns Success; Fail means that an
// exception was caught.
engine::Task<std::int32_t> KVConsentBehaviour::BeginCmp() {
    if (!UmpHelper::UmpImplemented()) co_return TivraConstants::Success;
    ScreenLock::Lock();
    std::int32_t status = TivraConstants::Success;
    try {
        UmpResult result = co_await UmpHelper::ShowConsent();
        ActOnResult(result, false);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        status = TivraConstants::Fail;
    }
    ScreenLock::Unlock();
    co_return status;
}

// Two different endings. Without UMP the task completes as soon as the window is shown, and
// unlocking and the callback wait for the Save click and FinishConsent. With UMP the task lasts
// until the form is done, then runs the callback itself and unlocks.
engine::Task<std::int32_t> KVConsentBehaviour::ShowOptOutAdsSetting(Callback callback) {
    ScreenLock::Lock();
    std::int32_t status = TivraConstants::Success;
    if (!UmpHelper::UmpImplemented()) {
        // Stored just on this path, because FinishConsent takes the callback from there; the UMP
        // path keeps it in the coroutine.
        SetPending(std::move(callback));
        try {
            OpenTargetingAdsWindow();
        } catch (const std::exception& failure) {
            TivraLogger::LogError(failure);
            FinishConsent();
            status = TivraConstants::Fail;
        }
        // The screen is still locked here when the window opened successfully.
        co_return status;
    }
    try {
        UmpResult result = co_await UmpHelper::ShowConsentAgain();
        ActOnResult(result, true);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        status = TivraConstants::Fail;
    }
    // Also after a failure, so the settings never stay locked.
    if (callback) {
        // The callback runs while the screen is still locked, and its exceptions are caught so
        // that the Unlock after it is not skipped.
        try {
            callback();
        } catch (const std::exception& failure) {
            TivraLogger::LogError(failure);
            status = TivraConstants::Fail;
        }
    }
    ScreenLock::Unlock();
    co_return status;
}

namespace {

// A live window of the kind, or one made from its template under the consent canvas and
// initialised; a missing template is asserted and throws (the step then ends).
template <typename W>
W* WindowFrom(engine::Ref<W>& slot, KVConsentBehaviour& owner, const std::string& templateName,
              const char* assertion, const KVConsentSetting& setting) {
    if (W* live = slot.Get()) return live;
    engine::GameObject* made = engine::Instantiate(templateName, owner.transform());
    W* window = made != nullptr ? made->GetComponent<W>() : nullptr;
    if (TivraModule::Assertion::Check(window != nullptr, assertion) != TivraConstants::Success) {
        // Removed at once, so that no object without its window component stays under the canvas.
        if (made != nullptr) engine::DestroyImmediate(made);
        throw std::runtime_error(std::string(assertion) + ": " + templateName);
    }
    // Remembered before Initialize: should that throw, DestroyWindows in FinishConsent can still
    // find the window and remove it.
    slot = window;
    // Points at the component's own setting_, so it is valid just as long as the component is.
    window->Initialize(&setting);
    return window;
}

// These names become part of template names in WindowTemplateName, so changing a spelling changes
// which template is loaded.
const char* OrientationName(engine::ScreenOrientation orientation) {
    switch (orientation) {
        case engine::ScreenOrientation::Portrait:
            return "Portrait";
        case engine::ScreenOrientation::PortraitUpsideDown:
            return "PortraitUpsideDown";
        case engine::ScreenOrientation::LandscapeLeft:
            return "LandscapeLeft";
        case engine::ScreenOrientation::LandscapeRight:
            return "LandscapeRight";
        case engine::ScreenOrientation::AutoRotation:
            return "AutoRotation";
    }
    // Reached for a number outside the enum; inside the switch, a default would hide the
    // compiler's warning about a missing case.
    return "Unknown";
}

// The answer handler of a terms window: unsubscribed, the window hidden, the step ended.
template <typename W>
void Subscribe(W* window, KVConsentBehaviour* owner) {
    // The handler needs its own token to unsubscribe, but Add returns the token after the lambda
    // has been made. The shared cell is captured first and filled by the assignment.
    auto token = std::make_shared<std::uint64_t>(0);
    engine::Ref<KVConsentBehaviour> self(owner);
    engine::Ref<W> shown(window);
    *token = window->OnDidClickStartPlaying.Add([self, shown, token] {
        // The window is unsubscribed and hidden before FinishConsent, which destroys it
        // immediately. Both Refs are checked, since either object may have gone by the time of the
        // click.
        if (W* w = shown.Get()) {
            w->OnDidClickStartPlaying.Remove(*token);
            w->Hide();
        }
        if (KVConsentBehaviour* behaviour = self.Get()) behaviour->FinishConsent();
    });
}

}  // namespace

// Both landscape directions share one template: "ConsentEU" with LandscapeRight gives
// "ConsentEU_Landscape". Other orientations append their full name, as in "ConsentEU_Portrait".
std::string KVConsentBehaviour::WindowTemplateName(const std::string& window,
                                                   engine::ScreenOrientation orientation) {
    const std::string name = OrientationName(orientation);
    if (name.find("Land") != std::string::npos) return window + "_Landscape";
    return window + "_" + name;
}

// This getter and the three after it return null while their window has not been made or once it
// is destroyed.
ConsentEU* KVConsentBehaviour::EUWindow() const {
    return consentEU_.Get();
}
ConsentKR* KVConsentBehaviour::KRWindow() const {
    return consentKR_.Get();
}
ConsentWorld* KVConsentBehaviour::WorldWindow() const {
    return consentWorld_.Get();
}
ConsentTargetingAds* KVConsentBehaviour::TargetingAdsWindow() const {
    return consentTargetingAds_.Get();
}

// Follows the same pattern as Subscribe, written out because this window reports through
// OnDidClickSave and not OnDidClickStartPlaying.
void KVConsentBehaviour::OpenTargetingAdsWindow() {
    auto* window = WindowFrom(consentTargetingAds_, *this, "ConsentTargetingAds",
                              "KVConsentBehaviour.ShowTargetingAds resource is null", setting_);
    auto token = std::make_shared<std::uint64_t>(0);
    engine::Ref<KVConsentBehaviour> self(this);
    engine::Ref<ConsentTargetingAds> shown(window);
    *token = window->OnDidClickSave.Add([self, shown, token] {
        if (ConsentTargetingAds* w = shown.Get()) {
            w->OnDidClickSave.Remove(*token);
            w->Hide();
        }
        if (KVConsentBehaviour* behaviour = self.Get()) behaviour->FinishConsent();
    });
    window->Show();
}

// Uses one template for every orientation, unlike the EU and KR windows.
void KVConsentBehaviour::OpenWorldWindow() {
    auto* window = WindowFrom(consentWorld_, *this, "ConsentWorld",
                              "KVConsentBehaviour.ShowTOSWorld resource is null", setting_);
    Subscribe(window, this);
    window->Show();
}

void KVConsentBehaviour::OpenEUWindow(engine::ScreenOrientation orientation) {
    auto* window = WindowFrom(consentEU_, *this, WindowTemplateName("ConsentEU", orientation),
                              "KVConsentBehaviour.ShowTOSEU resource is null", setting_);
    Subscribe(window, this);
    window->Show();
}

void KVConsentBehaviour::OpenKRWindow(engine::ScreenOrientation orientation) {
    auto* window = WindowFrom(consentKR_, *this, WindowTemplateName("ConsentKR", orientation),
                              "KVConsentBehaviour.ShowTOSKR resource is null", setting_);
    Subscribe(window, this);
    window->Show();
}

// Destroys immediately, so that ShowWindow can open another window straight afterwards with no old
// one beside it. Clearing the Refs makes the next WindowFrom build a new window.
void KVConsentBehaviour::DestroyWindows() {
    for (engine::Component* window : std::initializer_list<engine::Component*>{
             consentEU_.Get(), consentWorld_.Get(), consentKR_.Get(), consentTargetingAds_.Get()})
        if (window != nullptr) engine::DestroyImmediate(window->gameObject());
    consentEU_ = nullptr;
    consentWorld_ = nullptr;
    consentKR_ = nullptr;
    consentTargetingAds_ = nullptr;
}

// Picks one window and returns once it is open; the click handler ends the step later through
// FinishConsent. Terms that are already accepted finish the step without a window.
std::int32_t KVConsentBehaviour::Begin(Callback callback) {
    return GuardRun(GuardStyle::Game, "KVConsentBehaviour.Begin", TivraConstants::Fail, [&] {
        TivraModule::TaskRunner::Instance();
        ScreenLock::Lock();
        SetPending(std::move(callback));
        try {
            // An event system is made just when the scene has none, so an existing one is not
            // doubled.
            if (engine::FindObjectOfType<engine::EventSystemHost>() == nullptr) {
                engine::GameObject* events = engine::Instantiate("EventSystem");
                TivraModule::Assertion::Check(events != nullptr, "KVConsentBehaviour.Begin resource is null");
            }
            if (TivraPlatform::Platform::IsTOSAgreed()) {
                FinishConsent();
                return TivraConstants::Success;
            }
            // A missing locale becomes an empty text, which does not match "KR" and moves on to
            // the ads checks.
            const std::string region = TivraPlatform::NativeInterface::GetCurrentLocaleID().value_or("");
            const auto orientation = screenOrientationProvider ? screenOrientationProvider->GetOrientation()
                                                               : engine::ScreenOrientation::Portrait;
            // A locale such as "ko_KR" opens the KR window, and this test comes before any ads
            // rule. Elsewhere the EU window needs two things: ads consent is required and UMP is
            // not implemented. With UMP the world window is enough, as BeginCmp asks about ads
            // separately.
            if (region.find("KR") != std::string::npos)
                OpenKRWindow(orientation);
            else if (!TivraPlatform::Platform::IsNeedTargetingAdsAgree(std::nullopt))
                OpenWorldWindow();
            else if (UmpHelper::UmpImplemented())
                OpenWorldWindow();
            else
                OpenEUWindow(orientation);
            return TivraConstants::Success;
        } catch (...) {
            FinishConsent();
            throw;
        }
    });
}

std::int32_t KVConsentBehaviour::ShowWindow(WindowType type) {
    return GuardRun(GuardStyle::Game, "KVConsentBehaviour.ShowWindow", TivraConstants::Fail, [&] {
        // Windows opened earlier are closed first, also for ATT, which opens none of its own.
        DestroyWindows();
        const auto orientation = screenOrientationProvider ? screenOrientationProvider->GetOrientation()
                                                           : engine::ScreenOrientation::Portrait;
        switch (type) {
            case WindowType::ConsentKR:
                OpenKRWindow(orientation);
                break;
            case WindowType::ConsentEU:
                // Same choice as in Begin: with UMP implemented, the world window takes the place
                // of the EU one.
                if (UmpHelper::UmpImplemented())
                    OpenWorldWindow();
                else
                    OpenEUWindow(orientation);
                break;
            case WindowType::ConsentWorld:
                OpenWorldWindow();
                break;
            case WindowType::TargetingAds:
                OpenTargetingAdsWindow();
                break;
            case WindowType::ATT:
                RequestATT();
                break;
            default:
                // Reached by a number cast to WindowType that matches no case; the earlier windows
                // are closed by then.
                throw std::out_of_range(
                    "Specified argument was out of the range of valid values. (Parameter 'type')");
        }
        return TivraConstants::Success;
    });
}

// Success means that the request was sent or the step was skipped. After a request, the lock and
// callback wait for OnATTCompleted; when the prompt cannot be used, FinishATT releases them right
// here.
std::int32_t KVConsentBehaviour::BeginATT(Callback callback) {
    return GuardRun(GuardStyle::Game, "KVConsentBehaviour.BeginATT", TivraConstants::Fail, [&] {
        // The runner drains what is handed to the main thread (the answer, the callback).
        TivraModule::TaskRunner::Instance();
        ScreenLock::Lock();
        SetPending(std::move(callback));
        try {
            if (CanShowATT()) {
                RequestATT();
            } else {
                TivraLogger::Log("ATT.BeginATT::Could not use ATT");
                FinishATT();
            }
        } catch (...) {
            // Unlocks and runs the callback even when the request throws, so that the caller's
            // start-up sequence can go on.
            FinishATT();
            throw;
        }
        return TivraConstants::Success;
    });
}

bool KVConsentBehaviour::CanShowATT() {
    return GuardRun(GuardStyle::Game, "KVConsentBehaviour.CanShowATT", [] {
        // Tested first, so that the tracking API is not queried on other platforms.
        if (!TivraPlatform::IOSRuntime::IsRunningOnIOS()) return false;
        if (IsGdprRejected()) return false;
        const std::string version = Att::TrackingTransparency::IOSVersion();
        engine::Console::Log("ATT.Begin : CanShowATT:: currentiOSVersion: " + version +
                             ", ATTVersion: " + ATTVersion);
        // "14.5" itself passes. "14.4.2" does not: 14 equals 14, then 4 < 5 decides and the last
        // part is not looked at.
        if (CompareVersions(version, ATTVersion) < 0) return false;
        // The present status is logged for information and does not affect the result.
        engine::Console::Log(std::string("ATT.Begin : Current authorization status: ") +
                             Att::StatusName(Att::TrackingTransparency::GetAuthorizationStatus()));
        return true;
    });
}

// Ends the tracking step from the answer, the skip and the failure paths. The callback comes last,
// after unlocking, so that it can begin another step that takes the lock again.
std::int32_t KVConsentBehaviour::FinishATT() {
    return GuardRun(GuardStyle::Game, "KVConsentBehaviour.FinishATT", TivraConstants::Fail, [] {
        ScreenLock::Unlock();
        Analytics::AnalyticsHelper::LogEvent(
            "tivra_finish_att", std::vector<std::string>{Lower(Att::StatusName(CurrentATTStatus()))});
        RunPendingOnMain();
        return TivraConstants::Success;
    });
}

// Used from the next OnEnable on; a component that is already enabled does not add the new
// handler's view until then.
void KVConsentBehaviour::SetCheatPadHandler(std::shared_ptr<CheatPadHandler> handler) {
    G().cheatPad = std::move(handler);
}

void KVConsentBehaviour::ResetForTests() {
    // Done before the state is replaced, because the listener's id would be lost with it. The
    // reset forgets the current component but does not destroy it.
    if (G().attListener != 0) Att::TrackingTransparency::RemoveCompletionListener(G().attListener);
    G() = Statics{};
}

}  // namespace Consent
