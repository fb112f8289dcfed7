/*
 * Shows the score, best score and coins of a finished game, and offers a video that doubles the
 * coins, a shared picture, a retry and the way home. OnWillEnter reads three integers, sets up the
 * still parts and starts a timer; when it fires, InvokeUpdateInfo counts up the score and coins
 * and may open a gift popup. The video and share paths both take the global screen lock and hand
 * it back from a later callback or routine, so each of their endings has to release it. Retry and
 * home close the popup with a string that tells the receiver what was chosen. The crown drop of
 * the base class is also defined here, and its tween is found again through the crown's instance
 * id.
 */
#include "screens/popups/result/ClearPopupHandler.h"

#include <fmt/format.h>

#include <climits>
#include <nlohmann/json.hpp>
#include <utility>

#include "ads/AdManager.h"
#include "analytics/CofferoLogger.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/TextAsset.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "flow/facades/UIUX.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "flow/logging/FreeContinueRule.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/graphics/KVToolTexture.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/effects/AnimateScaleUpAndDown.h"
#include "presentation/effects/CountAnimation.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "screens/CommonPopupTexts.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "store/Wallet.h"

namespace Screens {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// Ties three places together: the handler registered in Awake, the timer started in OnWillEnter
// and its cancelling in OnWillLeave. All of them must use the same name.
constexpr const char* kInvokeUpdateInfo = "InvokeUpdateInfo";
// These are positions in messageSprites, so the order of that list in the template matters: 0 to 3
// are the random messages, 4 the new best and 5 the bomb mode.
constexpr std::size_t kBestScoreMessage = 4;
constexpr std::size_t kBombMessage = 5;

void Play(const char* clip) {
    TivraModule::KVSoundHelper::Play(clip, false, 1.0f);
}

void SetShown(engine::GameObject* go, bool shown) {
    if (go != nullptr) go->SetActive(shown);
}

// Components are hidden through their game object, so everything else on that object goes with
// them.
void SetShown(engine::Component* c, bool shown) {
    if (c != nullptr) c->gameObject()->SetActive(shown);
}

// One source shared by all instances, created on first use. While it is empty, the share routine
// takes a real screenshot instead.
ClearPopupHandler::ScreenshotSource& Source() {
    static ClearPopupHandler::ScreenshotSource source;
    return source;
}

// The three integers, from either list form callers pass.
std::array<std::int32_t, 3> ReadParameter(const std::any& param) {
    // Tried in turn: a fixed array, a vector of integers and a vector of boxed values. Both
    // vectors must hold exactly three entries. The boxed form is returned only once its third
    // value has been read, so {120, "x", 5} stops at the second entry and ends in the exception
    // below.
    if (const auto* fixed = std::any_cast<std::array<std::int32_t, 3>>(&param)) return *fixed;
    std::array<std::int32_t, 3> out{};
    if (const auto* list = std::any_cast<std::vector<std::int32_t>>(&param);
        list != nullptr && list->size() == 3) {
        std::copy(list->begin(), list->end(), out.begin());
        return out;
    }
    if (const auto* boxed = std::any_cast<std::vector<std::any>>(&param);
        boxed != nullptr && boxed->size() == 3) {
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* value = std::any_cast<std::int32_t>(&(*boxed)[i]);
            if (value == nullptr) break;
            out[i] = *value;
            if (i == 2) return out;
        }
    }
    throw TivraModule::ArgumentException(
        fmt::format("ClearPopupHandler.OnWillEnter: the parameter is not three integers ({})",
                    param.has_value() ? param.type().name() : "none"),
        "param");
}

// BLOCK3 and BOMB have their own data and every other mode uses the normal one. The result can
// still be null, so the caller tests it before reading.
Puzzle::GameData::BlockPtr ModeData() {
    switch (Puzzle::GameData::GameMode()) {
        case Puzzle::GAME_MODE::BLOCK3:
            return Puzzle::GameData::Block3Mode();
        case Puzzle::GAME_MODE::BOMB:
            return Puzzle::GameData::BlockBombMode();
        default:
            return Puzzle::GameData::BlockNormalMode();
    }
}

CommonPopupTexts LoadFailTexts() {
    return {"Load Fail", "Rewarded ads are \ncurrently unavailable.\nTry again 10 seconds later.", "OK"};
}

