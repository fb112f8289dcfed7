/*
 * Runs the achievement banner and the free-item, push-message, store-update and version popups.
 * Handlers with scene references take them in ReadProperties, check them in Awake while binding
 * their buttons, and fill their texts in OnWillEnter after the base class has handled the entry.
 * The popups leave through ClosePopupWith with an empty result, so whoever opened them learns
 * nothing from how they were closed. The banner is an overlay instead: its own tween sequence, or
 * a click, closes it through the overlay manager. Texts written by these handlers go through
 * SetPlainText.
 */
#include <fmt/format.h>

#include <optional>

#include "backend/ControlCenter.h"
#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Utf.h"
#include "engine/tween/Tweens.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/pages/OverlayManager.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"
#include "screens/popups/small/AchieveOverlayHandler.h"
#include "screens/popups/small/FreeItemPopupHandler.h"
#include "screens/popups/small/PushNotiPopupHandler.h"
#include "screens/popups/small/UpdatePopupHandlers.h"
#include "store/Coffero.h"
#include "store/StoreUpdateChecker.h"
#include "store/Wallet.h"

namespace Screens {

using Kit::ScreenKit;
using TivraModule::GuardStyle;

namespace {

void PlayButton() {
    TivraModule::KVSoundHelper::Play("button", false, 1.0f);
}

// A label set in code keeps its text: its string-table binding must not write over it.
// Texts from outside are shown as written: no colour or other tag is read from them.
void SetPlainText(engine::Text* label, const std::string& text) {
    // A missing label throws here, before anything is changed. Rich text is switched off before
    // the new text goes in, so that text is never in the label while tags are still being read.
    if (label == nullptr) throw TivraModule::NullReferenceException("label");
    label->SetRichText(false);
    ScreenKit::SetCodeText(label, text);
}

// Returns 0 to 15, for example 10 for 'a' and 15 for 'F'. A character that is no hex digit gives
// -1 and not 0, so the caller can tell it from a real '0'.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// --- AchieveOverlay ------------------------------------------------------------------------

void AchieveOverlayHandler::ReadProperties(const engine::TemplateProperties& properties) {
    achieve = properties.GetReference<engine::RectTransform>("achieve");
}

void AchieveOverlayHandler::Awake() {
    // The reference must have been set by now, which is the work of ReadProperties. ShowAnimation
    // tests it again, because the banner object may be gone by the time the overlay is entered.
    TivraModule::Assertion::Check(static_cast<bool>(achieve), "AchieveOverlayHandler.achieve");
    ScreenKit::BindClick(gameObject(), "AchieveOverlayHandler", "Achieve", [this] { OnClickConnect(); });
}

// The parameter is not used. Each entry plays the banner from its start, even if an earlier run
// had not finished.
void AchieveOverlayHandler::OnWillEnter(const std::any&) {
    ShowAnimation();
}

void AchieveOverlayHandler::ShowAnimation() {
    TivraModule::GuardRun(GuardStyle::Game, "AchieveOverlayHandler.ShowAnimation", [&] {
        // Two sequences with this id would pull the same banner in different directions, so the
        // old one goes before the position is reset.
        engine::Tweens::Kill(TweenId);
        engine::RectTransform* banner = achieve.Get();
        if (banner == nullptr) throw TivraModule::NullReferenceException("AchieveOverlayHandler.achieve");
        // The reset must come before the rest position is read. If an earlier run was cut off
        // halfway, reading first would take that halfway point as the place to slide back to. The
        // rest point is kept in local coordinates because LocalMove works in them, and they can
        // differ from the anchored {0, 0}.
        banner->SetAnchoredPosition({0, 0});
        const engine::Vector3 rest = banner->localPosition();
        // The sequence may outlive this handler, so its completion callback holds a Ref and tests
        // it instead of using a plain pointer.
        engine::Ref<AchieveOverlayHandler> self(this);
        engine::Tweens::CreateSequence()
            .Append(engine::Tweens::LocalMove(banner, {0, ShownY, 0}, SlideSeconds))
            .AppendInterval(HoldSeconds)
            .Append(engine::Tweens::LocalMove(banner, rest, SlideSeconds))
            .OnComplete([self] {
                if (self) self->StopAnimation();
            })
            .SetId(TweenId)
            .Play();
    });
}

void AchieveOverlayHandler::StopAnimation() {
    TivraModule::GuardRun(GuardStyle::Game, "AchieveOverlayHandler.StopAnimation", [&] {
        // Reached both from the end of the sequence and from a click. After a click the sequence
        // is still running; left alive, it would go on moving a closed banner and later call this
        // method a second time.
        engine::Tweens::Kill(TweenId);
        Navlor::OverlayManager::Close(Name);
    });
}

void AchieveOverlayHandler::OnClickConnect() {
    TivraModule::GuardRun(GuardStyle::Game, "AchieveOverlayHandler.OnClickConnect", [&] {
        PlayButton();
        // Ends the banner at once, without the slide back. The position it stops at does not
        // matter, since ShowAnimation resets it on the next entry.
        StopAnimation();
        TivraModule::Debugger::Warning("SocialInit Fail");
    });
}

// --- FreeItemPopup -------------------------------------------------------------------------

void FreeItemPopupHandler::Awake() {
    ScreenKit::BindClick(gameObject(), "FreeItemPopupHandler", "ClaimButton", [this] { OnClickClaim(); });
}

void FreeItemPopupHandler::OnClickClaim() {
    TivraModule::GuardRun(GuardStyle::Game, "FreeItemPopupHandler.OnClickClaim", [&] {
        // The coins are added before the save so that the saved wallet holds them, and both come
        // before the two log calls, which report the same currency and amount as the gain. A
        // change of the gift must reach all three through Coins.
        Store::Wallet::Gain(Store::Wallet::Coin, Coins, GainReason);
        Store::Wallet::Save(false);
        Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::EARN, "event_ux",
                                                Store::Wallet::Coin, Coins);
        Flow::EconomyLog::SendEconomyLog(Flow::LOG_FROM::UX_FREE_ITEM, Store::Wallet::Coin, Coins);
    });
    // Stands outside the guarded block, so closing is not part of the guarded claim work.
    ClosePopupWith(Name, std::any());
}

// --- PushNotiPopup -------------------------------------------------------------------------

std::string PushNotiPopupHandler::DecodeDescription(std::string_view escaped) {
    // Turns each %XX into one byte and copies everything else as it is, a '+' included. Bytes are
    // gathered first and read as UTF-8 only at the end, because one character may be spread over
    // several escapes: "%C3%A9" gives the two bytes of a single "é".
    std::string bytes;
    bytes.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // Both digits must lie inside the text. In "%41" the size is 3 and i is 0, so 2 < 3 holds
        // and 'A' is decoded; in "%4" the test fails and the percent sign is copied literally.
        if (escaped[i] == '%' && i + 2 < escaped.size()) {
            const int high = HexDigit(escaped[i + 1]);
            const int low = HexDigit(escaped[i + 2]);
            // With "50%25 off" the digits are 2 and 5, so 2 * 16 + 5 = 37 is stored, which is '%',
            // and the result is "50% off". Skipping two more characters here, plus the loop's own
            // step, passes the whole escape, so the new '%' is not decoded again. If either digit
            // is invalid, as in "%zz", control falls through and only the '%' is copied.
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(escaped[i]);
    }
    // Decoded bytes need not be UTF-8; the round trip puts U+FFFD in place of each bad byte.
    return engine::ToUtf8(engine::ToUtf16(bytes));
}

void PushNotiPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    desc = properties.GetReference<engine::Text>("desc");
    amount = properties.GetReference<engine::Text>("amount");
    icon = properties.GetReference<engine::Image>("icon");
}

