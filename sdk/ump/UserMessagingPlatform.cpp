/*
 * Plays a consent flow: an information update, the loading of a form, its showing and the storing
 * of the outcome. Each step copies the settings under the mutex and posts its answer, if the
 * settings allow one, to a shared delay thread, so callers are called back there with the mutex
 * free. The status rests on a successful update, the region and a saved flag. That flag says that
 * a form was answered, not how; the choice itself goes to the TCF preferences. Helpers whose names
 * end in Locked need the mutex held.
 */
#include "sdk/ump/UserMessagingPlatform.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "sdk/standin/DelayedCallbacks.h"
#include "sdk/standin/StandInFiles.h"
#include "sdk/tcf/DefaultPreferences.h"
#include "sdk/ump/ConsentFormPanel.h"

namespace Ump {

namespace {

// The one code for simulated failures; only the message tells them apart.
constexpr int kInternalError = 0;
constexpr int kStandInCmpId = 300;
constexpr int kStandInCmpVersion = 2;
constexpr int kPolicyVersion = 4;

struct State {
    std::mutex mutex;
    std::optional<StandInSettings> settings;
    std::optional<bool> answered;  // read from the state file on first use
    // Until an update succeeds the status is Unknown, even when an answer was saved earlier.
    bool updated = false;
    std::vector<RequestParameters> requests;
    int formsLoaded = 0;
    int formsShown = 0;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Ump::StandIn", &StandIn::ResetForTests);
    // Never deleted, so a callback still running at exit finds valid state.
    static auto* state = new State();
    return *state;
}
::StandIn::DelayedCallbacks& Callbacks() {
    // Never deleted either, so its destructor, which would join the thread, does not run at exit.
    static auto* callbacks = new ::StandIn::DelayedCallbacks();
    return *callbacks;
}

StandInSettings ReadSettings() {
    // A key missing from the asset keeps the struct's default. The simulated errors and the silent
    // switches are not read from the asset; here they can be changed only through Configure.
    StandInSettings settings;
    const nlohmann::json json = ::StandIn::ReadSettingsAsset(StandIn::SettingsAsset, "UmpStandIn");
    settings.geography = json.value("geography", settings.geography);
    settings.updateDelayMs = json.value("updateDelayMs", settings.updateDelayMs);
    settings.loadDelayMs = json.value("loadDelayMs", settings.loadDelayMs);
    settings.dismissDelayMs = json.value("dismissDelayMs", settings.dismissDelayMs);
    settings.formAnswer = json.value("formAnswer", settings.formAnswer);
    settings.publisherCC = json.value("publisherCC", settings.publisherCC);
    return settings;
}

// Called with the lock held.
StandInSettings& SettingsLocked() {
    State& s = S();
    if (!s.settings) s.settings = ReadSettings();
    return *s.settings;
}

std::filesystem::path StateFile() {
    return engine::ApplicationInfo::persistentDataPath() / StandIn::StateFileName;
}

// Called with the lock held.
bool AnsweredLocked() {
    State& s = S();
    // A missing file or key counts as not answered.
    if (!s.answered)
        s.answered = ::StandIn::ReadStateFile(StateFile(), "UmpStandIn").value("answered", false);
    return *s.answered;
}

// Called with the lock held.
void SaveAnsweredLocked(bool answered) {
    // Set before the write and kept even if that fails, so the answer holds until a reset or the
    // end of the process.
    S().answered = answered;
    ::StandIn::WriteFileAtomically(StateFile(), nlohmann::json{{"answered", answered}}.dump(), "UmpStandIn");
}

// The region of the device's locale ("de_DE.UTF-8" gives "DE").
std::string DeviceRegion() {
    // The first non-empty variable decides, even without a region: LC_ALL=C gives an empty region
    // although LANG may be de_DE.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string_view locale(value);
        auto underscore = locale.find('_');
        // Two characters must follow the underscore: in "de_D" it is at 2, and 2 + 3 exceeds the
        // size 4, so the region is empty.
        if (underscore == std::string_view::npos || underscore + 3 > locale.size()) return {};
        return std::string(locale.substr(underscore + 1, 2));
    }
    return {};
}

bool IsEeaOrUk(const std::string& region) {
    static constexpr std::array<std::string_view, 31> codes = {
        "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT", "LV",
        "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO", "GB"};
    // The match is case-sensitive, so "de" and an empty region count as outside.
    for (auto code : codes)
        if (region == code) return true;
    return false;
}

// Called with the lock held.
bool InEeaLocked() {
    const std::string& geography = SettingsLocked().geography;
    if (geography == "EEA") return true;
    if (geography == "other") return false;
    // Any geography other than the two above leaves the decision to the locale.
    return IsEeaOrUk(DeviceRegion());
}

void WriteDismissalValues(bool consent, const std::string& publisherCC) {
    // Ten copies of one digit, "1111111111" or "0000000000", used for purposes and vendors alike.
    const std::string purposes(10, consent ? '1' : '0');
    // A single PutAll means a single file write, so a kill cannot leave only some of these values
    // stored.
    Tcf::DefaultPreferences::PutAll(
        {{"IABTCF_CmpSdkID", kStandInCmpId},
         {"IABTCF_CmpSdkVersion", kStandInCmpVersion},
         {"IABTCF_PolicyVersion", kPolicyVersion},
         {"IABTCF_gdprApplies", 1},
         {"IABTCF_PublisherCC", publisherCC},
         {"IABTCF_PurposeConsents", purposes},
         {"IABTCF_VendorConsents", purposes},
         {"IABTCF_TCString", std::string(consent ? "CStandIn.Consent" : "CStandIn.Reject")}});
}

}  // namespace