// Reads the link from the share setting on each call. A missing asset, broken JSON or a missing or
// non-text entry is logged and gives an empty string, so sharing goes on without a link.
std::string DownloadLink() {
    auto asset = engine::Resources::Load<engine::TextAsset>(ClearPopupHandler::ShareSettingAsset);
    if (!asset) {
        TivraModule::TivraLogger::LogDataFailure(
            fmt::format("ClearPopupHandler: no share setting \"{}\"; the message has no link",
                        ClearPopupHandler::ShareSettingAsset));
        return {};
    }
    // With exceptions turned off, broken JSON comes back as a discarded value. The checks below
    // run in order: the object test has to come before the key is looked up, because indexing
    // another kind of value by key would throw.
    nlohmann::json root = nlohmann::json::parse(asset->text(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("downloadLink") ||
        !root["downloadLink"].is_string()) {
        TivraModule::TivraLogger::LogDataFailure("ClearPopupHandler: the share setting '" +
                                                 asset->file().string() + "' has no \"downloadLink\" text");
        return {};
    }
    return root["downloadLink"].get<std::string>();
}

}  // namespace

// --- BaseClearPopup ------------------------------------------------------------------------

void BaseClearPopup::AnimateCrown() {
    GuardRun(GuardStyle::Game, "BaseClearPopup.AnimateCrown", [&] {
        engine::RectTransform* target = crown.Get();
        if (target == nullptr) throw TivraModule::NullReferenceException("BaseClearPopup.crown");
        // The instance id names the tween, so UpdateInfoBest can complete it and OnDestroy can
        // kill it without keeping a handle.
        const int id = target->GetInstanceID();
        // The running drop ends at rest first, so the remembered place is the real one.
        engine::Tweens::Complete(id);
        const engine::Vector2 rest = target->anchoredPosition();
        // With a rest height of 100 the crown starts at 400, hangs there for 0.3 seconds and lands
        // back on 100 after another 0.5. It is lifted before it is shown, so it does not flash at
        // its resting place.
        target->SetAnchoredPosition({rest.x, rest.y + CrownRise});
        target->gameObject()->SetActive(true);
        engine::Tweens::CreateSequence()
            .Insert(CrownDelay,
                    engine::Tweens::AnchorPos(target, rest, CrownDrop).SetEase(engine::Ease::OutBounce))
            .SetId(id)
            .Play();
    });
}

// --- ClearPopupHandler ---------------------------------------------------------------------

void ClearPopupHandler::SetScreenshotSource(ScreenshotSource source) {
    Source() = std::move(source);
}

void ClearPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    // Cleared first, so reading the properties again replaces the pictures instead of adding to
    // them. An entry that is not a string still takes a slot as null, which keeps the later
    // pictures at the positions UpdateMessage expects.
    messageSprites.clear();
    if (const auto it = properties.json().find("messageSprites");
        it != properties.json().end() && it->is_array()) {
        for (const auto& name : *it)
            messageSprites.push_back(name.is_string() ? engine::SpriteLibrary::Find(name.get<std::string>())
                                                      : nullptr);
    }
    messageImage = properties.GetReference<engine::Image>("messageImage");
    shareIcon = properties.GetReference<engine::Image>("shareIcon");
    currentScoreText = properties.GetReference<engine::Text>("currentScoreText");
    bestScoreText = properties.GetReference<engine::Text>("bestScoreText");
    coinText = properties.GetReference<engine::Text>("coinText");
    shareScoreText = properties.GetReference<engine::Text>("shareScoreText");
    coin2X = properties.GetReference<engine::GameObject>("coin2X");
    resume = properties.GetReference<engine::GameObject>("resume");
    coloredPaper = properties.GetReference<engine::GameObject>("coloredPaper");
    retry = properties.GetReference<engine::GameObject>("retry");
    home = properties.GetReference<engine::GameObject>("home");
    shareBoardImage = properties.GetReference<engine::Image>("shareBoardImage");
    coinIcon = properties.GetReference<engine::GameObject>("coinIcon");
    coin2xIcon = properties.GetReference<engine::GameObject>("coin2xIcon");
    shareUI = properties.GetReference<engine::GameObject>("shareUI");
    content = properties.GetReference<engine::GameObject>("content");
    crown = properties.GetReference<engine::RectTransform>("crown");
}

