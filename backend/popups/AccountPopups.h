/*
 * Declares popups that report to their caller only through callbacks handed to Initialize or to a
 * root's Show. The deletion popups share a base that supplies showing, hiding and a cancel step;
 * consent, confirmation and OK popups override Cancel to act as their close or OK button, while
 * the root answers false. The session-expired pair derives from engine::Behaviour directly and has
 * no Cancel. Widgets are public references filled by ReadProperties, and they stay empty when the
 * template does not name them. The root keeps its consent and confirmation popups in fields, but
 * not the failure and completion popups.
 */
#pragma once
// The account-deletion popups (consent, confirmation, failure, completion under one root
// with its own canvas) and the session-expired popup. They load their templates by resource
// path, outside the navigation layer's popup stack.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/AccountDeletionPopupBase.h"
#include "consent/ScreenOrientationProvider.h"
#include "engine/core/Object.h"

namespace engine {
// Names are enough here, since the popups hold these types only through Ref and shared_ptr.
class Button;
class Canvas;
class Image;
class InputField;
class Sprite;
class Text;
class Toggle;
}  // namespace engine

namespace Backend {

// Registers the popups' component types and sprites (once).
void InstallAccountPopups();

// Shared by popups whose one answer is OK. Initialize adds a callback, Show activates the popup,
// and a click or Cancel runs the callbacks.
class AccountDeletionCommonOkPopupBase : public AccountDeletionPopupBase {
  public:
    void Initialize(std::function<void()> onDidClickOk);
    void Show() { ShowBase(); }
    void OnClickOkButton();
    std::int32_t Cancel() override;
    void ReadProperties(const engine::TemplateProperties& properties) override;

    // Filled from the template; without it no click arrives and only Cancel answers.
    engine::Ref<engine::Button> okBtn;

  protected:
    void OnActivate() override;
    void OnDeactivate() override;

  private:
    // Grows with each Initialize and is not emptied by a click, so a second click runs everything
    // again.
    std::vector<std::function<void()>> onDidClickOk_;
};

// Adds only a class name, which the base puts in its message; being a type of its own lets
// MakePopup tell it from the completion popup.
class AccountDeletionFailPopup : public AccountDeletionCommonOkPopupBase {
  public:
    std::string_view ClassName() const override { return "AccountDeletionFailPopup"; }
};

class AccountDeletionCompletePopup : public AccountDeletionCommonOkPopupBase {
  public:
    std::string_view ClassName() const override { return "AccountDeletionCompletePopup"; }
};

// Both notices must be switched on before agreeing works. Hide keeps the object and its toggle
// states, so Show can bring it back after the confirmation.
class AccountDeletionConsentPopup : public AccountDeletionPopupBase {
  public:
    std::string_view ClassName() const override { return "AccountDeletionConsentPopup"; }
    void Initialize(std::function<void()> onDidClickAgree, std::function<void()> onDidClickClose);
    void Show() { ShowBase(); }
    void Hide() { HideBase(); }
    void OnClickAgreeButton();
    void OnClickCloseButton();
    void CheckToggleStatus();
    std::int32_t Cancel() override;
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Toggle> dataNoticeToggle;
    engine::Ref<engine::Toggle> subscribeNoticeToggle;
    engine::Ref<engine::Button> agreeBtn;
    engine::Ref<engine::Image> agreeBtnImage;
    std::vector<std::shared_ptr<engine::Sprite>> btnSprites;  // 0 disabled, 1 enabled
    engine::Ref<engine::Button> closeBtn;

  protected:
    void OnActivate() override;
    void OnDeactivate() override;

  private:
    bool BothOn() const;
    std::vector<std::function<void()>> onDidClickAgree_, onDidClickClose_;
};

// Lets the player agree only after typing the text held by confirmAnswer exactly.
class AccountDeletionConfirmPopup : public AccountDeletionPopupBase {
  public:
    std::string_view ClassName() const override { return "AccountDeletionConfirmPopup"; }
    void Initialize(std::function<void()> onDidClickAgree, std::function<void()> onDidClickClose);
    void Show() { ShowBase(); }
    void Hide() { HideBase(); }
    void OnClickAgreeButton();
    void OnClickCloseButton();
    void CheckInputStatus();
    std::int32_t Cancel() override;
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::InputField> inputField;
    engine::Ref<engine::Button> agreeBtn;
    // Serves as the expected answer too, so changing this label's text changes what must be typed.
    engine::Ref<engine::Text> confirmAnswer;
    engine::Ref<engine::Button> closeBtn;

