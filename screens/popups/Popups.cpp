/*
 * Runs three small popups: a labelled message, a question about leaving, and a notice before
 * sharing. Each handler binds its template's buttons to its click methods in Awake, and every
 * click ends in ClosePopupWith, which closes the popup by its Name and hands the answer to whoever
 * opened it. The message popup also needs its label references filled by ReadProperties before
 * Awake checks them, and its texts set in OnWillEnter.
 */
#include <fmt/format.h>

#include "engine/core/TemplateProperties.h"
#include "flow/facades/UIUX.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/PopupManager.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"
#include "screens/popups/EscapeAlertPopupHandler.h"
#include "screens/popups/SharedNoticePopupHandler.h"

namespace Screens {

using Kit::ScreenKit;
using TivraModule::GuardStyle;

// The popup is found by name, so callers pass their own Name. The answer travels as std::any, and
// its reader must cast to the very type put in: bool from the two asking popups, an empty value
// from the notice.
void ClosePopupWith(const std::string& popupName, std::any result) {
    TivraModule::GuardRun(GuardStyle::Game, "ClosePopupWith", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        Navlor::PopupManager::CloseByName(popupName, std::move(result), true);
    });
}

namespace {

// A label set in code keeps its text: its string-table binding must not write over it.
void SetCodeText(engine::Text* label, const std::string& text) {
    // A false result from the kit becomes an exception, so a missing label ends OnWillEnter at
    // that point instead of passing unnoticed.
    if (!ScreenKit::SetCodeText(label, text)) throw TivraModule::NullReferenceException("label");
}

}  // namespace

// --- CommonPopup ---------------------------------------------------------------------------

void CommonPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    // The names are the template's property keys and must match it exactly.
    title = properties.GetReference<engine::Text>("title");
    description = properties.GetReference<engine::Text>("description");
    button = properties.GetReference<engine::Text>("button");
}

void CommonPopupHandler::Awake() {
    // Each label is checked by itself, so the message names the one that is not set.
    TivraModule::Assertion::Check(static_cast<bool>(title), "CommonPopupHandler.title");
    TivraModule::Assertion::Check(static_cast<bool>(description), "CommonPopupHandler.description");
    TivraModule::Assertion::Check(static_cast<bool>(button), "CommonPopupHandler.button");
    ScreenKit::BindClick(gameObject(), "CommonPopupHandler", "OKButton", [this] { OnClickOK(); });
    ScreenKit::BindClick(gameObject(), "CommonPopupHandler", "CloseButton", [this] { OnClickClose(); });
}

void CommonPopupHandler::OnWillEnter(const std::any& param) {
    TivraModule::GuardRun(GuardStyle::Game, "CommonPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // The cast gives null for an empty parameter as well as for another type. The test comes
        // before the first label is written, so a wrong parameter never leaves the popup half
        // filled.
        const auto* texts = std::any_cast<CommonPopupTexts>(&param);
        if (texts == nullptr) {
            // The message carries the type's name as the compiler spells it, or "none" for an
            // empty parameter.
            throw TivraModule::ArgumentException(
                fmt::format("CommonPopupHandler.OnWillEnter: the parameter is not a CommonPopupTexts ({})",
                            param.has_value() ? param.type().name() : "none"),
                "param");
        }
        SetCodeText(title.Get(), texts->titleText);
        SetCodeText(description.Get(), texts->descText);
        SetCodeText(button.Get(), texts->btnText);
    });
}

void CommonPopupHandler::OnClickOK() {
    ClosePopupWith(Name, true);
}

void CommonPopupHandler::OnClickClose() {
    ClosePopupWith(Name, false);
}

// Does the same as the close button, press sound included.
void CommonPopupHandler::OnEscape() {
    ClosePopupWith(Name, false);
}

// --- EscapeAlertPopup ----------------------------------------------------------------------

void EscapeAlertPopupHandler::Awake() {
    ScreenKit::BindClick(gameObject(), "EscapeAlertPopupHandler", "StayButton", [this] { OnClickStay(); });
    ScreenKit::BindClick(gameObject(), "EscapeAlertPopupHandler", "CloseButton", [this] { OnClickClose(); });
    ScreenKit::BindClick(gameObject(), "EscapeAlertPopupHandler", "QuitButton", [this] { OnClickQuit(); });
}

// True means the player stays. Close and the back key give the same answer, so only the quit
// button can lead to leaving.
void EscapeAlertPopupHandler::OnClickStay() {
    ClosePopupWith(Name, true);
}

void EscapeAlertPopupHandler::OnClickClose() {
    ClosePopupWith(Name, true);
}

void EscapeAlertPopupHandler::OnEscape() {
    ClosePopupWith(Name, true);
}

void EscapeAlertPopupHandler::OnClickQuit() {
    TivraModule::GuardRun(GuardStyle::Game, "EscapeAlertPopupHandler.OnClickQuit", [&] {
        // The log is optional: without a UIUX instance it is skipped, and the popup still closes
        // with false below.
        if (auto* uiux = Flow::UIUX::Instance()) uiux->SendLog();
    });
    ClosePopupWith(Name, false);
}

// --- SharedNoticePopup ---------------------------------------------------------------------

void SharedNoticePopupHandler::Awake() {
    ScreenKit::BindClick(gameObject(), "SharedNoticePopupHandler", "OKButton", [this] { OnClickOK(); });
}

void SharedNoticePopupHandler::OnClickOK() {
    // The empty value only tells the opener that the notice was closed; there is no choice to
    // report.
    ClosePopupWith(Name, std::any());
}

}  // namespace Screens