void ClearPopupHandler::Awake() {
    CheckInspectorMember();
    RegisterMessage(kInvokeUpdateInfo, [this](const std::any&) { InvokeUpdateInfo(); });
    auto bind = [this](const char* name, std::function<void()> onClick) {
        Kit::ScreenKit::OnClick(gameObject(), name, std::move(onClick));
    };
    bind("RetryButton", [this] { OnClickRetry(); });
    bind("HomeButton", [this] { OnClickHome(); });
    bind("Coin2xButton", [this] { OnClickCoin2x(); });
    bind("ShareButton", [this] { OnClickShare(); });
    bind("ResumeButton", [this] { OnClickResume(); });
}

// The crown's tween was given a bare pointer to the transform, so it is killed before that can go
// away. The messages are dropped here as well as in OnWillLeave, which covers a popup destroyed
// without leaving first.
void ClearPopupHandler::OnDestroy() {
    if (crown) engine::Tweens::Kill(crown->GetInstanceID());
    Flow::MessageManager::UnsubscribeAll(this);
}

void ClearPopupHandler::CheckInspectorMember() {
    using TivraModule::Assertion;
    Assertion::Check(static_cast<bool>(currentScoreText), "ClearPopupHandler.currentScoreText");
    Assertion::Check(static_cast<bool>(bestScoreText), "ClearPopupHandler.bestScoreText");
    Assertion::Check(static_cast<bool>(coinText), "ClearPopupHandler.coinText");
    Assertion::Check(static_cast<bool>(coin2X), "ClearPopupHandler.coin2X");
    Assertion::Check(static_cast<bool>(coloredPaper), "ClearPopupHandler.coloredPaper");
    Assertion::Check(static_cast<bool>(retry), "ClearPopupHandler.retry");
    Assertion::Check(static_cast<bool>(crown), "ClearPopupHandler.crown");
    // Covers positions 0 to 4. The size test comes first, so a short list is reported instead of
    // being read past its end. UpdateMessage deals with a missing bomb picture itself.
    for (std::size_t i = 0; i <= kBestScoreMessage; ++i) {
        Assertion::Check(i < messageSprites.size() && messageSprites[i] != nullptr,
                         fmt::format("ClearPopupHandler.messageSprites[{}]", i));
    }
    Assertion::Check(static_cast<bool>(messageImage), "ClearPopupHandler.messageSpriteRenderer");
    Assertion::Check(static_cast<bool>(shareIcon), "ClearPopupHandler.shareIcon");
    Assertion::Check(static_cast<bool>(shareBoardImage), "ClearPopupHandler.shareBoardImage");
    Assertion::Check(static_cast<bool>(home), "ClearPopupHandler.home");
}

void ClearPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.OnWillEnter", [&] {
        BaseClearPopup::OnWillEnter(param);
        engine::Ref<engine::Object> self(this);
        // Subscribed for the time the popup is on screen; OnWillLeave ends it. This is how the
        // board picture requested by CaptureForShare comes back.
        Flow::MessageManager::Subscribe(Flow::MessageKey::MakeShareImage, self,
                                        [this](const std::any& picture) { MakeShareImage(picture); });
        TivraModule::Assertion::Check(param.has_value(), "ClearPopupHandler.OnWillEnter param is null");
        // A bad parameter throws here, before any of the three values is changed, and the
        // remaining steps of the entry are skipped.
        const std::array<std::int32_t, 3> values = ReadParameter(param);
        currentScore = values[0];
        bestScore = values[1];
        coin = values[2];
        // Each showing may double its coins once, so a popup object that is used again starts
        // afresh.
        coinDoubled_ = false;
        // Undoes what a share in an earlier showing may have left behind, when the content was
        // hidden or the share layout was still up.
        SetShown(shareUI.Get(), false);
        SetShown(content.Get(), true);
        ReSetText();
        UpdateInfoPosition();
        UpdateMessage();
        UpdateInfoBest();
        UpdateCoinIcon();
        SetShare();
        // Cancelling first leaves a single timer pending, so the counts and their sounds do not
        // run twice.
        CancelInvoke(kInvokeUpdateInfo);
        Invoke(kInvokeUpdateInfo, UpdateInfoDelay);
    });
}