void PushNotiPopupHandler::Awake() {
    TivraModule::Assertion::Check(static_cast<bool>(desc), "PushNotiPopupHandler.desc");
    TivraModule::Assertion::Check(static_cast<bool>(amount), "PushNotiPopupHandler.amount");
    TivraModule::Assertion::Check(static_cast<bool>(icon), "PushNotiPopupHandler.icon");
    ScreenKit::BindClick(gameObject(), "PushNotiPopupHandler", "OKButton", [this] { OnClickOK(); });
    ScreenKit::BindClick(gameObject(), "PushNotiPopupHandler", "CloseButton", [this] { OnClickClose(); });
}

void PushNotiPopupHandler::OnWillEnter(const std::any& param) {
    TivraModule::GuardRun(GuardStyle::Game, "PushNotiPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        TivraModule::Assertion::Check(desc && amount, "");
        // The pointer form of any_cast gives null instead of throwing when the parameter is empty
        // or holds another type, even a pointer to a Msg. The result points into param, so it is
        // valid only during this call.
        const auto* msg = std::any_cast<Backend::ControlCenter::Msg>(&param);
        if (msg == nullptr) {
            throw TivraModule::ArgumentException(
                fmt::format("PushNotiPopupHandler.OnWillEnter: the parameter is not a message ({})",
                            param.has_value() ? param.type().name() : "none"),
                "param");
        }
        if (desc) SetPlainText(desc.Get(), DecodeDescription(msg->desc));
        struct Gift {
            const char* item;
            const char* sprite;
        };
        // Links the item name in a message to its sprite. The sprite names must stay equal to the
        // constants in SmallPopupSprites, under which the icons are registered.
        static constexpr Gift kGifts[] = {
            {"coin", "icon_coins"}, {"adfree", "icon_remove-ads"}, {"coin2x", "icon_2xcoin"}};
        for (const Gift& gift : kGifts) {
            // Item names are compared exactly, case included. An item outside the table matches
            // nothing, so this loop leaves the icon and the amount text untouched.
            if (msg->item != gift.item) continue;
            if (icon) icon->SetSprite(TivraModule::SpriteCacheHelper::Get(gift.sprite));
            std::string line = msg->item == "coin"     ? fmt::format("{} Coins!", msg->amount)
                               : msg->item == "adfree" ? std::string("AD Free!")
                                                       : std::string("Coin x2!");
            // Only "coin" shows the message's amount: 500 gives "500 Coins!". The other two gifts
            // have fixed texts.
            if (amount) SetPlainText(amount.Get(), line);
        }
        // Comes last, so a parameter of the wrong type has thrown before any message is used. It
        // runs for messages without a known gift too.
        Backend::ControlCenter::UseMessage(*msg);
    });
}