void ConsentInformation::RequestConsentInfoUpdate(const RequestParameters& parameters,
                                                  ErrorCallback callback) {
    StandInSettings settings;
    bool inEea = false;
    {
        std::lock_guard lock(S().mutex);
        S().requests.push_back(parameters);
        settings = SettingsLocked();
        inEea = InEeaLocked();
        // Called for its side effect: it fills the cached answer from the state file, so a later
        // status check need not read it.
        AnsweredLocked();
    }
    // The request is already recorded, but its callback is dropped uncalled.
    if (settings.updateSilent) return;
    // Settings and region are captured by value, so a Configure call during the delay does not
    // alter this request.
    Callbacks().Post(settings.updateDelayMs, [settings, inEea, callback = std::move(callback)] {
        if (settings.updateError) {
            if (callback) callback(FormError{kInternalError, *settings.updateError});
            return;
        }
        // Inside the region nothing is written yet; the value 1 comes with the form's dismissal.
        if (!inEea) Tcf::DefaultPreferences::PutInt("IABTCF_gdprApplies", 0);
        {
            std::lock_guard lock(S().mutex);
            // Set before the callback, which can then ask for the status and get more than
            // Unknown.
            S().updated = true;
        }
        if (callback) callback(std::nullopt);
    });
}

ConsentStatus ConsentInformation::GetConsentStatus() {
    std::lock_guard lock(S().mutex);
    if (!S().updated) return ConsentStatus::Unknown;
    // The region outranks a saved answer: "other" gives NotRequired even after a form was
    // answered, while "EEA" gives Required before an answer and Obtained after it.
    if (!InEeaLocked()) return ConsentStatus::NotRequired;
    return AnsweredLocked() ? ConsentStatus::Obtained : ConsentStatus::Required;
}

void ConsentForm::Load(LoadCallback callback) {
    StandInSettings settings;
    {
        std::lock_guard lock(S().mutex);
        settings = SettingsLocked();
    }
    if (settings.loadSilent) return;
    Callbacks().Post(settings.loadDelayMs, [settings, callback = std::move(callback)] {
        if (settings.loadError) {
            if (callback) callback(nullptr, FormError{kInternalError, *settings.loadError});
            return;
        }
        {
            std::lock_guard lock(S().mutex);
            // Failed and silent loads are not counted.
            ++S().formsLoaded;
        }
        if (callback) callback(std::shared_ptr<ConsentForm>(new ConsentForm()), std::nullopt);
    });
}