void ClearPopupHandler::OnWillLeave() {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.OnWillLeave", [&] {
        BaseClearPopup::OnWillLeave();
        Flow::MessageManager::UnsubscribeAll(this);
        // A kept popup object must not count into its next showing.
        CancelInvoke(kInvokeUpdateInfo);
        engine::StopRoutine(shareRoutine_);
    });
}

void ClearPopupHandler::OnEscape() {
    Play("button");
    Navlor::PopupManager::CloseByName(Name, std::any(std::string(Main)), true);
}

void ClearPopupHandler::OnClickRetry() {
    Play("button_start");
    Navlor::PopupManager::CloseByName(Name, std::any(std::string(Retry)), true);
}

void ClearPopupHandler::OnClickHome() {
    Play("button");
    Navlor::PopupManager::CloseByName(Name, std::any(std::string(Main)), true);
}

// Stops counts left from an earlier showing before resetting them. A count still running would go
// on writing the old numbers over the reset labels.
void ClearPopupHandler::ReSetText() {
    for (engine::Text* label : {currentScoreText.Get(), coinText.Get()}) {
        if (label == nullptr) continue;
        if (auto* count = label->gameObject()->GetComponent<CountAnimation>()) {
            engine::Tweens::Kill(count->SequenceId());
            count->Reset();
        }
    }
}

// A player who holds a Coin2x item is not offered the video; UpdateCoinIcon shows the doubled coin
// icon in that case instead.
bool ClearPopupHandler::IsAvailableVideoAd() {
    return Store::Wallet::GetItemCount(Store::Wallet::Coin2x) <= 0 && Ads::AdManager::IsPossibleToShowVideo();
}

void ClearPopupHandler::SetRetryPulse(bool on) {
    if (!retry) return;
    engine::Transform* bg = retry->transform()->Find("Bg");
    auto* pulse = bg != nullptr ? bg->gameObject()->GetComponent<AnimateScaleUpAndDown>() : nullptr;
    if (pulse == nullptr) return;
    pulse->SetEnabled(on);
    // The pulse may be switched off at any point of its swing, so the original scale is put back
    // by hand; otherwise the button would stay slightly too large or too small.
    if (!on) bg->SetLocalScale(pulse->orgScale);
}

// Either the video offer is shown or the retry button pulses, so one thing at a time asks for
// attention. A game that earned 0 coins gets no offer, as there is nothing to double.
void ClearPopupHandler::UpdateInfoPosition() {
    const bool offer = IsAvailableVideoAd() && coin >= 1;
    SetShown(coin2X.Get(), offer);
    SetRetryPulse(!offer);
    SetShown(resume.Get(), false);
}

std::int32_t ClearPopupHandler::GetRandomClearMessage() {
    return engine::Random::Range(0, 4);
}

// A new best wins over the mode, so a best score in bomb mode gets the best score sound and
// picture. The sound plays before the picture is looked up and is heard even if the picture is
// missing.
void ClearPopupHandler::UpdateMessage() {
    std::size_t picture = 0;
    if (IsBestScore()) {
        Play("clear_high");
        picture = kBestScoreMessage;
    } else if (Puzzle::GameData::GameMode() == Puzzle::GAME_MODE::BOMB) {
        Play("end_bomb");
        picture = kBombMessage;
    } else {
        Play("clear");
        // The clamp keeps the random pick on the four general messages: a 4 would become 3 and not
        // show the best score picture.
        picture = static_cast<std::size_t>(std::clamp(GetRandomClearMessage(), 0, 3));
    }
    if (!messageImage) return;
    if (picture >= messageSprites.size() || messageSprites[picture] == nullptr) {
        TivraModule::Debugger::Warning(fmt::format("ClearPopupHandler: no message picture {}", picture));
        return;
    }
    messageImage->SetSprite(messageSprites[picture]);
}

void ClearPopupHandler::UpdateInfoBest() {
    if (IsBestScore()) {
        SetShown(coloredPaper.Get(), true);
        AnimateCrown();
    } else {
        SetShown(coloredPaper.Get(), false);
        if (crown) {
            // A drop still running is ended at rest before the crown is hidden, so it does not
            // keep moving unseen and its place is right for the next showing.
            engine::Tweens::Complete(crown->GetInstanceID());
            crown->gameObject()->SetActive(false);
        }
    }
    // The label takes the best score from the saved data of the mode, not from the parameter
    // passed to the popup.
    auto data = ModeData();
    if (data && bestScoreText)
        Kit::ScreenKit::SetCodeText(bestScoreText.Get(), Kit::NumberFormat::N0(static_cast<std::int64_t>(data->bestScore)));
}