void PushNotiPopupHandler::OnClickOK() {
    // Closing by OK, by the close button or by escape has the same effect, because the message was
    // already used on entry.
    ClosePopupWith(Name, std::any());
}

void PushNotiPopupHandler::OnClickClose() {
    ClosePopupWith(Name, std::any());
}

void PushNotiPopupHandler::OnEscape() {
    ClosePopupWith(Name, std::any());
}

// --- StoreUpdatePopup ----------------------------------------------------------------------

std::string StoreUpdatePopupHandler::Description(TivraPlatform::StoreType storeType) {
    // For the Apple store the middle line reads "Update from App Store" and the last "& enjoy
    // Zentra more!".
    const char* store = storeType == TivraPlatform::StoreType::AppleStore ? "App Store" : "Google Play";
    return fmt::format("New version is now available!\nUpdate from {}\n& enjoy {} more!", store, APP_NAME);
}

bool StoreUpdatePopupHandler::IsMandatory() {
    const std::optional<Store::VersionSuggestion> suggestion =
        Store::StoreUpdateChecker::GetVersionSuggestion();
    // The optional is tested first, as reading the priority of an empty one is undefined.
    return suggestion && suggestion->UpdatePriority() == Store::UpdatePriority::MustImmediately;
}

void StoreUpdatePopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    description = properties.GetReference<engine::Text>("description");
    closeButton = properties.GetReference<engine::GameObject>("closeButton");
}

