#pragma once
// A stand-in of Google's User Messaging Platform as its callers see it: a consent-information
// update, the consent status, loading a consent form and showing it. Every answer comes
// later, on the stand-in's own thread. The status follows a geography setting: in the EEA
// Required until the player has answered a form, then Obtained; elsewhere NotRequired. What
// the player answered is kept in "ump_standin_state.json" of the data folder; the TCF values
// go to Tcf::DefaultPreferences as the real SDK writes them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ump {

struct FormError {
    int code = 0;
    std::string message;
};

struct DebugSettings {
    std::vector<std::string> testDeviceHashedIds;
    int geography = 0;  // 0 disabled, 1 EEA, 2 not EEA
};

struct RequestParameters {
    bool tagForUnderAgeOfConsent = false;
    std::optional<DebugSettings> debugSettings;
};

enum class ConsentStatus : std::int32_t { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

using ErrorCallback = std::function<void(std::optional<FormError> error)>;

class ConsentForm {
  public:
    // Answers with the form, or with none and the error.
    using LoadCallback =
        std::function<void(std::shared_ptr<ConsentForm> form, std::optional<FormError> error)>;
    static void Load(LoadCallback callback);

    // Call on the main thread: the form goes above every canvas; the callback comes when the
    // player dismissed it (after the TCF values are written), or with the error.
    void Show(ErrorCallback onDismissed);

  private:
    ConsentForm() = default;
};

class ConsentInformation {
  public:
    static void RequestConsentInfoUpdate(const RequestParameters& parameters, ErrorCallback callback);
    // Unknown until an update was answered.
    static ConsentStatus GetConsentStatus();
};

struct StandInSettings {
    // "auto" (EEA when the device region is an EEA or UK code), "EEA" or "other".
    std::string geography = "auto";
    // Milliseconds of real time before each answer.
    int updateDelayMs = 20;
    int loadDelayMs = 20;
    int dismissDelayMs = 10;
    // A scripted error answers with its message.
    std::optional<std::string> updateError;
    std::optional<std::string> loadError;
    std::optional<std::string> showError;
    // Never answered at all.
    bool updateSilent = false;
    bool loadSilent = false;
    // How a shown form is answered: "" waits for the player (the panel), "consent" or
    // "reject" answer by themselves after the dismiss delay, "none" never answers.
    std::string formAnswer;
    std::string publisherCC = "DE";
};

class StandIn {
  public:
    static constexpr const char* SettingsAsset = "UmpStandIn";
    static constexpr const char* StateFileName = "ump_standin_state.json";
    static constexpr const char* TemplateName = "UmpConsentForm";
    static constexpr const char* RootName = "UmpConsentForm";
    static constexpr const char* ConsentPath = "Frame/Panel/Body/ConsentButton";
    static constexpr const char* RejectPath = "Frame/Panel/Body/RejectButton";
    static constexpr const char* ConsentLabel = "Consent";
    static constexpr const char* RejectLabel = "Do not consent";

    // Read from the packaged asset on first use; tests change them.
    static StandInSettings Settings();
    static void Configure(const std::function<void(StandInSettings&)>& change);
    static bool InEea();

    // What was asked, oldest first.
    static std::vector<RequestParameters> Requests();
    static int FormsLoaded();
    // Show calls, answered or not.
    static int FormsShown();
    // The panel of a shown form is on screen.
    static bool FormVisible();
    // The player's answer to the form on screen, as a tap on its button gives it; false when
    // none is on screen.
    static bool AnswerVisibleForm(bool consent);
    // Whether the player has answered a form in the EEA (kept in the state file).
    static bool Answered();

    static bool WaitForCallbacks(int maxMilliseconds = 5000);
    // Forgets settings, records and the state read from the file (which stays); pending
    // answers are dropped and a visible panel is closed unanswered.
    static void ResetForTests();
};

}  // namespace Ump