void ClearPopupHandler::UpdateCoinIcon() {
    const bool doubled = Store::Wallet::GetItemCount(Store::Wallet::Coin2x) >= 1;
    SetShown(coin2xIcon.Get(), doubled);
    SetShown(coinIcon.Get(), !doubled);
}

const char* ClearPopupHandler::ShareIconName(TivraPlatform::StoreType storeType) {
    return storeType == TivraPlatform::StoreType::AppleStore ? "icon_share_iOS" : "icon_share_And";
}

void ClearPopupHandler::SetShare() {
    if (!shareIcon) return;
    shareIcon->SetSprite(
        TivraModule::SpriteCacheHelper::Get(ShareIconName(TivraPlatform::PlatformContext::storeType())));
}

void ClearPopupHandler::InvokeUpdateInfo() {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.InvokeUpdateInfo", [&] {
        UpdateScore();
        UpdateInfoCoin(0);
    });
}

// Labels with a CountAnimation run up to the target; a label without one gets the final number at
// once, so the right value shows either way.
void ClearPopupHandler::Count(engine::Text* label, std::int32_t target) {
    if (label == nullptr) return;
    if (auto* count = label->gameObject()->GetComponent<CountAnimation>()) {
        // The count ends on the target and writes it.
        count->Do(target, CountSeconds, false, "", "N0");
        return;
    }
    Kit::ScreenKit::SetCodeText(label, Kit::NumberFormat::N0(static_cast<std::int64_t>(target)));
}

void ClearPopupHandler::UpdateScore() {
    Play("score");
    Count(currentScoreText.Get(), currentScore);
    ShowFreeBoosterPopup(currentScore);
}

void ClearPopupHandler::UpdateInfoCoin(std::int32_t amount) {
    Play("coin");
    // An amount of 0 stands for the coins earned in this game. InvokeUpdateInfo passes 0, while
    // OnVideoClosed passes the doubled amount.
    Count(coinText.Get(), amount == 0 ? coin : amount);
}

std::optional<std::int32_t> ClearPopupHandler::InstallVersionNumber() {
    const std::optional<std::int32_t> digits =
        Flow::FreeContinueRule::VersionDigits(TivraPlatform::Profile::InstallVersion());
    if (!digits) return std::nullopt;
    return Flow::UIUX::Make4Digits(*digits);
}

void ClearPopupHandler::LateUpdate() {
    BaseClearPopup::LateUpdate();
    // Asked each frame, so the result comes back whichever way the gift left (or if it never
    // opened).
    bool giftOver = false;
    for (Navlor::IPopupHandler* popup : Navlor::PopupManager::GetOpenedPopups())
        if (popup != nullptr && popup->GetName().starts_with("FreeItemPopup")) giftOver = true;
    // The canvas is hidden while a popup whose name begins with "FreeItemPopup" is open. It is
    // touched only when its state is wrong: enabled with the gift open, or disabled with it
    // closed. In the other two cases nothing is set, so most frames cost just the search.
    auto* canvas = GetComponent<engine::Canvas>();
    if (canvas != nullptr && canvas->enabled() == giftOver) canvas->SetEnabled(!giftOver);
}

void ClearPopupHandler::ShowFreeBoosterPopup(std::int32_t score) {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.ShowFreeBoosterPopup", [&] {
        const std::optional<std::int32_t> version = InstallVersionNumber();
        if (!version) {
            TivraModule::Debugger::Warning("ClearPopupHandler: the install version is not a number: " +
                                           TivraPlatform::Profile::InstallVersion());
            return;
        }
        // The gift is for low scores from 1 to 499: 499 still gets it, 0 and 500 do not. The
        // install version must also have reached FreeBoosterVersion.
        if (*version < FreeBoosterVersion || score < 1 || score > 499) return;
        if (engine::PlayerPrefs::GetInt(FreeBoosterKey, 0) != 0) return;
        Navlor::PopupManager::Show("FreeItemPopup");
        // Marked as given after the popup was asked for, so an exception from Show leaves the gift
        // available for a later game.
        engine::PlayerPrefs::SetInt(FreeBoosterKey, 1);
    });
}

