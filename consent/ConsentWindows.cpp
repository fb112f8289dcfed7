/*
 * Turns toggle and button events of the consent windows into stored platform flags and one answer
 * event per window. ReadProperties fetches the controls and hooks up the handlers, and Initialize
 * then checks them and fills the company name into the labels. In the start windows a change of a
 * required toggle recomputes the start button, and a click tests those toggles again before it
 * stores anything. The targeted-ads window instead loads its toggle from the platform in Show and
 * stores each change at once. Failures inside the wrapped handlers end in a warning, not in the
 * caller.
 */
#include "consent/ConsentWindows.h"

#include <exception>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/input/EventSystemHost.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Toggle.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/Platform.h"
#include "screens/kit/KitWidgets.h"

namespace Consent {

namespace {

using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraPlatform::Platform;

// Set without the change event (the window's own handlers stay quiet); the kit's switch shows it.
void SetQuietly(engine::Toggle* toggle, bool on) {
    // The value goes in first because Refresh has to draw the new state; with no change event, the
    // view gets no other call from here.
    toggle->SetIsOnWithoutNotify(on);
    if (auto* view = toggle->gameObject()->GetComponent<Screens::Kit::KitToggleView>()) view->Refresh();
}

// True when the condition holds. Callers that drop the result only report and carry on, so they
// still need their own null tests; callers that test it stop there.
bool Check(bool condition, const std::string& message) {
    return Assertion::Check(condition, message) == TivraConstants::Success;
}

// A missing toggle (already asserted) counts as off: no consent is read from it.
bool IsOn(const engine::Toggle* toggle) {
    return toggle != nullptr && toggle->isOn();
}

// The button is looked up on the image's own game object. A null image gives a null button, which
// OnClick takes as nothing to hook up.
engine::Button* ButtonOn(engine::Image* image) {
    return image != nullptr ? image->gameObject()->GetComponent<engine::Button>() : nullptr;
}

// The start button and the toggles answer through the window's own handlers.
template <typename W>
void OnChange(engine::Toggle* toggle, W* window, void (W::*handler)()) {
    if (toggle == nullptr) return;
    // The listener keeps a Ref, not the raw window pointer, and asks it again at each event, so a
    // window that is gone by then is skipped.
    engine::Ref<W> self(window);
    toggle->onValueChanged.Add([self, handler](bool) {
        if (W* w = self.Get()) (w->*handler)();
    });
}
template <typename W>
void OnClick(engine::Button* button, W* window, void (W::*handler)()) {
    // A window whose template has no such button still loads; it just gets no click handler.
    if (button == nullptr) return;
    engine::Ref<W> self(window);
    button->onClick.Add([self, handler] {
        if (W* w = self.Get()) (w->*handler)();
    });
}

}  // namespace

// One pass from left to right. The inserted value is not scanned again, so braces in a company
// name are kept as they are. With "Acme", "{0} terms" gives "Acme terms" and "{{{0}}}" gives
// "{Acme}".
std::string FormatWithCompany(const std::string& format, const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '{') {
            // The doubled brace is tested before the placeholder, so "{{0}}" comes out as the
            // plain text "{0}" and not as braces around the value.
            if (i + 1 < format.size() && format[i + 1] == '{') {
                out += '{';
                ++i;
            } else if (format.compare(i, 3, "{0}") == 0) {
                out += value;
                // Together with the loop's own step this passes the three characters of "{0}". A
                // brace at the very end is compared as a shorter piece, does not match and throws.
                i += 2;
            } else {
                throw std::invalid_argument("Input string was not in a correct format: " + format);
            }
        } else if (c == '}') {
            // A closing brace is only valid here as a pair, since the one that ends a placeholder
            // was already passed with it.
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
            } else {
                throw std::invalid_argument("Input string was not in a correct format: " + format);
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The body is in this source file only, so a call from another one has no definition to
// instantiate. A return inside the passed function ends that function, not the method around it.
// Only exceptions derived from std::exception are caught; others pass through.
template <typename F>
auto BaseConsent::ExecuteWithProfilingAndErrorHandling(F func, const std::string& methodName)
    -> decltype(func()) {
    try {
        return func();
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogWarning(methodName + " " + failure.what());
        // The expression also works for void, so handlers without a result share this path; an
        // integer result would be 0.
        return decltype(func())();
    }
}

// Does not test the game object itself. The EU and targeted-ads windows do so in their overrides
// before they call this; the Korean and world windows use it directly.
std::int32_t BaseConsent::Show() {
    gameObject()->SetActive(true);
    return TivraConstants::Success;
}

std::int32_t BaseConsent::Hide() {
    gameObject()->SetActive(false);
    return TivraConstants::Success;
}

// The label's current text is the format, and the result replaces it. The placeholder is gone
// afterwards, so another company name only shows once the label has its format text back. A stray
// brace in the text throws to the caller.
void BaseConsent::FormatLabel(engine::Text* label, const KVConsentSetting& setting) {
    label->SetText(FormatWithCompany(label->text(), setting.companyDisplayName));
}

// Shared by the start windows; owner and the two names only build the assertion messages, so that
// a report points to the window and field concerned.
void BaseConsent::SetStartEnabled(const std::string& owner,
                                  const std::vector<std::shared_ptr<engine::Sprite>>& sprites,
                                  engine::Image* image, bool enabled, const char* spritesName,
                                  const char* imageName) {
    Check(!sprites.empty(),
          owner + ".CheckToggleStatus " + spritesName + " is null or " + spritesName + ".Length > 0");
    Check(image != nullptr, owner + ".CheckToggleStatus " + imageName + " is null");
    engine::Button* button = ButtonOn(image);
    Check(button != nullptr, owner + ".CheckToggleStatus strBtn is null");
    // Needs two sprites: [0] for closed and [1] for open. On a shorter list at() can throw
    // std::out_of_range, which leaves before the button's state is changed; the toggle handlers
    // turn that into a warning.
    if (image != nullptr) image->SetSprite(sprites.at(enabled ? 1 : 0));
    if (button != nullptr) button->SetInteractable(enabled);
}

// The result is used by position. A name that is not found is left out and later ones move up: if
// the first of two is missing, the second lands at [0]. Both must be found for [0] and [1] to mean
// closed and open.
std::vector<std::shared_ptr<engine::Sprite>> BaseConsent::Sprites(const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    for (const auto& name : names)
        if (auto sprite = engine::SpriteLibrary::Find(name)) sprites.push_back(sprite);
    return sprites;
}

// --- EU ------------------------------------------------------------------------------------

void ConsentEU::ReadProperties(const engine::TemplateProperties& p) {
    BaseConsent::ReadProperties(p);
    termsOfServiceToggle = p.GetReference<engine::Toggle>("termsOfServiceToggle");
    targetingAdsToggle = p.GetReference<engine::Toggle>("targetingAdsToggle");
    startButtonImage = p.GetReference<engine::Image>("startButtonImage");
    buttonSprites = Sprites(p.Get<std::vector<std::string>>("buttonSprites", {}));
    termsOfServiceCompanyLabel = p.GetReference<engine::Text>("termsOfServiceCompanyLabel");
    personalCompanyLabel = p.GetReference<engine::Text>("personalCompanyLabel");
    // The listeners are added after the references are read, because the helpers take the
    // control's pointer at this moment. A reference that is still null gets no listener.
    OnChange(termsOfServiceToggle.Get(), this, &ConsentEU::OnValueChangeTermsOfServiceToggle);
    OnChange(targetingAdsToggle.Get(), this, &ConsentEU::OnValueChangeTargetingAdsToggle);
    OnClick(ButtonOn(startButtonImage.Get()), this, &ConsentEU::OnClickStartPlayingButton);
}

// Brings the window to its starting state, with no consent given in advance. It relies on
// ReadProperties having filled the references, and missing controls are skipped one by one.
void ConsentEU::Initialize(const KVConsentSetting* setting) {
    Check(termsOfServiceToggle.Get() != nullptr, "ConsentEU.Initialize termsOfServiceToggle is null");
    Check(targetingAdsToggle.Get() != nullptr, "ConsentEU.Initialize targetingAdsToggle is null");
    Check(startButtonImage.Get() != nullptr, "ConsentEU.Initialize startButtonImage is null");
    Check(!buttonSprites.empty(), "ConsentEU.Initialize buttonSprites is null or buttonSprites.Length > 0");
    if (auto* t = termsOfServiceToggle.Get()) SetQuietly(t, false);
    if (auto* t = targetingAdsToggle.Get()) SetQuietly(t, false);
    // The toggles were set without their event, so CheckToggleStatus has not run and the closed
    // sprite must be set here. The button's interactable state is not touched; the click handler
    // tests the terms toggle itself.
    if (auto* image = startButtonImage.Get(); image && !buttonSprites.empty())
        image->SetSprite(buttonSprites[0]);
    Check(termsOfServiceCompanyLabel.Get() != nullptr,
          "ConsentEU.Initialize termsOfServiceCompanyLabel is null");
    Check(setting != nullptr, "ConsentEU.Initialize setting is null");
    Check(personalCompanyLabel.Get() != nullptr, "ConsentEU.Initialize personalCompanyLabel is null");
    // Without a setting there is no company name, so the labels keep their text; the toggles and
    // the sprite are already reset by then.
    if (setting == nullptr) return;
    if (auto* l = termsOfServiceCompanyLabel.Get()) FormatLabel(l, *setting);
    if (auto* l = personalCompanyLabel.Get()) FormatLabel(l, *setting);
}

// Only the terms decide. With terms on and targeted ads off the start is open; with terms off it
// is closed whatever the ads toggle says.
void ConsentEU::CheckToggleStatus() {
    Check(termsOfServiceToggle.Get() != nullptr, "ConsentEU.CheckToggleStatus termsOfServiceToggle is null");
    // A missing toggle counts as off: the start stays closed.
    const bool enabled = IsOn(termsOfServiceToggle.Get());
    SetStartEnabled("ConsentEU", buttonSprites, startButtonImage.Get(), enabled, "buttonSprites",
                    "startButtonImage");
}

void ConsentEU::OnValueChangeTermsOfServiceToggle() {
    ExecuteWithProfilingAndErrorHandling([&] { CheckToggleStatus(); }, "OnValueChangeTermsOfServiceToggle");
}

// The ads toggle has no part in the result, so this sets the button to the state the terms toggle
// already gives. The choice itself is read at the start click.
void ConsentEU::OnValueChangeTargetingAdsToggle() {
    ExecuteWithProfilingAndErrorHandling([&] { CheckToggleStatus(); }, "OnValueChangeTargetingAdsToggle");
}

void ConsentEU::OnClickStartPlayingButton() {
    ExecuteWithProfilingAndErrorHandling(
        [&] {
            Check(termsOfServiceToggle.Get() != nullptr,
                  "ConsentEU.OnClickStartPlayingButton termsOfServiceToggle is null");
            Check(targetingAdsToggle.Get() != nullptr,
                  "ConsentEU.OnClickStartPlayingButton targetingAdsToggle is null");
            // Leaves before anything is stored or raised, so without agreed terms a click has no
            // effect even if the button could be pressed.
            if (!IsOn(termsOfServiceToggle.Get())) return;
            Platform::SetTOSAgreed(true);
            // The ads choice is stored either way: off writes false over an earlier true. Both
            // flags are set before the event is raised, so its listeners can already read them.
            Platform::SetTargetingAdsAgreed(IsOn(targetingAdsToggle.Get()));
            OnDidClickStartPlaying.Raise();
        },
        "OnClickStartPlayingButton");
}

std::int32_t ConsentEU::Show() {
    // The test comes first because the base method uses the game object without asking; on Fail
    // nothing has been switched.
    if (!Check(gameObject() != nullptr, "ConsentEU.Show gameObject is null")) return TivraConstants::Fail;
    return BaseConsent::Show();
}

std::int32_t ConsentEU::Hide() {
    if (!Check(gameObject() != nullptr, "ConsentEU.Hide gameObject is null")) return TivraConstants::Fail;
    return BaseConsent::Hide();
}

// --- Korea ---------------------------------------------------------------------------------

void ConsentKR::ReadProperties(const engine::TemplateProperties& p) {
    BaseConsent::ReadProperties(p);
    tosToggle = p.GetReference<engine::Toggle>("tosToggle");
    privacyPolicyToggle = p.GetReference<engine::Toggle>("privacyPolicyToggle");
    targetingAdsToggle = p.GetReference<engine::Toggle>("targetingAdsToggle");
    startBtnImage = p.GetReference<engine::Image>("startBtnImage");
    btnSprites = Sprites(p.Get<std::vector<std::string>>("btnSprites", {}));
    // Only the two required toggles get a listener. The targeted-ads toggle does not affect the
    // start button and is read when start is clicked.
    OnChange(tosToggle.Get(), this, &ConsentKR::OnClickTermsOfServiceToggle);
    OnChange(privacyPolicyToggle.Get(), this, &ConsentKR::OnClickProtectionPolicyToggle);
    OnClick(ButtonOn(startBtnImage.Get()), this, &ConsentKR::OnClickStartPlayingButton);
}

// The setting is not used, because this window has no label to fill. Only the three toggles are
// reset; the start button keeps its look until a required toggle changes.
void ConsentKR::Initialize(const KVConsentSetting*) {
    Check(tosToggle.Get() != nullptr, "ConsentKR.Initialize tosToggle is null");
    Check(privacyPolicyToggle.Get() != nullptr, "ConsentKR.Initialize privacyPolicyToggle is null");
    Check(targetingAdsToggle.Get() != nullptr, "ConsentKR.Initialize targetingAdsToggle is null");
    for (auto* t : {tosToggle.Get(), privacyPolicyToggle.Get(), targetingAdsToggle.Get()})
        if (t != nullptr) SetQuietly(t, false);
}

void ConsentKR::CheckToggleStatus() {
    Check(tosToggle.Get() != nullptr, "ConsentKR.CheckToggleStatus tosToggle is null");
    Check(privacyPolicyToggle.Get() != nullptr, "ConsentKR.CheckToggleStatus privacyPolicyToggle is null");
    // Both are required: terms on with privacy policy off gives sprite [0] and a button that
    // cannot be pressed.
    const bool enabled = IsOn(tosToggle.Get()) && IsOn(privacyPolicyToggle.Get());
    SetStartEnabled("ConsentKR", btnSprites, startBtnImage.Get(), enabled, "btnSprites", "startBtnImage");
}

void ConsentKR::OnClickTermsOfServiceToggle() {
    ExecuteWithProfilingAndErrorHandling([&] { CheckToggleStatus(); }, "OnClickTermsOfServiceToggle");
}

void ConsentKR::OnClickProtectionPolicyToggle() {
    ExecuteWithProfilingAndErrorHandling([&] { CheckToggleStatus(); }, "OnClickProtectionPolicyToggle");
}

void ConsentKR::OnClickStartPlayingButton() {
    ExecuteWithProfilingAndErrorHandling(
        [&] {
            Check(tosToggle.Get() != nullptr, "ConsentKR.OnClickStartPlayingButton tosToggle is null");
            Check(privacyPolicyToggle.Get() != nullptr,
                  "ConsentKR.OnClickStartPlayingButton privacyPolicyToggle is null");
            // Both required toggles are tested again before the first flag is written, so a
            // refused click stores neither flag.
            if (!IsOn(tosToggle.Get()) || !IsOn(privacyPolicyToggle.Get())) return;
            // Checked only once the start goes through. A missing ads toggle does not stop it but
            // stores the ads consent as false.
            Check(targetingAdsToggle.Get() != nullptr,
                  "ConsentKR.OnClickStartPlayingButton targetingAdsToggle is null");
            Platform::SetTOSAgreed(true);
            Platform::SetTargetingAdsAgreed(IsOn(targetingAdsToggle.Get()));
            OnDidClickStartPlaying.Raise();
        },
        "OnClickStartPlayingButton");
}

// --- World ---------------------------------------------------------------------------------

void ConsentWorld::ReadProperties(const engine::TemplateProperties& p) {
    BaseConsent::ReadProperties(p);
    termsOfServiceToggle = p.GetReference<engine::Toggle>("termsOfServiceToggle");
    startButtonImage = p.GetReference<engine::Image>("startButtonImage");
    buttonSprites = Sprites(p.Get<std::vector<std::string>>("buttonSprites", {}));
    termsOfServiceLabel = p.GetReference<engine::Text>("termsOfServiceLabel");
    OnChange(termsOfServiceToggle.Get(), this, &ConsentWorld::OnValueChangeTermsOfServiceToggle);
    OnClick(ButtonOn(startButtonImage.Get()), this, &ConsentWorld::OnClickStartPlayingButton);
}

// The assertions stop nothing. With a null setting the toggle and sprite are still reset and only
// the label is left as it was.
void ConsentWorld::Initialize(const KVConsentSetting* setting) {
    Check(termsOfServiceToggle.Get() != nullptr, "ConsentWorld.Initialize termsOfServiceToggle is null");
    Check(startButtonImage.Get() != nullptr, "ConsentWorld.Initialize startButtonImage is null");
    Check(termsOfServiceLabel.Get() != nullptr, "ConsentWorld.Initialize termsOfServiceLabel is null");
    Check(setting != nullptr, "ConsentWorld.Initialize setting is null");
    if (auto* t = termsOfServiceToggle.Get()) SetQuietly(t, false);
    if (auto* image = startButtonImage.Get(); image && !buttonSprites.empty())
        image->SetSprite(buttonSprites[0]);
    if (auto* l = termsOfServiceLabel.Get(); l && setting) FormatLabel(l, *setting);
}

void ConsentWorld::CheckToggleStatus() {
    Check(termsOfServiceToggle.Get() != nullptr,
          "ConsentWorld.CheckToggleStatus termsOfServiceToggle is null");
    // This window has a single condition, so the start follows the one toggle directly.
    const bool enabled = IsOn(termsOfServiceToggle.Get());
    SetStartEnabled("ConsentWorld", buttonSprites, startButtonImage.Get(), enabled, "buttonSprites",
                    "startBtnImage");
}

void ConsentWorld::OnValueChangeTermsOfServiceToggle() {
    ExecuteWithProfilingAndErrorHandling([&] { CheckToggleStatus(); }, "OnValueChangeTermsOfServiceToggle");
}

void ConsentWorld::OnClickStartPlayingButton() {
    ExecuteWithProfilingAndErrorHandling(
        [&] {
            Check(termsOfServiceToggle.Get() != nullptr,
                  "ConsentWorld.OnClickStartPlayingButton termsOfServiceToggle is null");
            if (!IsOn(termsOfServiceToggle.Get())) return;
            // Only the terms flag is written. This window does not ask about targeted ads, so that
            // flag keeps its earlier value.
            Platform::SetTOSAgreed(true);
            OnDidClickStartPlaying.Raise();
        },
        "OnClickStartPlayingButton");
}

// --- Targeted ads --------------------------------------------------------------------------

void ConsentTargetingAds::ReadProperties(const engine::TemplateProperties& p) {
    BaseConsent::ReadProperties(p);
    targetingAdsToggle = p.GetReference<engine::Toggle>("targetingAdsToggle");
    termsOfServiceLabel = p.GetReference<engine::Text>("termsOfServiceLabel");
    // Hooked up by hand because the handler takes the toggle as an argument, which OnChange does
    // not pass. Window and toggle are both held as Refs and looked up at each event.
    if (auto* toggle = targetingAdsToggle.Get()) {
        engine::Ref<ConsentTargetingAds> self(this);
        engine::Ref<engine::Toggle> t(toggle);
        toggle->onValueChanged.Add([self, t](bool) {
            if (auto* w = self.Get()) w->OnClickTargetingAdsToggle(t.Get());
        });
    }
    // The save button is needed only for this hookup, so it is not kept in a field.
    if (auto* save = p.GetReference<engine::Button>("saveButton"))
        OnClick(save, this, &ConsentTargetingAds::OnClickSaveButton);
}

// Leaves the toggle alone: its state comes from the platform's flag each time the window is shown.
void ConsentTargetingAds::Initialize(const KVConsentSetting* setting) {
    Check(termsOfServiceLabel.Get() != nullptr, "ConsentTargetingAds.Initialize termsOfServiceLabel is null");
    Check(setting != nullptr, "ConsentTargetingAds.Initialize setting is null");
    if (auto* l = termsOfServiceLabel.Get(); l && setting) FormatLabel(l, *setting);
}

void ConsentTargetingAds::OnClickTargetingAdsToggle(engine::Toggle* toggle) {
    ExecuteWithProfilingAndErrorHandling(
        [&] {
            if (!Check(toggle != nullptr, "ConsentTargetingAds.OnClickTargetingAdsToggle toggle is null"))
                return;
            // Stored at the moment of the change, so closing the window without saving does not
            // take the choice back.
            Platform::SetTargetingAdsAgreed(toggle->isOn());
        },
        "OnClickTargetingAdsToggle");
}

void ConsentTargetingAds::OnClickSaveButton() {
    // Nothing is left to store here; the event only tells the listener that the user is done.
    OnDidClickSave.Raise();
}

std::int32_t ConsentTargetingAds::Show() {
    // An event system is created only if none is found, as the window's controls need one to
    // receive input.
    if (engine::FindObjectOfType<engine::EventSystemHost>() == nullptr) {
        engine::GameObject* events = engine::Instantiate("EventSystem");
        Check(events != nullptr, "ConsentTargetingAds.Show resource is null");
    }
    Check(targetingAdsToggle.Get() != nullptr, "ConsentTargetingAds.Show targetingAdsToggle is null");
    // Read anew at every Show and before the window becomes active, so it opens with the stored
    // choice. Setting it quietly keeps the change handler from writing the same flag back.
    if (auto* t = targetingAdsToggle.Get()) SetQuietly(t, Platform::IsTargetingAdsAgreed());
    if (!Check(gameObject() != nullptr, "ConsentTargetingAds.Show gameObject is null"))
        return TivraConstants::Fail;
    return BaseConsent::Show();
}

std::int32_t ConsentTargetingAds::Hide() {
    if (!Check(gameObject() != nullptr, "ConsentTargetingAds.Hide gameObject is null"))
        return TivraConstants::Fail;
    return BaseConsent::Hide();
}

}  // namespace Consent
