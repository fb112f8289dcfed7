/*
 * Runs the help popups: one with a swiper over several pages, and four that each show a single
 * page. In the swiper popup, entering initializes the swiper. Loading and unloading tabs then
 * starts and stops their pages, and leaving uninitializes the swiper. The single-page popups share
 * a base class that does the entering, leaving and closing, while each subclass supplies its page,
 * its popup name and the label used in errors. References come from template properties and are
 * tested where they are used, inside guards that carry the operation's name. Demo cells are
 * switched off on entering, before a page starts or the swiper is initialized.
 */
#include "screens/help/HelpPopups.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/ui/widgets/Button.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"

namespace Screens {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// The number is cast without a range check, so a template value of 7 passes through here and only
// fails later, in GetType. The fallback is the caller's present field value, which keeps the
// field's default when the template gives no "tabType".
HelpPopupTabTypeEnum ReadTabType(const engine::TemplateProperties& properties,
                                 HelpPopupTabTypeEnum fallback) {
    return static_cast<HelpPopupTabTypeEnum>(
        properties.Get<std::int32_t>("tabType", static_cast<std::int32_t>(fallback)));
}

// Close, OK and the back key of every help popup: the press sound, then closed by name with
// no result.
void CloseHelp(const char* popupName) {
    ClosePopupWith(popupName, std::any());
}

}  // namespace

// Only buttons at or below a BoardTile are switched off, so a popup's own Close and OK buttons
// outside the cells stay live. Cells made after the call are not reached, so call it once they
// exist. A null root does nothing.
void MakeDemoCellsQuiet(engine::GameObject* root) {
    if (root == nullptr) return;
    for (auto* cell : root->GetComponentsInChildren<Puzzle::View::BoardTile>(true)) {
        for (auto* button : cell->gameObject()->GetComponentsInChildren<engine::Button>(true))
            button->SetInteractable(false);
    }
}

// --- tab types ---

const HelpPopupTabType& HelpPopupTabType::GetType(HelpPopupTabTypeEnum typeEnum) {
    // There is no default case, which lets a compiler warn when a new enumerator has no branch.
    // The returned references are to static members, so callers may keep them.
    switch (typeEnum) {
        case HelpPopupTabTypeEnum::Wastebasket:
            return Wastebasket;
        case HelpPopupTabTypeEnum::Hammer:
            return Hammer;
        case HelpPopupTabTypeEnum::Undo:
            return Undo;
        case HelpPopupTabTypeEnum::Bomb:
            return Bomb;
    }
    // Reached when a template number outside 0 to 3 was cast to the enumeration. The message
    // carries the number, for example 7, so the bad template value can be found.
    throw TivraModule::ArgumentOutOfRangeException("typeEnum",
                                                   "HelpPopupTabType.GetType: no tab type for the value " +
                                                       std::to_string(static_cast<std::int32_t>(typeEnum)));
}

// --- the tab button ---

void HelpPopupTabButton::ReadProperties(const engine::TemplateProperties& properties) {
    indicatorOnObject = properties.GetReference<engine::GameObject>("indicatorOnObject");
    tabType = ReadTabType(properties, tabType);
}

// The mark is shown only when this button's own index equals the active one: with index 2, an
// active index of 2 shows it and 1 hides it. The swiper's play-animation flag has no effect here.
// Fail is the result handed to the guard for a body that throws, as it does when the mark is not
// bound.
std::int32_t HelpPopupTabButton::ToggleTabButton(std::int32_t activeButtonIndex, bool /*playAnim*/) {
    return GuardRun(GuardStyle::Game, "HelpPopupTabButton.ToggleTabButton", TivraModule::TivraConstants::Fail,
                    [&] {
                        if (!indicatorOnObject)
                            throw TivraModule::NullReferenceException("HelpPopupTabButton.indicatorOnObject");
                        indicatorOnObject->SetActive(Index() == activeButtonIndex);
                        return TivraModule::TivraConstants::Success;
                    });
}

// The lookup is not guarded here, so a tab type that GetType does not know throws out to the
// caller.
const TivraModule::TabType& HelpPopupTabButton::TabType() const {
    return HelpPopupTabType::GetType(tabType);
}

// Must stay the same member that HelpPopupTabSwiper::TabSwiperType returns, so that button and
// swiper report one type.
const TivraModule::TabSwiperType& HelpPopupTabButton::TabSwiperType() const {
    return HelpPopupTabSwiperType::HelpPopup;
}