  protected:
    void Awake() override;
    void OnActivate() override;
    void OnDeactivate() override;

  private:
    bool Matches() const;
    std::vector<std::function<void()>> onDidClickAgree_, onDidClickClose_;
};

// Installed by a developer tool; empty otherwise.
class ICheatPadHandler {
  public:
    virtual ~ICheatPadHandler() = default;
    virtual void AddCheatPadView() = 0;
    virtual void RemoveCheatPadView() = 0;
};

// Runs the deletion flow. Call Instantiate, then Show; the popups are made as children of the
// root, so removing the root takes them along.
class AccountDeletionRootPopup : public AccountDeletionPopupBase {
  public:
    static constexpr const char* RootPath = "AccountDeletion/AccountDeletionConsentRoot";
    // The direction name for the current orientation is appended after the dot at run time.
    static constexpr const char* ConsentPathPrefix = "AccountDeletion/AccountDeletionConsent.";
    static constexpr const char* ConfirmPath = "AccountDeletion/AccountDeletionConfirm";
    static constexpr const char* FailPath = "AccountDeletion/AccountDeletionFail";
    static constexpr const char* CompletePath = "AccountDeletion/AccountDeletionComplete";
    static constexpr const char* EventSystemPath = "EventSystem";

    static std::shared_ptr<ICheatPadHandler> CheatPadHandler;

    std::string_view ClassName() const override { return "AccountDeletionRootPopup"; }
    // A root from its template; null (asserted) when the template is missing.
    static AccountDeletionRootPopup* Instantiate();
    // False when a template of the flow is missing (nothing of it appears).
    bool Show(std::function<void(bool)> isAgreeCallback);
    bool ShowConsentPopup();
    bool ShowConfirmPopup();
    void HidePopup(engine::Component* popup);
    bool ShowFailPopup(std::function<void()> onClick);
    bool ShowCompletePopup(std::function<void()> onClick);
    std::int32_t Cancel() override;
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Canvas> canvas;
    // Empty until ShowConsentPopup runs; kept through the confirmation so that closing that one
    // can bring this back.
    engine::Ref<AccountDeletionConsentPopup> consentPopup;
    engine::Ref<AccountDeletionConfirmPopup> confirmPopup;
    // May be replaced; an empty one means Portrait. A change after creation affects the next
    // consent path, but the root's layout only at its next activation.
    std::shared_ptr<Consent::IScreenOrientationProvider> screenOrientationProvider =
        std::make_shared<Consent::ScreenOrientationProvider>();
    // Receives true from the confirmation's agree button and false from the consent's close button
    // or the root's Cancel. Show replaces it.
    std::function<void(bool)> isAgreeCallback;

  protected:
    void OnActivate() override;
    void OnDeactivate() override;
};

// Takes a popup (or a root with its children) off the screen and the cancel stack at once.
void DestroyPopupNow(engine::GameObject* go);

// Creates the "EventSystem" template when no loaded scene carries the pointer event system;
// false (asserted with `assertion`) when it is needed and missing.
bool EnsureEventSystem(const char* assertion);

// An OK click runs the callbacks and then quits the application. The click handler is attached in
// OnEnable and cleared in OnDisable, and both report a missing okBtn.
class SessionExpiredQuitPopup : public engine::Behaviour {
  public:
    void Initialize(std::function<void()> onDidClickOk);
    void Show();
    void OnClickOkButton();
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Button> okBtn;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::vector<std::function<void()>> onDidClickOk_;
};

// Show stores the callback and makes the quit popup as a child; false means that a needed template
// or its component was missing.
class SessionExpiredRootPopup : public engine::Behaviour {
  public:
    static constexpr const char* RootPath = "SessionExpired/SessionExpiredRoot";
    static constexpr const char* QuitPath = "SessionExpired/SessionExpiredQuit";

    static SessionExpiredRootPopup* Instantiate();
    bool Show(std::function<void()> quitCallback);
    bool ShowQuitPopup();
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<SessionExpiredQuitPopup> quitPopup;
    std::shared_ptr<Consent::IScreenOrientationProvider> screenOrientationProvider =
        std::make_shared<Consent::ScreenOrientationProvider>();
    std::function<void()> quitCallback;

  protected:
    void OnEnable() override;
};

}  // namespace Backend