void ConsentForm::Show(ErrorCallback onDismissed) {
    StandInSettings settings;
    {
        std::lock_guard lock(S().mutex);
        settings = SettingsLocked();
        // Counts attempts, including those that end in an error or are never answered.
        ++S().formsShown;
    }
    auto fail = [&](const std::string& message) {
        Callbacks().Post(settings.dismissDelayMs, [message, onDismissed] {
            if (onDismissed) onDismissed(FormError{kInternalError, message});
        });
    };
    if (settings.showError) {
        fail(*settings.showError);
        return;
    }
    // Shared by the automatic answer and the panel. The flag and the preferences are stored before
    // onDismissed is posted, so the caller finds the outcome in place when it is told.
    auto dismiss = [settings, onDismissed](bool consent) {
        {
            std::lock_guard lock(S().mutex);
            SaveAnsweredLocked(true);
        }
        WriteDismissalValues(consent, settings.publisherCC);
        Callbacks().Post(settings.dismissDelayMs, [onDismissed] {
            if (onDismissed) onDismissed(std::nullopt);
        });
    };
    // The form stays unanswered: no panel appears and onDismissed is not called.
    if (settings.formAnswer == "none") return;
    if (settings.formAnswer == "consent" || settings.formAnswer == "reject") {
        const bool consent = settings.formAnswer == "consent";
        // The delay applies twice here: with 200 ms the answer is stored after about 200 ms and
        // onDismissed runs after about 400 ms.
        Callbacks().Post(settings.dismissDelayMs, [dismiss, consent] { dismiss(consent); });
        return;
    }
    // Any other formAnswer waits for a tap. The panel belongs to the main thread, while Load calls
    // back on the delay thread, so the caller must switch threads before Show.
    if (!ConsentFormPanel::Present(dismiss)) fail("The consent form could not be presented.");
}

StandInSettings StandIn::Settings() {
    std::lock_guard lock(S().mutex);
    return SettingsLocked();
}

void StandIn::Configure(const std::function<void(StandInSettings&)>& change) {
    std::lock_guard lock(S().mutex);
    // Runs with the mutex held, so the function must not call anything here that locks it again.
    change(SettingsLocked());
}

bool StandIn::InEea() {
    std::lock_guard lock(S().mutex);
    return InEeaLocked();
}

std::vector<RequestParameters> StandIn::Requests() {
    std::lock_guard lock(S().mutex);
    return S().requests;
}

int StandIn::FormsLoaded() {
    std::lock_guard lock(S().mutex);
    return S().formsLoaded;
}

int StandIn::FormsShown() {
    std::lock_guard lock(S().mutex);
    return S().formsShown;
}

bool StandIn::FormVisible() {
    return ConsentFormPanel::Visible();
}

bool StandIn::AnswerVisibleForm(bool consent) {
    return ConsentFormPanel::Answer(consent);
}

bool StandIn::Answered() {
    std::lock_guard lock(S().mutex);
    return AnsweredLocked();
}

bool StandIn::WaitForCallbacks(int maxMilliseconds) {
    // A panel waiting for a tap is not pending work, so this can return true while the form is
    // still up.
    return Callbacks().WaitIdle(maxMilliseconds);
}

void StandIn::ResetForTests() {
    // Comes first and without the mutex: Cancel waits for a running callback, which may need that
    // mutex, and nothing can then alter the state after it is cleared.
    Callbacks().Cancel();
    ConsentFormPanel::Close();
    std::lock_guard lock(S().mutex);
    State& s = S();
    s.settings.reset();
    // The state file is kept, so the next use reads the saved answer again.
    s.answered.reset();
    s.updated = false;
    s.requests.clear();
    s.formsLoaded = 0;
    s.formsShown = 0;
}

}  // namespace Ump