// --- the tab ---

void HelpPopupTab::ReadProperties(const engine::TemplateProperties& properties) {
    tabType = ReadTabType(properties, tabType);
    helpPage = properties.GetReference<Flow::HelpPage>("helpPage");
}

const TivraModule::TabType& HelpPopupTab::TabType() const {
    return HelpPopupTabType::GetType(tabType);
}

// The base step runs outside the guard, so an exception from it reaches the caller and the page is
// not started.
void HelpPopupTab::OnWillLoad() {
    Tab::OnWillLoad();
    GuardRun(GuardStyle::Game, "HelpPopupTab.OnWillLoad", [&] {
        // The swiper may load a tab passed over again while an earlier move is still on
        // its way; a running page is not started a second time.
        if (pageRunning_) return;
        // Tested before the flag is set, so a tab without a page is never marked as running and
        // the next load reports it again.
        if (!helpPage) throw TivraModule::NullReferenceException("HelpPopupTab.helpPage");
        pageRunning_ = true;
        helpPage->StartAnimation();
    });
}

void HelpPopupTab::OnDidUnload() {
    Tab::OnDidUnload();
    GuardRun(GuardStyle::Game, "HelpPopupTab.OnDidUnload", [&] {
        // Cleared before the page is tested, so the next load may start the page even if this step
        // throws.
        pageRunning_ = false;
        if (!helpPage) throw TivraModule::NullReferenceException("HelpPopupTab.helpPage");
        helpPage->StopAnimation();
    });
}

// --- the swiper ---

const TivraModule::TabSwiperType& HelpPopupTabSwiper::TabSwiperType() const {
    return HelpPopupTabSwiperType::HelpPopup;
}

// Without a tab parent the mask list stays empty, and ClipMasks then has nothing to do.
void HelpPopupTabSwiper::Start() {
    GuardRun(GuardStyle::Game, "HelpPopupTabSwiper.Start", [&] {
        engine::Transform* strip = tabParent.Get();
        if (strip == nullptr) return;
        for (auto* renderer :
             strip->gameObject()->GetComponentsInChildren<engine::ParticleSystemRenderer>(true)) {
            // A mask already on the particle object is reused and one is added only where none is
            // found, so a renderer does not get a second mask.
            auto* mask = renderer->gameObject()->GetComponent<TivraModule::ParticleMask>();
            if (mask == nullptr) mask = renderer->gameObject()->AddComponent<TivraModule::ParticleMask>();
            particleMasks.emplace_back(mask);
        }
    });
}

// The base step comes first because the masks must clip at the strip's position after the drag,
// not before it.
void HelpPopupTabSwiper::OnDrag(engine::PointerEventData& eventData) {
    TabSwiper::OnDrag(eventData);
    GuardRun(GuardStyle::Game, "HelpPopupTabSwiper.OnDrag", [&] { ClipMasks(); });
}

void HelpPopupTabSwiper::ClipMasks() {
    // A mask on a particle object that was never shown has not woken yet; it clips when it
    // does.
    for (const auto& mask : particleMasks)
        if (TivraModule::ParticleMask* live = mask.Get(); live != nullptr && live->ClipMaterial())
            live->SetClip();
}

// --- "HelpPopup" ---

void HelpPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    tabSwiper = properties.GetReference<HelpPopupTabSwiper>("tabSwiper");
}

void HelpPopupHandler::Awake() {
    Kit::ScreenKit::BindClick(gameObject(), "HelpPopupHandler", "CloseButton", [this] { OnClickClose(); });
    Kit::ScreenKit::BindClick(gameObject(), "HelpPopupHandler", "OKButton", [this] { OnClickOK(); });
}

// The base step comes first, then the cells are silenced, and the swiper is tested last. A missing
// swiper therefore still leaves the demo cells switched off.
void HelpPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "HelpPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // The pages make their cells as they wake, after this popup's own wake.
        MakeDemoCellsQuiet(gameObject());
        if (!tabSwiper) throw TivraModule::NullReferenceException("HelpPopupHandler.tabSwiper");
        // Each entry starts at the Wastebasket tab, whichever tab was open when the popup was last
        // left. OnWillLeave makes the matching UnInitialize call.
        tabSwiper->Initialize(HelpPopupTabType::Wastebasket);
    });
}