void StoreUpdatePopupHandler::Awake() {
    TivraModule::Assertion::Check(static_cast<bool>(description), "StoreUpdatePopupHandler.description");
    TivraModule::Assertion::Check(static_cast<bool>(closeButton), "StoreUpdatePopupHandler.closeButton");
    ScreenKit::BindClick(gameObject(), "StoreUpdatePopupHandler", "UpdateButton",
                         [this] { OnClickUpdateNow(); });
    ScreenKit::BindClick(gameObject(), "StoreUpdatePopupHandler", "CloseButton",
                         [this] { OnCloseUpdatePopup(); });
}

void StoreUpdatePopupHandler::UpdateDescription() {
    TivraModule::GuardRun(GuardStyle::Game, "StoreUpdatePopupHandler.UpdateDescription", [&] {
        SetPlainText(description.Get(), Description(TivraPlatform::PlatformContext::storeType()));
    });
}

void StoreUpdatePopupHandler::OnWillEnter(const std::any& param) {
    TivraModule::GuardRun(GuardStyle::Game, "StoreUpdatePopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // Whatever the suggestion, the message is written first.
        UpdateDescription();
        // The answer is stored once per entry, so the close button and OnEscape follow the same
        // decision while the popup is up, even if the checker's suggestion changes meanwhile.
        mandatory_ = IsMandatory();
        // Set in both directions, so a button hidden by an earlier mandatory showing comes back
        // when the update is optional.
        if (closeButton) closeButton->SetActive(!mandatory_);
    });
}

void StoreUpdatePopupHandler::OnClickUpdateNow() {
    TivraModule::GuardRun(GuardStyle::Game, "StoreUpdatePopupHandler.OnClickUpdateNow", [&] {
        PlayButton();
        // The popup stays: a player who comes back without updating still sees it.
        Store::Coffero::OpenStore(std::nullopt, false);
    });
}

void StoreUpdatePopupHandler::OnCloseUpdatePopup() {
    // Does not look at mandatory_ itself. The rule is kept by hiding the button and by the test in
    // OnEscape, so a new caller has to make that test too.
    ClosePopupWith(Name, std::any());
}

void StoreUpdatePopupHandler::OnEscape() {
    // Hiding the close button does not stop the escape key, so a mandatory update must be held
    // here as well.
    if (mandatory_) return;
    OnCloseUpdatePopup();
}

// --- UpdatePopup ---------------------------------------------------------------------------

void UpdatePopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    versionText = properties.GetReference<engine::Text>("versionText");
}

void UpdatePopupHandler::Awake() {
    TivraModule::Assertion::Check(static_cast<bool>(versionText), "UpdatePopupHandler.versionText");
    ScreenKit::BindClick(gameObject(), "UpdatePopupHandler", "OKButton", [this] { OnClickOk(); });
    ScreenKit::BindClick(gameObject(), "UpdatePopupHandler", "CloseButton", [this] { OnClickClose(); });
}

void UpdatePopupHandler::OnWillEnter(const std::any& param) {
    TivraModule::GuardRun(GuardStyle::Game, "UpdatePopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // Without a known bundle version the label shows just "v."; with "1.2.3" it shows
        // "v.1.2.3".
        const std::optional<std::string> version = TivraPlatform::NativeInterface::GetBundleVersion();
        SetPlainText(versionText.Get(), fmt::format("v.{}", version.value_or("")));
    });
}

void UpdatePopupHandler::OnClickOk() {
    ClosePopupWith(Name, std::any());
}

void UpdatePopupHandler::OnClickClose() {
    ClosePopupWith(Name, std::any());
}

void UpdatePopupHandler::OnEscape() {
    OnClickClose();
}

}  // namespace Screens