void ClearPopupHandler::OnClickCoin2x() {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.OnClickCoin2x", [&] {
        Play("button");
        // The button can be pressed again before the screen changes, so the conditions are tested
        // anew here. A lock already held means something else is running, and coins already
        // doubled must not be doubled again.
        if (!IsAvailableVideoAd() || Navlor::ScreenLock::IsLock() || coinDoubled_) return;
        TivraPlatform::Platform::SetRecoverPoint(std::string("videoad"));
        Navlor::ScreenLock::Lock();
        // Numbers the shows so that answers can be told apart. Once show 2 has been answered, a
        // late answer to show 1 is ignored too, because 2 >= 1.
        const std::int32_t show = ++videoShow_;
        engine::Ref<ClearPopupHandler> self(this);
        Ads::AdManager::ShowVideo(VideoZone, [self, show](Ads::Video::Result result) {
            if (!self) {
                // The popup went away while the video ran: the lock still goes.
                Navlor::ScreenLock::Unlock();
                return;
            }
            // Each show pays at most once: a repeated answer is ignored.
            if (self->videoShowAnswered_ >= show) {
                TivraModule::TivraLogger::LogWarning(fmt::format(
                    "ClearPopupHandler: a repeated video close ({}) ignored", Ads::ToString(result)));
                return;
            }
            self->videoShowAnswered_ = show;
            self->OnVideoClosed(static_cast<std::int32_t>(result));
        });
    });
}

void ClearPopupHandler::OnVideoClosed(std::int32_t value) {
    // Released before the guard and whatever the result, so a cancelled or failed video does not
    // leave the screen locked.
    Navlor::ScreenLock::Unlock();
    GuardRun(GuardStyle::Game, "ClearPopupHandler.OnVideoClosed", [&] {
        const auto result = static_cast<Ads::Video::Result>(value);
        if (result == Ads::Video::Result::COMPLETE_SHOW) {
            if (coinDoubled_) return;
            coinDoubled_ = true;
            // Adds the earned amount once more, while the label counts to the double: with 120
            // coins the wallet gains 120 here and the text runs to 240.
            Store::Wallet::Gain(Store::Wallet::Coin, coin, "rewardcoin2x");
            Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::EARN_AD, "clear",
                                                    Store::Wallet::Coin, coin);
            SetShown(coin2X.Get(), false);
            SetShown(resume.Get(), false);
            // Doubled in 64 bits and then capped, because 1,500,000,000 coins would make
            // 3,000,000,000, which does not fit in 32 bits; the label then shows 2,147,483,647.
            const std::int64_t doubled = std::int64_t{coin} * 2;
            UpdateInfoCoin(static_cast<std::int32_t>(std::min<std::int64_t>(doubled, INT_MAX)));
            SetRetryPulse(true);
        } else if (result == Ads::Video::Result::LOAD_TIMEOUT) {
            Navlor::PopupManager::Show("CommonPopup", std::any(LoadFailTexts()), Navlor::CloseCallback());
        }
    });
}

void ClearPopupHandler::OnClickResume() {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.OnClickResume", [&] {
        if (IsAvailableVideoAd()) Navlor::PopupManager::Show("ResumePopup");
    });
}

void ClearPopupHandler::OnClickShare() {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.OnClickShare", [&] {
        Play("button");
        // State 1 first shows a notice and asks for the permission when that closes. States 0 and
        // 2 go straight to the capture, and any other value does nothing.
        const std::int32_t state = TivraPlatform::NativeInterface::HasPermission(StoragePermission);
        if (state == 1) {
            engine::Ref<ClearPopupHandler> self(this);
            Navlor::PopupManager::Show("SharedNoticePopup", std::any(), [self](const std::any& result) {
                if (self) self->CallbackShare(result);
            });
        } else if (state == 0 || state == 2) {
            CaptureForShare();
        }
    });
}

// The notice's own result is ignored; what counts is the platform's answer, and only 2 leads on to
// the capture. The answer may arrive after the popup has gone, so the reference is tested first.
void ClearPopupHandler::CallbackShare(const std::any&) {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.CallbackShare", [&] {
        engine::Ref<ClearPopupHandler> self(this);
        TivraPlatform::NativeInterface::GrantPermission(StoragePermission, [self](std::int32_t answer) {
            if (self && answer == 2) self->CaptureForShare();
        });
    });
}