void HelpPopupHandler::OnDidEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "HelpPopupHandler.OnDidEnter", [&] {
        PopupHandler::OnDidEnter(param);
        // A missing swiper is passed over quietly, since OnWillEnter has already raised the error
        // for it.
        if (tabSwiper) tabSwiper->ClipMasks();
    });
}

void HelpPopupHandler::OnWillLeave() {
    GuardRun(GuardStyle::Game, "HelpPopupHandler.OnWillLeave", [&] {
        PopupHandler::OnWillLeave();
        if (!tabSwiper) throw TivraModule::NullReferenceException("HelpPopupHandler.tabSwiper");
        // Pairs with Initialize in OnWillEnter; the swiper is set up anew on each entry.
        tabSwiper->UnInitialize();
    });
}

void HelpPopupHandler::OnEscape() {
    CloseHelp(Name);
}
void HelpPopupHandler::OnClickClose() {
    CloseHelp(Name);
}
void HelpPopupHandler::OnClickOK() {
    CloseHelp(Name);
}

// --- the item help popups ---

void ItemHelpPopupHandler::Awake() {
    Kit::ScreenKit::BindClick(gameObject(), "ItemHelpPopupHandler", "CloseButton",
                              [this] { OnClickClose(); });
    Kit::ScreenKit::BindClick(gameObject(), "ItemHelpPopupHandler", "OKButton", [this] { OnClickOK(); });
    // Runs once, at wake, and reads the subclass's page reference, so ReadProperties has to have
    // filled it by then. The bomb popup does not override this check and tests its page on
    // entering instead.
    GuardRun(GuardStyle::Game, "ItemHelpPopupHandler.CheckInspectorMember", [&] { CheckInspectorMember(); });
}

// Asks the subclass for its page on each call and never returns null. The argument is the
// operation being attempted and only goes into the error text, for example
// "HammerHelpPopupHandler.hammerPage is not bound (StartAnimation)".
Flow::HelpPage* ItemHelpPopupHandler::RequirePage(const char* operation) const {
    Flow::HelpPage* page = Page();
    if (page == nullptr)
        throw TivraModule::NullReferenceException(std::string(FieldLabel()) + " is not bound (" + operation +
                                                  ")");
    return page;
}

// The guard's name is built from the popup's name, so a failure reads "UndoHelpPopup.OnWillEnter"
// although the code is shared. CheckOnEnter comes before RequirePage so that a subclass's own
// check is made before a missing page throws.
void ItemHelpPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, std::string(PopupName()) + ".OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        MakeDemoCellsQuiet(gameObject());
        CheckOnEnter();
        RequirePage("StartAnimation")->StartAnimation();
    });
}

// The base leaving step is done before the page is required, so a missing page does not keep it
// from running.
void ItemHelpPopupHandler::OnWillLeave() {
    GuardRun(GuardStyle::Game, std::string(PopupName()) + ".OnWillLeave", [&] {
        PopupHandler::OnWillLeave();
        RequirePage("StopAnimation")->StopAnimation();
    });
}

void ItemHelpPopupHandler::OnEscape() {
    CloseHelp(PopupName());
}
void ItemHelpPopupHandler::OnClickClose() {
    CloseHelp(PopupName());
}
void ItemHelpPopupHandler::OnClickOK() {
    CloseHelp(PopupName());
}

void BombHelpPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    bombPage = properties.GetReference<Flow::HelpPage>("bombPage");
}
// Called on each entry, not once at wake like the checks of the other three item popups.
void BombHelpPopupHandler::CheckOnEnter() {
    TivraModule::Assertion::Check(static_cast<bool>(bombPage), "");
}

void HammerHelpPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    hammerPage = properties.GetReference<Flow::HelpPage>("hammerPage");
}
// Called from the base class's Awake; the label names the field that was left unbound.
void HammerHelpPopupHandler::CheckInspectorMember() {
    TivraModule::Assertion::Check(static_cast<bool>(hammerPage), FieldLabel());
}

void UndoHelpPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    undoPage = properties.GetReference<Flow::HelpPage>("undoPage");
}
void UndoHelpPopupHandler::CheckInspectorMember() {
    TivraModule::Assertion::Check(static_cast<bool>(undoPage), FieldLabel());
}

void WastebasketHelpPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    wastebasketPage = properties.GetReference<Flow::HelpPage>("wastebasketPage");
}
void WastebasketHelpPopupHandler::CheckInspectorMember() {
    TivraModule::Assertion::Check(static_cast<bool>(wastebasketPage), FieldLabel());
}

}  // namespace Screens
