/*
 * Builds the popups of two flows from templates, wires their buttons and passes the player's
 * answer back through stored callbacks. A root is instantiated first, which registers the
 * component types, and its Show then creates the first popup as a child. Within a popup the order
 * is make, Initialize, Show; activation attaches the button handlers and deactivation clears them.
 * In the deletion flow, agreeing to the consent popup opens the confirmation over it, and the
 * root's callback receives true or false at the end. Callbacks are copied before they run, because
 * they may take down the object that stores them.
 */
#include "backend/popups/AccountPopups.h"

#include <utility>

#include "backend/AccountDeletionHelper.h"
#include "backend/popups/PopupUtility.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSystem.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/input/EventSystemHost.h"
#include "engine/render/DrawnArt.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/InputField.h"
#include "engine/ui/widgets/Toggle.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "screens/kit/ScreenKit.h"

namespace Backend {

using TivraModule::Assertion;
using TivraModule::TivraConstants;

namespace {

// Reports a failed condition and also hands it back, so a caller can write the check and its early
// return as one if.
bool Ensure(bool condition, std::string_view message) {
    Assertion::Check(condition, message);
    return condition;
}

// The agree button's two looks: a muted plate while the answers are missing, the deep alert
// red (white reads on it) once the deletion may go ahead.
engine::Color AgreeArt(engine::art::V2 p, float w, float h, engine::Color base) {
    using namespace engine::art;
    // The radius is also the half height, which gives fully round ends. For 144 by 112: r = (112 -
    // 10) / 2 - 2 = 49 and half = {70, 49}.
    const float lip = 10, r = (h - lip) / 2 - 2;
    const V2 half{w / 2 - 2, r};
    // The face is centred at y = 5 and the darker plate at y = -5. At height 112 the face covers
    // -44 to 54 and the plate -54 to 44, so ten units of plate stay visible as the lip.
    const V2 body{0, lip / 2};
    // Built up from back to front: each Fill goes over what the layer already holds, so the face
    // has to follow the plate it partly covers.
    Layer out;
    out.ShadowOf(RoundBox(p, {0, lip / 2 - 4}, half, r), 6, 0.30f);
    out.Fill(RoundBox(p, {0, lip / 2 - lip}, half, r), Shade(base, 0.62f));
    // Runs from 0 to 1 across the face: with r = 49, y = -44 gives 0, y = 5 gives 0.5 and y = 54
    // gives 1. Clamping holds the colour steady beyond both edges.
    const float t = Clamp01((p.y - body.y + r) / (2 * r));
    out.Fill(RoundBox(p, body, half, r), Lerp(Shade(base, 0.9f), Shade(base, 1.12f), t));
    out.Fill(RoundBox(p, {0, body.y + r * 0.42f}, {half.x - 14, r * 0.40f}, r * 0.40f), {1, 1, 1, 0.16f}, 3.0f);
    return out.c;
}

// Built on first use and kept on the heap without being deleted, so no static destructor runs at
// exit while something still uses the set. The two entries differ only in name and base colour, so
// swapping them leaves the button's shape alone.
engine::art::SpriteSet& Sprites() {
    using engine::art::Rgb;
    static auto* set = new engine::art::SpriteSet({
        {"AccountDeletion/AgreeOff", 144, 112,
         [](engine::art::V2 p, float w, float h) { return AgreeArt(p, w, h, Rgb(58, 64, 84)); },
         {52, 52, 52, 50}},
        {"AccountDeletion/AgreeOn", 144, 112,
         [](engine::art::V2 p, float w, float h) { return AgreeArt(p, w, h, Rgb(184, 52, 70)); },
         {52, 52, 52, 50}},
    });
    return *set;
}

// Loads a template by resource path and makes it under `parent`; null (asserted) when the
// template is missing.
engine::GameObject* Make(const char* path, engine::Transform* parent, const std::string& assertion) {
    auto source = engine::TemplateRegistry::Get(path);
    if (!source) {
        Assertion::Check(false, assertion);
        return nullptr;
    }
    return engine::Instantiate(*source, parent);
}

// Makes a popup template under the root and finds its component. A template without the component
// is destroyed at once, before anything else refers to it, and the caller gets null just as for a
// missing template.
template <typename T>
T* MakePopup(const char* path, engine::Component* root, const std::string& assertion) {
    engine::GameObject* go = Make(path, root->transform(), assertion);
    if (go == nullptr) return nullptr;
    T* popup = go->GetComponent<T>();
    if (popup == nullptr) {
        Assertion::Check(false, assertion);
        engine::ObjectSystem::DestroyImmediate(go);
    }
    return popup;
}

}  // namespace

// Gone at once for the player and the cancel stack (deactivated: off the stack, handlers
// removed); freed at the end of the frame, since the tap that closes it is still being
// delivered to its button.
void DestroyPopupNow(engine::GameObject* go) {
    if (go == nullptr) return;
    go->SetActive(false);
    engine::ObjectSystem::Destroy(go, 0);
}

namespace {

// Null is accepted because HidePopup passes on the result of a Ref, which may be empty.
void DestroyNow(engine::Component* component) {
    if (component != nullptr) DestroyPopupNow(component->gameObject());
}

void RunAll(const std::vector<std::function<void()>>& callbacks) {
    const auto copy = callbacks;  // a callback may destroy the popup that holds them
    // Initialize stores what it is given unchecked, and calling an empty std::function would
    // throw, so empty entries are skipped.
    for (const auto& callback : copy)
        if (callback) callback();
}

}  // namespace

void InstallAccountPopups() {
    // Both registrations run at each call; the flag below covers only the widgets and the
    // component types. The sprites have to be there before a template is instantiated, since the
    // consent popup looks its own up by name while reading its properties.
    Screens::Kit::ScreenKit::Register();
    Sprites().Register();
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::WidgetsModule::Install();
    engine::TemplateRegistry::RegisterComponent<AccountDeletionRootPopup>("AccountDeletionRootPopup");
    engine::TemplateRegistry::RegisterComponent<AccountDeletionConsentPopup>("AccountDeletionConsentPopup");
    engine::TemplateRegistry::RegisterComponent<AccountDeletionConfirmPopup>("AccountDeletionConfirmPopup");
    engine::TemplateRegistry::RegisterComponent<AccountDeletionFailPopup>("AccountDeletionFailPopup");
    engine::TemplateRegistry::RegisterComponent<AccountDeletionCompletePopup>("AccountDeletionCompletePopup");
    engine::TemplateRegistry::RegisterComponent<SessionExpiredRootPopup>("SessionExpiredRootPopup");
    engine::TemplateRegistry::RegisterComponent<SessionExpiredQuitPopup>("SessionExpiredQuitPopup");
}

// The created object gets no parent, so it stays when the popup root that asked for it is
// destroyed.
bool EnsureEventSystem(const char* assertion) {
    if (engine::EventSystemHost::AnyInLoadedScenes()) return true;
    return Make(AccountDeletionRootPopup::EventSystemPath, nullptr, assertion) != nullptr;
}

// ---- the base

std::int32_t AccountDeletionPopupBase::Cancel() {
    // Runs the step set through SetCancelAction, which the overrides call just before coming here.
    // With no step set, nothing happens and the answer is still Success.
    return ExecuteWithProfilingAndErrorHandling(
        [this] {
            if (action_) {
                auto action = action_;  // the action may destroy this popup
                action();
            }
            return TivraConstants::Success;
        },
        "Cancel");
}

void AccountDeletionPopupBase::OnActivate() {
    // onStack_ pairs each add with one removal: a repeated activation or deactivation stops at the
    // flag.
    if (onStack_) return;
    onStack_ = true;
    AccountDeletionHelper::AddCancelablePopup(this);
}

void AccountDeletionPopupBase::OnDeactivate() {
    if (!onStack_) return;
    onStack_ = false;
    AccountDeletionHelper::RemoveCancelablePopup(this);
}

void AccountDeletionPopupBase::OnDestroy() {
    // The call is virtual, so a popup destroyed while still active also clears its derived
    // handlers. After an ordinary deactivation the base part finds onStack_ false and leaves the
    // stack alone.
    OnDeactivate();
}

// Showing only activates the object; the handlers and the place on the cancel stack come from
// OnActivate.
void AccountDeletionPopupBase::ShowBase() {
    if (gameObject() != nullptr) gameObject()->SetActive(true);
}

void AccountDeletionPopupBase::HideBase() {
    if (gameObject() != nullptr) gameObject()->SetActive(false);
}

// ---- failure and completion

void AccountDeletionCommonOkPopupBase::Initialize(std::function<void()> onDidClickOk) {
    // Adds to the list and does not replace it: initialising twice makes one click run both
    // callbacks, in that order.
    onDidClickOk_.push_back(std::move(onDidClickOk));
}

void AccountDeletionCommonOkPopupBase::OnClickOkButton() {
    ExecuteWithProfilingAndErrorHandling([this] { RunAll(onDidClickOk_); }, "OnClickOkButton");
}

std::int32_t AccountDeletionCommonOkPopupBase::Cancel() {
    // Cancelling counts as pressing OK, since that is this popup's only answer. The action is set
    // afresh on each call, before the base runs it.
    SetCancelAction([this] { OnClickOkButton(); });
    return AccountDeletionPopupBase::Cancel();
}

void AccountDeletionCommonOkPopupBase::ReadProperties(const engine::TemplateProperties& p) {
    // A key the template lacks leaves the reference empty; OnActivate reports that case.
    if (p.Has("okBtn")) okBtn = p.GetReference<engine::Button>("okBtn");
}

void AccountDeletionCommonOkPopupBase::OnActivate() {
    // The base runs first, so even a popup without an OK button joins the cancel stack and can
    // still be answered through Cancel.
    AccountDeletionPopupBase::OnActivate();
    if (okBtn.Get() == nullptr) {
        Assertion::Check(false, std::string(ClassName()) + ".OnActivate okBtn is null");
        return;
    }
    // Clearing before adding keeps one click from running the handler twice if activation comes
    // again without a deactivation between. It also drops listeners added from elsewhere.
    okBtn->onClick.Clear();
    okBtn->onClick.Add([this] { OnClickOkButton(); });
}

void AccountDeletionCommonOkPopupBase::OnDeactivate() {
    AccountDeletionPopupBase::OnDeactivate();
    // The handler captures this, so it is taken off the button while the popup is not active.
    if (okBtn.Get() != nullptr) okBtn->onClick.Clear();
}

// ---- consent

void AccountDeletionConsentPopup::ReadProperties(const engine::TemplateProperties& p) {
    if (p.Has("dataNoticeToggle")) dataNoticeToggle = p.GetReference<engine::Toggle>("dataNoticeToggle");
    if (p.Has("subscribeNoticeToggle"))
        subscribeNoticeToggle = p.GetReference<engine::Toggle>("subscribeNoticeToggle");
    if (p.Has("agreeBtn")) agreeBtn = p.GetReference<engine::Button>("agreeBtn");
    if (p.Has("agreeBtnImage")) agreeBtnImage = p.GetReference<engine::Image>("agreeBtnImage");
    if (p.Has("closeBtn")) closeBtn = p.GetReference<engine::Button>("closeBtn");
    // Entries are stored in template order, which is what gives index 0 and 1 their meaning. A
    // non-string entry is skipped and later ones move up: [5, "a", "b"] yields a at 0 and b at 1.
    // Initialize checks for too few or empty sprites.
    if (p.Has("btnSprites") && p.json().at("btnSprites").is_array()) {
        btnSprites.clear();
        for (const auto& name : p.json().at("btnSprites"))
            if (name.is_string()) btnSprites.push_back(engine::SpriteLibrary::Find(name.get<std::string>()));
    }
}

void AccountDeletionConsentPopup::Initialize(std::function<void()> onDidClickAgree,
                                             std::function<void()> onDidClickClose) {
    ExecuteWithProfilingAndErrorHandling(
        [&] {
            // The callbacks are stored before the checks, so the close button still answers when a
            // widget is missing and the rest of the setup is skipped.
            onDidClickAgree_.push_back(std::move(onDidClickAgree));
            onDidClickClose_.push_back(std::move(onDidClickClose));
            if (!Ensure(dataNoticeToggle.Get() != nullptr,
                                  "AccountDeletionConsentPopup.Initialize dataNoticeToggle is null"))
                return;
            if (!Ensure(subscribeNoticeToggle.Get() != nullptr,
                                  "AccountDeletionConsentPopup.Initialize subscribeNoticeToggle is null"))
                return;
            if (!Ensure(agreeBtnImage.Get() != nullptr,
                                  "AccountDeletionConsentPopup.Initialize agreeBtnImage is null"))
                return;
            if (!Ensure(btnSprites.size() >= 2 && btnSprites[0] && btnSprites[1],
                                  "AccountDeletionConsentPopup.Initialize btnSprites is null or btnSprites.Length > 0"))
                return;
            // Set directly, so the start state does not depend on the change handlers being
            // attached. Show does not repeat this, which is why the toggles keep their state when
            // the player comes back from the confirmation.
            dataNoticeToggle->SetIsOn(false);
            subscribeNoticeToggle->SetIsOn(false);
            agreeBtnImage->SetSprite(btnSprites[0]);
            if (agreeBtn.Get() != nullptr) agreeBtn->SetInteractable(false);
        },
        "Initialize");
}

bool AccountDeletionConsentPopup::BothOn() const {
    // A missing toggle counts as off, so agreement is impossible without both.
    return dataNoticeToggle.Get() != nullptr && subscribeNoticeToggle.Get() != nullptr &&
           dataNoticeToggle->isOn() && subscribeNoticeToggle->isOn();
}

void AccountDeletionConsentPopup::CheckToggleStatus() {
    // With one toggle on and the other off, on is false: the button gets sprite 0 and is not
    // interactable. The second toggle moves it to sprite 1 and enables it. Image and button are
    // handled separately because either may be missing.
    const bool on = BothOn();
    if (agreeBtnImage.Get() != nullptr && btnSprites.size() >= 2) agreeBtnImage->SetSprite(btnSprites[on ? 1 : 0]);
    if (agreeBtn.Get() != nullptr) agreeBtn->SetInteractable(on);
}

void AccountDeletionConsentPopup::OnClickAgreeButton() {
    ExecuteWithProfilingAndErrorHandling(
        [this] {
            // Asked again at the click, so the button being interactable is not enough by itself.
            if (BothOn()) RunAll(onDidClickAgree_);
        },
        "OnClickAgreeButton");
}

void AccountDeletionConsentPopup::OnClickCloseButton() {
    ExecuteWithProfilingAndErrorHandling([this] { RunAll(onDidClickClose_); }, "OnClickCloseButton");
}

std::int32_t AccountDeletionConsentPopup::Cancel() {
    // Cancelling is the same as pressing close, which ends in the root's callback with false.
    SetCancelAction([this] { OnClickCloseButton(); });
    return AccountDeletionPopupBase::Cancel();
}

void AccountDeletionConsentPopup::OnActivate() {
    AccountDeletionPopupBase::OnActivate();
    // One handler serves both toggles. It ignores the new value it is given, since
    // CheckToggleStatus reads both toggles itself.
    auto onToggle = [this](bool) { ExecuteWithProfilingAndErrorHandling([this] { CheckToggleStatus(); }, "CheckToggleStatus"); };
    if (dataNoticeToggle.Get() != nullptr) {
        dataNoticeToggle->onValueChanged.Clear();
        dataNoticeToggle->onValueChanged.Add(onToggle);
    }
    if (subscribeNoticeToggle.Get() != nullptr) {
        subscribeNoticeToggle->onValueChanged.Clear();
        subscribeNoticeToggle->onValueChanged.Add(onToggle);
    }
    if (agreeBtn.Get() != nullptr) {
        agreeBtn->onClick.Clear();
        agreeBtn->onClick.Add([this] { OnClickAgreeButton(); });
    }
    if (closeBtn.Get() != nullptr) {
        closeBtn->onClick.Clear();
        closeBtn->onClick.Add([this] { OnClickCloseButton(); });
    }
}

void AccountDeletionConsentPopup::OnDeactivate() {
    AccountDeletionPopupBase::OnDeactivate();
    // Only the handlers go; the toggles' values are left alone, so a later Show finds the same
    // answers.
    if (dataNoticeToggle.Get() != nullptr) dataNoticeToggle->onValueChanged.Clear();
    if (subscribeNoticeToggle.Get() != nullptr) subscribeNoticeToggle->onValueChanged.Clear();
    if (agreeBtn.Get() != nullptr) agreeBtn->onClick.Clear();
    if (closeBtn.Get() != nullptr) closeBtn->onClick.Clear();
}

// ---- confirmation

void AccountDeletionConfirmPopup::ReadProperties(const engine::TemplateProperties& p) {
    if (p.Has("inputField")) inputField = p.GetReference<engine::InputField>("inputField");
    if (p.Has("agreeBtn")) agreeBtn = p.GetReference<engine::Button>("agreeBtn");
    if (p.Has("confirmAnswer")) confirmAnswer = p.GetReference<engine::Text>("confirmAnswer");
    if (p.Has("closeBtn")) closeBtn = p.GetReference<engine::Button>("closeBtn");
}

void AccountDeletionConfirmPopup::Awake() {
    // The change handler in OnActivate narrows this further, to A-Z and a-z.
    if (inputField.Get() != nullptr) inputField->SetContentType(engine::InputField::ContentType::Alphanumeric);
}

void AccountDeletionConfirmPopup::Initialize(std::function<void()> onDidClickAgree,
                                             std::function<void()> onDidClickClose) {
    onDidClickAgree_.push_back(std::move(onDidClickAgree));
    onDidClickClose_.push_back(std::move(onDidClickClose));
}

bool AccountDeletionConfirmPopup::Matches() const {
    // Compares exactly, letter case included: "delete" does not match "DELETE". The typed text is
    // stripped to ASCII letters, so an answer text with a digit, a space or an accented letter
    // could not be matched by typing.
    return inputField.Get() != nullptr && confirmAnswer.Get() != nullptr &&
           inputField->text() == confirmAnswer->text();
}

void AccountDeletionConfirmPopup::CheckInputStatus() {
    if (agreeBtn.Get() != nullptr) agreeBtn->SetInteractable(Matches());
}

void AccountDeletionConfirmPopup::OnClickAgreeButton() {
    ExecuteWithProfilingAndErrorHandling(
        [this] {
            // The text is compared again at the click, so the button's state alone does not
            // decide.
            if (Matches()) RunAll(onDidClickAgree_);
        },
        "OnClickAgreeButton");
}

void AccountDeletionConfirmPopup::OnClickCloseButton() {
    ExecuteWithProfilingAndErrorHandling([this] { RunAll(onDidClickClose_); }, "OnClickCloseButton");
}

std::int32_t AccountDeletionConfirmPopup::Cancel() {
    SetCancelAction([this] { OnClickCloseButton(); });
    return AccountDeletionPopupBase::Cancel();
}

void AccountDeletionConfirmPopup::OnActivate() {
    AccountDeletionPopupBase::OnActivate();
    if (agreeBtn.Get() != nullptr) {
        // Each activation starts with the button off; the next change of the text sets it from
        // Matches.
        agreeBtn->SetInteractable(false);
        agreeBtn->onClick.Clear();
        agreeBtn->onClick.Add([this] { OnClickAgreeButton(); });
    }
    if (inputField.Get() != nullptr) {
        inputField->onValueChanged.Clear();
        inputField->onValueChanged.Add([this](const std::string& value) {
            ExecuteWithProfilingAndErrorHandling(
                [this, &value] {
                    // "ab1 c" becomes "abc" and is written back. Text that is letters only is not
                    // written again, so a change event caused by SetText finds nothing more to do
                    // and the handler cannot loop.
                    if (!value.empty()) {
                        std::string letters;
                        for (char c : value)
                            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters += c;
                        if (letters != value) inputField->SetText(letters);
                    }
                    // Works from the field's own text, so the comparison uses the filtered
                    // letters. It also runs for an empty value, so deleting the whole text is
                    // noticed too.
                    CheckInputStatus();
                },
                "OnValueChanged");
        });
    }
    if (closeBtn.Get() != nullptr) {
        closeBtn->onClick.Clear();
        closeBtn->onClick.Add([this] { OnClickCloseButton(); });
    }
}

void AccountDeletionConfirmPopup::OnDeactivate() {
    AccountDeletionPopupBase::OnDeactivate();
    if (inputField.Get() != nullptr) inputField->onValueChanged.Clear();
    if (agreeBtn.Get() != nullptr) agreeBtn->onClick.Clear();
    if (closeBtn.Get() != nullptr) closeBtn->onClick.Clear();
}

// ---- the root

std::shared_ptr<ICheatPadHandler> AccountDeletionRootPopup::CheatPadHandler;

void AccountDeletionRootPopup::ReadProperties(const engine::TemplateProperties& p) {
    if (p.Has("canvas")) canvas = p.GetReference<engine::Canvas>("canvas");
}

AccountDeletionRootPopup* AccountDeletionRootPopup::Instantiate() {
    // Has to come first: the template can be given its components only once their types are
    // registered.
    InstallAccountPopups();
    engine::GameObject* go = Make(RootPath, nullptr, "AccountDeletionRootPopup.Instantiate resource is null");
    if (go == nullptr) return nullptr;
    auto* root = go->GetComponent<AccountDeletionRootPopup>();
    if (root == nullptr) {
        Assertion::Check(false, "AccountDeletionRootPopup.Instantiate resource is null");
        // The caller gets null after this, so the object would otherwise stay in the scene with no
        // one holding it.
        engine::ObjectSystem::DestroyImmediate(go);
    }
    return root;
}

bool AccountDeletionRootPopup::Show(std::function<void(bool)> callback) {
    return ExecuteWithProfilingAndErrorHandling(
        [&] {
            // Taps need an event system, so this is settled before the callback is stored or a
            // popup is made.
            if (!EnsureEventSystem("AccountDeletionRootPopup.Show resource is null")) return false;
            isAgreeCallback = std::move(callback);
            return ShowConsentPopup();
        },
        "Show");
}

bool AccountDeletionRootPopup::ShowConsentPopup() {
    return ExecuteWithProfilingAndErrorHandling(
        [this] {
            // The consent popup's path depends on the orientation, while the other popups have one
            // fixed path each. Portrait stands in when there is no provider.
            const std::string path = std::string(ConsentPathPrefix) +
                                     PopupUtility::ConvertOrientationToNoDirectionName(
                                         screenOrientationProvider ? screenOrientationProvider->GetOrientation()
                                                                   : engine::ScreenOrientation::Portrait);
            auto* popup = MakePopup<AccountDeletionConsentPopup>(
                path.c_str(), this, "AccountDeletionRootPopup.ShowConsentPopup resource is null");
            if (popup == nullptr) return false;
            // The close closure and ShowConfirmPopup read this field when they run, so it must be
            // set before the popup is shown.
            consentPopup = popup;
            popup->Initialize([this] { ShowConfirmPopup(); },
                              [this] {
                                  HidePopup(consentPopup.Get());
                                  if (isAgreeCallback) {
                                      auto callback = isAgreeCallback;  // it destroys this root
                                      callback(false);
                                  }
                              });
            popup->Show();
            return true;
        },
        "ShowConsentPopup");
}

bool AccountDeletionRootPopup::ShowConfirmPopup() {
    return ExecuteWithProfilingAndErrorHandling(
        [this] {
            auto* popup = MakePopup<AccountDeletionConfirmPopup>(
                ConfirmPath, this, "AccountDeletionRootPopup.ShowConfirmPopup resource is null");
            // Leaving here keeps the consent popup visible and usable if the confirmation cannot
            // be made, since hiding it comes later.
            if (popup == nullptr) return false;
            popup->transform()->SetAsLastSibling();
            confirmPopup = popup;
            popup->Initialize(
                [this] {
                    // Agreeing closes neither popup; what happens to the root next is up to the
                    // receiver of true. The copy keeps the function alive if that receiver
                    // destroys the root.
                    if (isAgreeCallback) {
                        auto callback = isAgreeCallback;
                        callback(true);
                    }
                },
                [this] {
                    // The popup is thrown away and not just hidden, so the next ShowConfirmPopup
                    // starts from a new one without the earlier typing.
                    HidePopup(confirmPopup.Get());
                    // Back to the consent popup, its toggles as they were.
                    if (auto* consent = consentPopup.Get()) consent->Show();
                });
            // The consent popup stays, out of sight (and off the cancel stack) under it.
            if (auto* consent = consentPopup.Get()) consent->Hide();
            popup->Show();
            return true;
        },
        "ShowConfirmPopup");
}

void AccountDeletionRootPopup::HidePopup(engine::Component* popup) {
    DestroyNow(popup);
}

bool AccountDeletionRootPopup::ShowFailPopup(std::function<void()> onClick) {
    return ExecuteWithProfilingAndErrorHandling(
        [&] {
            auto* popup = MakePopup<AccountDeletionFailPopup>(FailPath, this,
                                                              "AccountDeletionRootPopup.ShowFailPopup resource is null");
            if (popup == nullptr) return false;
            // No field holds this popup, so the closure carries its own reference; if that comes
            // back empty, HidePopup does nothing.
            engine::Ref<AccountDeletionFailPopup> ref(popup);
            popup->Initialize([this, ref, onClick = std::move(onClick)] {
                // The popup closes itself before onClick runs, so onClick may put another one in
                // its place.
                HidePopup(ref.Get());
                if (onClick) onClick();
            });
            popup->Show();
            return true;
        },
        "ShowFailPopup");
}

bool AccountDeletionRootPopup::ShowCompletePopup(std::function<void()> onClick) {
    return ExecuteWithProfilingAndErrorHandling(
        [&] {
            auto* popup = MakePopup<AccountDeletionCompletePopup>(
                CompletePath, this, "AccountDeletionRootPopup.ShowCompletePopup resource is null");
            if (popup == nullptr) return false;
            // OK runs only the caller's function here; unlike the failure popup, this one does not
            // close itself.
            popup->Initialize(std::move(onClick));
            popup->Show();
            return true;
        },
        "ShowCompletePopup");
}

std::int32_t AccountDeletionRootPopup::Cancel() {
    SetCancelAction([this] {
        // Cancelling the root means declining. The callback is copied because it may destroy this
        // root, which holds the original.
        if (isAgreeCallback) {
            auto callback = isAgreeCallback;
            callback(false);
        }
    });
    return AccountDeletionPopupBase::Cancel();
}

void AccountDeletionRootPopup::OnActivate() {
    AccountDeletionPopupBase::OnActivate();
    // Done on each activation, so the layout is matched to the orientation at the time of showing.
    PopupUtility::UpdateUIWithOrientation(this, screenOrientationProvider
                                                    ? screenOrientationProvider->GetOrientation()
                                                    : engine::ScreenOrientation::Portrait);
    if (CheatPadHandler) CheatPadHandler->AddCheatPadView();
}

void AccountDeletionRootPopup::OnDeactivate() {
    AccountDeletionPopupBase::OnDeactivate();
    if (CheatPadHandler) CheatPadHandler->RemoveCheatPadView();
}

// ---- session expired

void SessionExpiredQuitPopup::ReadProperties(const engine::TemplateProperties& p) {
    if (p.Has("okBtn")) okBtn = p.GetReference<engine::Button>("okBtn");
}

void SessionExpiredQuitPopup::Initialize(std::function<void()> onDidClickOk) {
    onDidClickOk_.push_back(std::move(onDidClickOk));
}

void SessionExpiredQuitPopup::Show() {
    if (gameObject() != nullptr) gameObject()->SetActive(true);
}

void SessionExpiredQuitPopup::OnClickOkButton() {
    // This class does not derive from AccountDeletionPopupBase and borrows only its static
    // wrapper; the returned true is not used.
    AccountDeletionPopupBase::ExecuteInternal(
        [this] {
            RunAll(onDidClickOk_);  // destroys this popup
            // Code after RunAll must not rely on this popup, and Quit needs nothing from it. It is
            // called even if the callback list is empty.
            engine::Application::Quit();
            return true;
        },
        "OnClickOkButton");
}

void SessionExpiredQuitPopup::OnEnable() {
    if (!Ensure(okBtn.Get() != nullptr, "SessionExpiredQuitPopup.OnEnable okBtn is null")) return;
    okBtn->onClick.Clear();
    okBtn->onClick.Add([this] { OnClickOkButton(); });
}

void SessionExpiredQuitPopup::OnDisable() {
    if (!Ensure(okBtn.Get() != nullptr, "SessionExpiredQuitPopup.OnDisable okBtn is null")) return;
    okBtn->onClick.Clear();
}

void SessionExpiredRootPopup::ReadProperties(const engine::TemplateProperties& p) {
    if (p.Has("canvas")) canvas = p.GetReference<engine::Canvas>("canvas");
}

SessionExpiredRootPopup* SessionExpiredRootPopup::Instantiate() {
    InstallAccountPopups();
    engine::GameObject* go = Make(RootPath, nullptr, "SessionExpiredRootPopup.Instantiate resource is null");
    if (go == nullptr) return nullptr;
    auto* root = go->GetComponent<SessionExpiredRootPopup>();
    if (root == nullptr) {
        Assertion::Check(false, "SessionExpiredRootPopup.Instantiate resource is null");
        engine::ObjectSystem::DestroyImmediate(go);
    }
    return root;
}

bool SessionExpiredRootPopup::Show(std::function<void()> callback) {
    if (!EnsureEventSystem("SessionExpiredRootPopup.Show resource is null")) return false;
    // Stored before the popup is made, because the popup's closure reads quitCallback at the
    // click.
    quitCallback = std::move(callback);
    return ShowQuitPopup();
}

bool SessionExpiredRootPopup::ShowQuitPopup() {
    engine::GameObject* go = Make(QuitPath, transform(), "SessionExpiredRootPopup.ShowQuitPopup resource is null");
    if (go == nullptr) return false;
    auto* popup = go->GetComponent<SessionExpiredQuitPopup>();
    if (popup == nullptr) {
        Assertion::Check(false, "SessionExpiredRootPopup.ShowQuitPopup resource is null");
        // Removed at once, so a failed Show leaves no unusable child under the root.
        engine::ObjectSystem::DestroyImmediate(go);
        return false;
    }
    quitPopup = popup;
    popup->Initialize([this] {
        if (quitCallback) {
            // Copied as in the deletion root: the callback may destroy this object, and
            // quitCallback with it.
            auto callback = quitCallback;
            callback();
        }
    });
    popup->Show();
    return true;
}

void SessionExpiredRootPopup::OnEnable() {
    PopupUtility::UpdateUIWithOrientation(this, screenOrientationProvider
                                                    ? screenOrientationProvider->GetOrientation()
                                                    : engine::ScreenOrientation::Portrait);
}

}  // namespace Backend