// Hides the popup's content so that the board behind it can be pictured, and then asks for the
// scene. The work goes on in MakeShareImage when the picture arrives, and the lock taken here is
// released there or in the routine it starts.
void ClearPopupHandler::CaptureForShare() {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.CaptureForShare", [&] {
        if (!Navlor::ScreenLock::IsLock()) Navlor::ScreenLock::Lock();
        SetShown(content.Get(), false);
        Flow::MessageManager::Send(Flow::MessageKey::CaptureScene);
    });
}

// The common way out of a failed share: the content is back, the share layout is gone and the
// screen lock is released, so the player can go on using the popup.
void ClearPopupHandler::ShowAgainAfterFailedShare(const char* why) {
    SetShown(content.Get(), true);
    SetShown(shareUI.Get(), false);
    TivraModule::TivraLogger::LogError(std::string("ClearPopupHandler: building the share picture failed: ") +
                                       why);
    Navlor::ScreenLock::Unlock();
}

void ClearPopupHandler::MakeShareImage(const std::any& picture) {
    GuardRun(GuardStyle::Game, "ClearPopupHandler.MakeShareImage", [&] {
        // Done first, so the content hidden by CaptureForShare returns on every path, including
        // the failed ones below.
        SetShown(content.Get(), true);
        Kit::ScreenKit::SetCodeText(shareScoreText.Get(), Kit::NumberFormat::N0(static_cast<std::int64_t>(currentScore)));
        const auto* board = std::any_cast<std::shared_ptr<engine::Texture2D>>(&picture);
        if (board == nullptr || *board == nullptr) {
            ShowAgainAfterFailedShare("no board picture");
            return;
        }
        // A second picture replaces a build that is still running, so two routines do not fight
        // over the same layout.
        engine::StopRoutine(shareRoutine_);
        // The lambda captures nothing and takes what it needs as parameters. A coroutine keeps its
        // parameters in its own frame, whereas captures would stay in the lambda object, which is
        // gone by the time the routine resumes.
        auto routine = [](ClearPopupHandler* self,
                          std::shared_ptr<engine::Texture2D> image) -> engine::RoutineGenerator {
            // The false handed to the guard is the result when the body throws, so a missing share
            // image ends in the failure branch below. The routine needs several guards because a
            // co_yield cannot stand inside a nested plain lambda.
            bool ready = GuardRun(GuardStyle::Game, "ClearPopupHandler.CoMergeShareImage", false, [&] {
                if (!self->shareBoardImage)
                    throw TivraModule::NullReferenceException("ClearPopupHandler.shareBoardImage");
                self->shareBoardImage->SetSprite(engine::Sprite::Create(image));
                self->shareBoardImage->SetPreserveAspect(true);
                SetShown(self->shareBoardImage.Get(), true);
                SetShown(self->shareUI.Get(), true);
                return true;
            });
            if (!ready) {
                self->ShowAgainAfterFailedShare("the share layout is missing");
                co_return;
            }
            // The share layout was only just switched on; waiting for the end of the frame gives
            // it the chance to be drawn before the screen is captured.
            co_yield engine::WaitForEndOfFrame{};
            SetShown(self->shareUI.Get(), false);
            std::shared_ptr<engine::Texture2D> shot;
            GuardRun(GuardStyle::Game, "ClearPopupHandler.CoMergeShareImage", [&] {
                shot = Source() ? Source()() : engine::ScreenCapture::CaptureScreenshotAsTexture();
                if (shot) TivraModule::Core::KVTool::ConvertToNonTransparent(shot.get());
            });
            if (!shot) {
                self->ShowAgainAfterFailedShare("the screen capture is empty");
                co_return;
            }
            // Released before the native share sheet is called, so an error in that call cannot
            // leave the screen locked.
            Navlor::ScreenLock::Unlock();
            GuardRun(GuardStyle::Game, "ClearPopupHandler.CoMergeShareImage", [&] {
                TivraPlatform::NativeInterface::ShowShare(ShareTitle, ShareMessage(), shot.get(),
                                                          [](bool) {});
            });
        };
        shareRoutine_ = engine::StartRoutine(engine::Ref<engine::Object>(this), routine(this, *board));
    });
}

std::string ClearPopupHandler::ShareMessage() {
    // Without a link the message is the tag followed by an empty line.
    return std::string(ShareTag) + "\n" + DownloadLink();
}

}  // namespace Screens
