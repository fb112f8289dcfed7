// The play page: entering and leaving, the labels and layouts, the page's buttons.
#include "screens/PlaySceneHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "ads/AdManager.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/core/TemplateProperties.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/RandomBoxManager.h"
#include "flow/reminders/ZTAlarm.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/PlatformContext.h"
#include "presentation/effects/CountAnimation.h"
#include "presentation/legacy/RenderTextureCamera.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlayCount.h"
#include "store/Wallet.h"

namespace Screens {

using Puzzle::GAME_MODE;
using Puzzle::GameData;
using Puzzle::View::Zentra;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// Holds the replaceable counting port. An empty port means PlayCount::Do uses the label's own
// CountAnimation.
PlaySceneHandler::CountPort& CountHook() {
    static PlaySceneHandler::CountPort port;
    return port;
}

// Turns the raw pointers read from the template into references, keeping order and length. The
// parallel lists depend on that, since they are matched by index.
template <typename T>
std::vector<engine::Ref<T>> Refs(const std::vector<T*>& items) {
    return {items.begin(), items.end()};
}

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

// Gives the stored data of a mode, which may be null, so callers test it before use. The empty
// pointer is static because the function returns a reference, and a temporary would be gone by the
// time the caller read it.
const GameData::BlockPtr& BlockDataOf(GAME_MODE mode) {
    static const GameData::BlockPtr none;
    switch (mode) {
        case GAME_MODE::NORMAL:
            return GameData::blockNormalMode;
        case GAME_MODE::BLOCK3:
            return GameData::block3Mode;
        case GAME_MODE::BOMB:
            return GameData::blockBombMode;
    }
    return none;
}

// Accepts only a boxed GAME_MODE: the pointer form of any_cast gives null for another type instead
// of throwing, so a plain int 0 is refused. The switch also refuses a number cast to the enum that
// names no mode. The output is written only on success.
bool IsGameMode(const std::any& param, GAME_MODE* mode) {
    const auto* boxed = std::any_cast<GAME_MODE>(&param);
    if (boxed == nullptr) return false;
    switch (*boxed) {
        case GAME_MODE::NORMAL:
        case GAME_MODE::BLOCK3:
        case GAME_MODE::BOMB:
            *mode = *boxed;
            return true;
    }
    return false;
}

}  // namespace

void PlaySceneHandler::SetCountPort(CountPort port) {
    CountHook() = std::move(port);
}

void PlayCount::Do(engine::Text& label, std::int32_t target, float durationSec) {
    // A port replaces the whole effect: neither the animation nor the text below is touched. It is
    // copied first, so it may call SetCountPort while it runs.
    PlaySceneHandler::CountPort port = CountHook();
    if (port) {
        port(label, target, durationSec);
        return;
    }
    // A label made without its counter gets one: the coin counter is a shared kit part.
    auto* count = label.gameObject()->GetComponent<CountAnimation>();
    // The component is added once and found by the lookup above on later calls, so repeated counts
    // on a label share one animation.
    if (count == nullptr) count = label.gameObject()->AddComponent<CountAnimation>();
    if (count != nullptr) count->Do(target, durationSec, false, "", "N0");
    label.SetText(Kit::NumberFormat::N0(static_cast<std::int64_t>(target)));
}

// --- template ----------------------------------------------------------------------------

void PlaySceneHandler::ReadProperties(const engine::TemplateProperties& properties) {
    PageHandler::ReadProperties(properties);
    canvas = properties.GetReference<engine::Canvas>("canvas");
    zentra = properties.GetReference<Zentra>("zentra");
    board = properties.GetReference<Puzzle::View::Board>("board");
    currentScoreLabel = properties.GetReference<engine::Text>("currentScoreLabel");
    bestScoreLabel = properties.GetReference<engine::Text>("bestScoreLabel");
    currentCoinLabel = properties.GetReference<engine::Text>("currentCoinLabel");
    currentWastebasketCostLabel = Refs(properties.GetReferences<engine::Text>("currentWastebasketCostLabel"));
    currentUndoCostLabel = Refs(properties.GetReferences<engine::Text>("currentUndoCostLabel"));
    currentHammerCostLabel = Refs(properties.GetReferences<engine::Text>("currentHammerCostLabel"));
    hammerBgIcon = Refs(properties.GetReferences<engine::Image>("hammerBgIcon"));
    // The three help mark lists belong together by index: SetHelpMarks treats entry i of each as
    // one set. Adding a mark to one list in the template means adding it to the others.
    wastebasketHelpIcon = Refs(properties.GetReferences<engine::GameObject>("wastebasketHelpIcon"));
    undoHelpIcon = Refs(properties.GetReferences<engine::GameObject>("undoHelpIcon"));
    hammerHelpIcon = Refs(properties.GetReferences<engine::GameObject>("hammerHelpIcon"));
    undoCurtain = Refs(properties.GetReferences<engine::GameObject>("undoCurtain"));
    hammerCurtain = Refs(properties.GetReferences<engine::GameObject>("hammerCurtain"));
    freeCoin = properties.GetReference<engine::GameObject>("freeCoin");
    normalModeUI = properties.GetReference<engine::GameObject>("normalModeUI");
    block3ModeUI = properties.GetReference<engine::GameObject>("block3ModeUI");
    renderTextureCamera = properties.GetReference<TivraModule::RenderTextureCamera>("renderTextureCamera");
    randomBox = properties.GetReference<engine::GameObject>("randomBox");
    limitPosition = properties.GetReference<engine::Transform>("limitPosition");
    uiElementsToHideForCapture =
        Refs(properties.GetReferences<engine::GameObject>("uiElementsToHideForCapture"));
}

void PlaySceneHandler::Start() {
    CheckInspectorMember();
    BindButtons();
}

void PlaySceneHandler::CheckInspectorMember() {
    // The canvas, limitPosition and the two mode layouts are not checked here; their uses in this
    // code test for null first. A missing zentra, in contrast, makes OnWillEnter fail.
    GuardRun(GuardStyle::Game, "PlaySceneHandler.CheckInspectorMember", [&] {
        using TivraModule::Assertion;
        Assertion::Check(static_cast<bool>(zentra), "PlaySceneHandler.zentra");
        Assertion::Check(static_cast<bool>(currentScoreLabel), "PlaySceneHandler.currentScoreLabel");
        Assertion::Check(static_cast<bool>(bestScoreLabel), "PlaySceneHandler.bestScoreLabel");
        Assertion::Check(static_cast<bool>(currentCoinLabel), "PlaySceneHandler.currentCoinLabel");
        Assertion::Check(!currentWastebasketCostLabel.empty(),
                         "PlaySceneHandler.currentWastebasketCostLabel");
        Assertion::Check(!currentUndoCostLabel.empty(), "PlaySceneHandler.currentUndoCostLabel");
        Assertion::Check(!currentHammerCostLabel.empty(), "PlaySceneHandler.currentHammerCostLabel");
        Assertion::Check(!hammerBgIcon.empty(), "PlaySceneHandler.hammerBg");
        Assertion::Check(!wastebasketHelpIcon.empty(), "PlaySceneHandler.wastebasketHelpIcon");
        Assertion::Check(!undoHelpIcon.empty(), "PlaySceneHandler.undoHelpIcon");
        Assertion::Check(!hammerHelpIcon.empty(), "PlaySceneHandler.hammerHelpIcon");
        Assertion::Check(!undoCurtain.empty(), "PlaySceneHandler.undoCurtain");
        Assertion::Check(!hammerCurtain.empty(), "PlaySceneHandler.hammerCurtain");
        Assertion::Check(static_cast<bool>(renderTextureCamera), "PlaySceneHandler.renderTextureCamera");
    });
}

void PlaySceneHandler::BindButtons() {
    engine::GameObject* root = gameObject();
    using Kit::ScreenKit;
    // The buttons come in copies (one per layout); every copy is bound.
    auto bindAll = [root](std::string_view name, std::function<void()> onClick) {
        // Matches are collected before any handler is attached, so nothing the binding does to an
        // object can disturb the walk over the tree.
        std::vector<engine::GameObject*> found;
        // The lambda calls itself, which is why it is held in a std::function. It goes through the
        // children without asking whether they are active, so the buttons of the layout hidden at
        // this moment are bound too. Names must match exactly.
        std::function<void(engine::Transform*)> walk = [&](engine::Transform* t) {
            if (t->gameObject()->GetName() == name) found.push_back(t->gameObject());
            for (int i = 0; i < t->childCount(); ++i) walk(t->GetChild(i));
        };
        walk(root->transform());
        // A name found nowhere gives an empty list, so nothing is bound and nothing is reported.
        for (engine::GameObject* go : found) ScreenKit::OnClick(go, name, onClick);
    };
    bindAll("StoreButton", [this] { OnClickStore(); });
    bindAll("CoinCounter", [this] { OnClickCoinCheat(); });
    bindAll("SizeButton", [this] { OnClickSize(); });
    bindAll("RandomBox", [this] { OnClickRandomBox(); });
    bindAll("TrashButton", [this] { OnClickTrash(); });
    bindAll("UndoButton", [this] { OnClickUndo(); });
    bindAll("HammerButton", [this] { OnClickHammer(); });
    bindAll("FreeCoinButton", [this] { OnClickFreeCoin(); });
    bindAll("PauseButton", [this] { OnClickPause(); });
}

// --- entering and leaving ------------------------------------------------------------------

void PlaySceneHandler::OnWillEnter(const std::any& param) {
    // The steps below depend on their order: handlers are attached before the controller starts,
    // so updates it raises while starting reach the labels, and the game mode is set before
    // anything reads data by mode. The result is true only if the last step is reached; an
    // exception on the way leaves it false.
    bool entered = GuardRun(GuardStyle::Game, "PlaySceneHandler.OnWillEnter", false, [&] {
        // The page itself, drawn through the main camera; the parameter is the game mode.
        PageHandler::OnWillEnter(param);
        if (canvas) {
            // Without a main camera the canvas keeps the render mode it has.
            if (engine::Camera* main = engine::Camera::main()) {
                canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
                canvas->SetWorldCamera(main);
            }
        }
        // NORMAL is only a starting value and no fallback: a parameter that is not a valid mode
        // throws below.
        GAME_MODE mode = GAME_MODE::NORMAL;
        if (!IsGameMode(param, &mode))
            throw TivraModule::ArgumentException(
                "PlaySceneHandler.OnWillEnter: the parameter is not a GAME_MODE", "param");

        // The controller's events, then the achievements' completion.
        Unsubscribe();
        // Pairs each subscription with its own removal, so Unsubscribe needs no list of events to
        // keep in step. The event is held by reference and must outlive the page, as the static
        // events used here do; the token is copied. The Unsubscribe before this keeps a second
        // entry from attaching the handlers twice.
        auto add = [this](auto& event, auto handler) {
            engine::EventToken token = event.Add(std::move(handler));
            removers_.push_back([&event, token] { event.Remove(token); });
        };
        add(Zentra::OnUpdateScore, [this](std::int32_t score) { OnUpdateScore(score); });
        add(Zentra::OnUpdateWasteBasketCost, [this](std::int32_t cost) { OnUpdateWasteBasketCost(cost); });
        add(Zentra::OnUpdateCoin, [this](bool s, bool b, bool a) { OnUpdateCoin(s, b, a); });
        add(Zentra::OnUpdateBestScore, [this](bool a) { OnUpdateBestScore(a); });
        add(Zentra::OnUpdateUndoButton, [this](bool state) { ChangeUndoButtonState(state); });
        add(Zentra::OnUpdateHammerButton, [this](bool state) { ChangeHammerButtonState(state); });
        add(Zentra::OnUpdateUndoCost, [this](std::int32_t cost) { OnUpdateUndoCost(cost); });
        add(Zentra::OnUpdateHammerCost, [this](std::int32_t cost) { OnUpdateHammerCost(cost); });
        add(Flow::AchievementHandler::OnAchiementCompleted, [this] { OnAchievementCompleted(); });
        // No interstitial starts during a turn of play (or its merge replay and explosions).
        engine::Ref<PlaySceneHandler> page(this);
        // The check is stored outside the page, so it holds a reference and not a bare this: once
        // the page or its controller is gone it answers false. Its removal travels with the event
        // handlers.
        Ads::AdManager::SetPlayBusyCheck([page] { return page && page->zentra && page->zentra->IsBusy(); });
        removers_.push_back([] { Ads::AdManager::SetPlayBusyCheck(nullptr); });

        // The bus.
        engine::Ref<engine::Object> self(this);
        // Bus subscriptions are not kept in removers_. They are tied to the page object, and
        // UnsubscribeAll drops them on leaving and on destruction.
        Flow::MessageManager::Subscribe(Flow::MessageKey::UpdateCoin, self,
                                        [this](const std::any& p) { UpdateCoin(p); });
        Flow::MessageManager::Subscribe(Flow::MessageKey::RefreshBoardPosition, self,
                                        [this](const std::any& p) { RefreshBoardPosition(p); });
        Flow::MessageManager::Subscribe(Flow::MessageKey::CaptureScene, self,
                                        [this](const std::any& p) { CaptureScene(p); });
        Flow::MessageManager::Subscribe(Flow::MessageKey::ResetHammer, self,
                                        [this](const std::any& p) { ResetHammer(p); });

        // The background music, unless it already plays.
        if (!TivraModule::KVSoundHelper::IsPlaying("bgm"))
            TivraModule::KVSoundHelper::PlayBGM("bgm", 0, true, true);

        // The first game ever queues the tutorial.
        if (engine::PlayerPrefs::GetIntChecked(IsFirstTutorialKey, 0) == 0) {
            // Marked as seen before the popup is queued, so the tutorial is offered once even if
            // the game is quit before it opens.
            engine::PlayerPrefs::SetInt(IsFirstTutorialKey, 1);
            engine::PlayerPrefs::Save();
            Navlor::PopupManager::Queue("TutorialPopup");
        }
        // The first bomb game queues the bomb tutorial, marked seen once it closes.
        if (mode == GAME_MODE::BOMB && engine::PlayerPrefs::GetIntChecked(FIRST_BOMBROTATION, 0) == 0) {
            // Here the mark is set by the close callback, so quitting with the popup still open
            // offers it again in the next bomb game.
            Navlor::PopupManager::Queue("BombTutorialPopup", {}, [](const std::any&) {
                engine::PlayerPrefs::SetInt(FIRST_BOMBROTATION, 1);
                engine::PlayerPrefs::Save();
            });
        }
        // The day's attendance reward.
        FirstDailyReward();

        // The mode, its labels, the coins and the best score.
        GameData::SetGameMode(mode);
        UpdateGameUI(mode);
        // Must follow SetGameMode, because OnUpdateBestScore picks the best score by
        // GameData::gameMode and would otherwise show that of the previous mode.
        InitGame();

        // The controller for the mode: its drop limit and board size.
        if (!zentra) throw TivraModule::NullReferenceException("PlaySceneHandler.zentra");
        // The drop limit, the board size and the tray spacing are put in place between this call
        // and the start of the game, so that the continued or new game begins with them.
        zentra->InitZentra(mode);
        if (limitPosition) zentra->SetLimitPosition(limitPosition->position());
        const std::int32_t size = mode == GAME_MODE::NORMAL ? 3 : 4;
        zentra->BOARD_SIZE = {size, size};
        LayOutTray(mode);

        // The saved game of the mode goes on, or a new one starts.
        const GameData::BlockPtr& data = BlockDataOf(mode);
        // Both a mode without data and data without a saved board lead to a new game.
        if (data && data->savedBoard)
            zentra->ContinueGame();
        else
            zentra->NewGame(false);

        // The help marks and the item buttons as the game stands.
        SetHelpMarks();
        ChangeUndoButtonState(zentra->IsAvailableUndo());
        ChangeHammerButtonState(zentra->IsAvailableHammer());
        SetHammerTint(false);

        // The page is entered: the gift box and the free-coin button.
        isChangingScene = false;
        Flow::RandomBoxManager::Init(randomBox.Get());
        InvalidateFreeCoinActive();
        return true;
    });
    // Reached only when something above threw, since the guarded block has no other result than
    // true.
    if (!entered)
        TivraModule::Debugger::Critical("play", "PlaySceneHandler", "OnWillEnter", "OnWillEnter Fail");
}

void PlaySceneHandler::SetHelpMarks() {
    // Without a record all three flags are false and the help marks are shown, as for a player who
    // has opened none of the help popups.
    auto record = GameData::Record();
    const bool sawTrash = record && record->isSawWastebasketHelpPopup;
    const bool sawUndo = record && record->isSawUndoHelpPopup;
    const bool sawHammer = record && record->isSawHammerHelpPopup;
    for (std::size_t i = 0; i < wastebasketHelpIcon.size(); ++i) {
        // Parallel lists: an index the others lack is reported, never read.
        if (i >= undoHelpIcon.size() || i >= hammerHelpIcon.size()) {
            TivraModule::TivraLogger::LogError(
                fmt::format("PlaySceneHandler: help mark {} has no undo or hammer mark; skipped", i));
            continue;
        }
        SetShown(wastebasketHelpIcon[i], !sawTrash);
        SetShown(undoHelpIcon[i], !sawUndo);
        SetShown(hammerHelpIcon[i], !sawHammer);
    }
    // The loop runs over the wastebasket marks only, so it cannot notice longer partner lists.
    // With one wastebasket mark and two undo marks it finishes without a message, and this
    // comparison is what reports the difference.
    if (undoHelpIcon.size() != wastebasketHelpIcon.size() ||
        hammerHelpIcon.size() != wastebasketHelpIcon.size())
        TivraModule::TivraLogger::LogError("PlaySceneHandler: the help mark lists differ in length");
    // The covers are parallel too; each list is walked on its own, so none is read past its end.
    if (undoCurtain.size() != hammerCurtain.size())
        TivraModule::TivraLogger::LogError("PlaySceneHandler: the cover lists differ in length");
}

void PlaySceneHandler::Unsubscribe() {
    // Clearing the list afterwards makes a second call do nothing, which matters because entering,
    // leaving and destruction all come through here.
    for (auto& remove : removers_) remove();
    removers_.clear();
}

void PlaySceneHandler::OnWillLeave() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnWillLeave", [&] {
        PageHandler::OnWillLeave();
        // The handlers go before the controller is shut down below, so events it may raise while
        // ending no longer reach the labels of a page being left.
        Unsubscribe();
        Flow::MessageManager::UnsubscribeAll(this);
        if (zentra) {
            zentra->DeleteEvent();
            zentra->EndVROSKStage();
        }
        if (Flow::RandomBoxManager::IsTimerActive()) Flow::RandomBoxManager::StopTimer();
        // The gift box is hidden after its timer has been stopped, so the timer cannot bring it
        // back on a page that is left.
        if (randomBox && randomBox->activeSelf()) randomBox->SetActive(false);
        engine::StopRoutine(freeCoinRoutine_);
    });
}

void PlaySceneHandler::OnDestroy() {
    // A page destroyed without leaving must not leave handlers pointing at it.
    Unsubscribe();
    // The token means something only after a subscription was made, hence the flag. Resetting it
    // keeps a repeated call from removing the token twice.
    if (pauseSubscribed_) engine::Application::pauseChanged().Remove(pauseToken_);
    pauseSubscribed_ = false;
    Flow::MessageManager::UnsubscribeAll(this);
    PageHandler::OnDestroy();
}

// --- labels ------------------------------------------------------------------------------

void PlaySceneHandler::OnUpdateScore(std::int32_t score) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnUpdateScore", [&] {
        if (currentScoreLabel) PlayCount::Do(*currentScoreLabel, score, LabelCountSeconds);
    });
}

void PlaySceneHandler::OnUpdateBestScore(bool isAnimation) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnUpdateBestScore", [&] {
        // A mode without stored data shows 0.
        std::int32_t best = 0;
        const GameData::BlockPtr& data = BlockDataOf(GameData::gameMode);
        if (data) best = data->bestScore;
        if (!bestScoreLabel) return;
        if (isAnimation)
            PlayCount::Do(*bestScoreLabel, best, LabelCountSeconds);
        else
            bestScoreLabel->SetText(Kit::NumberFormat::N0(static_cast<std::int64_t>(best)));
        // The crown is placed with each best score update, and so on each entry through InitGame,
        // which lets it follow a caption that changed since.
        PlaceBestCrown();
    });
}

void PlaySceneHandler::LayOutTray(GAME_MODE mode) {
    // Classic mode has one piece in the middle; the three-block modes give each slot a third
    // of the width, with the pieces small enough that a rotation ring stays inside.
    constexpr float kClassicScale = 0.8f;
    constexpr float kSlotScale = 0.62f;
    engine::Transform* tray = transform()->Find("Tray");
    if (tray == nullptr || !zentra || !zentra->blockManager) return;
    // The canvas's own width: 720 units on a phone, more on a wider screen.
    auto* canvasRect = dynamic_cast<engine::RectTransform*>(transform());
    // A transform that is no RectTransform, or one whose width is still 0, falls back to 720, so
    // the spacing below cannot collapse to nothing.
    const float width = canvasRect != nullptr && canvasRect->rect().width > 0 ? canvasRect->rect().width : 720.0f;
    const bool slots = mode != GAME_MODE::NORMAL;
    const float scale = slots ? kSlotScale : kClassicScale;
    tray->SetLocalScale({scale, scale, 1.0f});
    // The distance is in the tray's own units, which its scale shrinks again, so the scale is
    // divided out. At a width of 720 a third is 240, and 240 / 0.62 is about 387, which appears as
    // 240 on the canvas. Changing the slot scale therefore keeps the thirds.
    zentra->blockManager->slotDistance =
        slots ? width / 3.0f / kSlotScale : Puzzle::View::BlockManager::kSlotDistance;
}

void PlaySceneHandler::PlaceBestCrown() {
    // The crown sits right against the "Best" caption, whose width changes with the language.
    engine::Transform* best = transform()->Find("TopBar/Best");
    if (best == nullptr) return;
    engine::Transform* captionT = best->Find("BestCaption");
    engine::Transform* crownT = best->Find("Crown");
    auto* caption = captionT != nullptr ? captionT->gameObject()->GetComponent<engine::Text>() : nullptr;
    auto* captionRect = captionT != nullptr ? dynamic_cast<engine::RectTransform*>(captionT) : nullptr;
    auto* crown = crownT != nullptr ? dynamic_cast<engine::RectTransform*>(crownT) : nullptr;
    // A layout lacking any of the three parts leaves the crown where the template put it.
    if (caption == nullptr || captionRect == nullptr || crown == nullptr) return;
    constexpr float kGap = 8.0f;
    // The box's right edge is its centre plus half its width, and the crown is measured leftwards
    // from there. With a box 200 wide at x = 0, a caption 80 wide and a crown 40 wide, the crown's
    // centre lands at 100 - 80 - 8 - 20 = -8.
    const float right = captionRect->anchoredPosition().x + captionRect->sizeDelta().x * 0.5f;
    // A caption wanting more room than its box counts as the box's width, so the crown stays next
    // to the box and does not drift further left.
    const float width = std::min(caption->preferredWidth(), captionRect->sizeDelta().x);
    crown->SetAnchoredPosition({right - width - kGap - crown->sizeDelta().x * 0.5f, crown->anchoredPosition().y});
}

void PlaySceneHandler::OnUpdateCoin(bool isSound, bool isBlink, bool isAnimation) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnUpdateCoin", [&] {
        // Played before the label is checked, so the sound does not depend on the label being
        // there.
        if (isSound) TivraModule::KVSoundHelper::Play("coin", false, 1.0f);
        const std::int64_t coins = Store::Wallet::GetItemCount(Store::Wallet::Coin);
        // The wallet counts in 64 bits and the label in 32, so the number is held at the limits:
        // 3,000,000,000 coins show as 2,147,483,647 and not as a wrapped negative number.
        const std::int32_t shown = coins > INT32_MAX   ? INT32_MAX
                                   : coins < INT32_MIN ? INT32_MIN
                                                       : static_cast<std::int32_t>(coins);
        if (!currentCoinLabel) return;
        if (isAnimation) PlayCount::Do(*currentCoinLabel, shown, CoinCountSeconds);
        currentCoinLabel->SetText(Kit::NumberFormat::N0(static_cast<std::int64_t>(shown)));
        if (isBlink) BlinkCoin();
    });
}

void PlaySceneHandler::OnUpdateWasteBasketCost(std::int32_t cost) {
    OnUpdateItemCost(currentWastebasketCostLabel, cost);
}

void PlaySceneHandler::OnUpdateUndoCost(std::int32_t cost) {
    OnUpdateItemCost(currentUndoCostLabel, cost);
}

void PlaySceneHandler::OnUpdateHammerCost(std::int32_t cost) {
    OnUpdateItemCost(currentHammerCostLabel, cost);
}

void PlaySceneHandler::OnUpdateItemCost(const std::vector<engine::Ref<engine::Text>>& labels,
                                        std::int32_t cost) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnUpdateItemCost", [&] {
        // The same cost goes to the copy of the label in each layout, the hidden one included, so
        // switching layouts needs no refresh. Empty entries are skipped.
        for (const auto& label : labels)
            if (label) PlayCount::Do(*label, cost, LabelCountSeconds);
    });
}

void PlaySceneHandler::ChangeUndoButtonState(bool state) {
    // The state says whether undo can be used and the cover shows that it cannot, hence the
    // negation. The hammer's covers work the same way.
    for (const auto& cover : undoCurtain) SetShown(cover, !state);
}

void PlaySceneHandler::ChangeHammerButtonState(bool state) {
    for (const auto& cover : hammerCurtain) SetShown(cover, !state);
}

void PlaySceneHandler::OnAchievementCompleted() {}

namespace {

// The bottom bars and the free-coin button rise by the banner's reserved height, as the board
// does: anchors at that fraction of the screen, so calling again changes nothing.
void KeepBottomClearOfBanner(std::initializer_list<engine::GameObject*> stretched, engine::GameObject* anchored) {
    const int screenHeight = engine::Screen::height();
    // Guards the division below when the screen has no size yet.
    if (screenHeight <= 0) return;
    const float banner = Puzzle::View::Board::IsBannerActive()
                             ? static_cast<float>(Ads::AdManager::GetBannerHeightInPixel())
                             : 0.0f;
    // The anchor is a fraction of the screen height: a 120 pixel banner on a 2400 pixel screen
    // gives 0.05. Without an active banner it is 0, which puts the bars back at the bottom edge.
    const float y = banner / static_cast<float>(screenHeight);
    for (engine::GameObject* ui : stretched) {
        auto* rect = ui != nullptr ? dynamic_cast<engine::RectTransform*>(ui->transform()) : nullptr;
        if (rect == nullptr) continue;
        // Only the lower anchor moves; the upper one stays, so a stretched bar gives up height at
        // its bottom.
        rect->SetAnchors({rect->anchorMin().x, y}, rect->anchorMax());
    }
    auto* rect = anchored != nullptr ? dynamic_cast<engine::RectTransform*>(anchored->transform()) : nullptr;
    // Both vertical anchors get the same value, so the button moves up as a whole and keeps its
    // height.
    if (rect != nullptr) rect->SetAnchors({rect->anchorMin().x, y}, {rect->anchorMax().x, y});
}

}  // namespace

void PlaySceneHandler::InitGame() {
    // Both labels are set without sound, blink or counting, since the numbers are a starting state
    // here and not a change to point out.
    OnUpdateCoin(false, false, false);
    OnUpdateBestScore(false);
}

void PlaySceneHandler::UpdateGameUI(GAME_MODE mode) {
    switch (mode) {
        case GAME_MODE::NORMAL:
            SetShown(normalModeUI, true);
            SetShown(block3ModeUI, false);
            break;
        case GAME_MODE::BLOCK3:
        case GAME_MODE::BOMB:
            SetShown(normalModeUI, false);
            SetShown(block3ModeUI, true);
            break;
    }
    // Both layouts are adjusted, not just the one shown, so the hidden one is already clear of the
    // banner when the mode changes.
    KeepBottomClearOfBanner({normalModeUI.Get(), block3ModeUI.Get()}, freeCoin.Get());
}

void PlaySceneHandler::BlinkCoin() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.BlinkCoin", [&] {
        if (!currentCoinLabel) return;
        engine::Text* label = currentCoinLabel.Get();
        // A blink still running is stopped first, otherwise two tweens would pull at the same
        // colour. It may have stopped half faded, which is why alpha is set back to 1 before the
        // colour is remembered.
        engine::Tweens::Kill(static_cast<const engine::Object*>(label));
        engine::Color c = label->color();
        c.a = 1.0f;
        label->SetColor(c);
        engine::Color faded = c;
        faded.a = 0.0f;
        engine::Ref<engine::Text> ref(label);
        // Three yoyo passes go from 1 to 0, back to 1 and to 0 again, so the blink ends invisible.
        // The completion step is what makes the label readable again; an even number of passes
        // would end visible by itself.
        engine::Tweens::ColorTo(label, faded, CoinBlinkSeconds)
            .SetLoops(3, engine::LoopType::Yoyo)
            .OnComplete([ref, c] {
                if (ref) ref->SetColor(c);
            });
    });
}

void PlaySceneHandler::QuestionMarkAnimation(const std::vector<engine::Ref<engine::GameObject>>& icons) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.QuestionMarkAnimation", [&] {
        for (const auto& icon : icons) {
            if (!icon) continue;
            engine::Transform* t = icon->transform();
            // The tween is filed under the transform's instance id, so a later call, made once the
            // icon is hidden, can find and stop it.
            const int id = t->GetInstanceID();
            if (icon->activeSelf()) {
                engine::Vector3 p = t->localPosition();
                // The icon swings between its height and 1.3 times that, for example from 50 to
                // 65, without end. The offset is proportional, so an icon at height 0 would not
                // move.
                engine::Tweens::LocalMove(t, {p.x, p.y * 1.3f, p.z}, 0.5f)
                    .SetEase(engine::Ease::InOutQuad)
                    .SetLoops(-1, engine::LoopType::Yoyo)
                    .SetId(id);
            } else {
                engine::Tweens::Kill(id);
            }
        }
    });
}

// --- first attendance reward ---------------------------------------------------------------

bool PlaySceneHandler::FirstDailyReward() {
    return GuardRun(GuardStyle::Game, "PlaySceneHandler.FirstDailyReward", false, [&] {
        // "NONE" is the default for a key that was not stored yet. Once a start date is saved the
        // method returns false, so the popup is queued from here a single time; true means it was
        // queued now.
        if (engine::PlayerPrefs::GetString(RewardStartKey, "NONE") != "NONE") return false;
        engine::PlayerPrefs::SetString(RewardStartKey,
                                       TivraModule::DateTime::Now().ToString(RewardStartPattern));
        engine::PlayerPrefs::Save();
        engine::Ref<PlaySceneHandler> self(this);
        Navlor::PopupManager::Queue("DailyRewardPopup", {}, [self](const std::any&) {
            // The callback runs long after the outer guard has returned, so it needs its own. The
            // page may be gone by then: only the coin label depends on it and is skipped, while
            // the alarm and the gift box timer are still handled.
            GuardRun(GuardStyle::Game, "PlaySceneHandler.OnCloseDailyRewardPopup", [&] {
                auto* context = TivraPlatform::PlatformContext::Instance();
                // A missing platform context counts as not being the first run, so the
                // interstitial is skipped in that case too.
                if (context == nullptr || !context->isFirstRun()) Ads::AdManager::SkipInterstitial(30);
                auto record = GameData::Record();
                if (record && record->isReceiveNotification) Flow::ZTAlarm::RegisterDailyRewardAlarm();
                if (self) self->OnUpdateCoin(true, true, true);
                Flow::RandomBoxManager::ResetTime();
            });
        });
        return true;
    });
}

// --- bus keys ------------------------------------------------------------------------------

void PlaySceneHandler::UpdateCoin(const std::any& param) {
    // A message with no parameter, or with one that is not a bool, updates the coins silently. The
    // label counts in either case and does not blink.
    const bool* sound = std::any_cast<bool>(&param);
    OnUpdateCoin(sound != nullptr && *sound, false, true);
}

void PlaySceneHandler::RefreshBoardPosition(const std::any&) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.RefreshBoardPosition", [&] {
        if (zentra) zentra->RefreshBoardPosition();
    });
}

// --- buttons -------------------------------------------------------------------------------

void PlaySceneHandler::OnClickStore() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnClickStore", [&] {
        TivraModule::KVSoundHelper::Play("button_popup", false, 1.0f);
        Navlor::ScreenLock::Lock();
        // Shared by the close callback and the waiting routine, which both go on after this method
        // has returned; a plain local would no longer exist.
        auto closed = std::make_shared<bool>(false);
        Navlor::PopupManager::Queue("StorePopup", {}, [closed](const std::any&) {
            *closed = true;
            Navlor::ScreenLock::Unlock();
        });
        // Held for the store's life the busy indicator would sit over it and stop its
        // touches: released once the store is open, at once when there is none to queue.
        if (engine::TemplateRegistry::Get("StorePopup") == nullptr) {
            Navlor::ScreenLock::Unlock();
            return;
        }
        engine::StartRoutine(engine::Ref<engine::Object>(this), UnlockOnceOpen("StorePopup", closed));
    });
}

// The name is taken by value because the routine keeps running across frames, when a reference to
// the caller's string would be dangling.
engine::RoutineGenerator PlaySceneHandler::UnlockOnceOpen(std::string popup, std::shared_ptr<bool> closed) {
    // If the popup closes before it was seen open, the loop ends without unlocking, as the close
    // callback has already done so.
    while (!*closed) {
        bool open = false;
        for (auto* handler : Navlor::PopupManager::GetOpenedPopups())
            if (handler != nullptr && handler->GetName() == popup) open = true;
        // Being in the opened list is not enough: the lock is held until the popup change has
        // finished as well.
        if (open && !Navlor::PopupManager::IsChanging()) {
            Navlor::ScreenLock::Unlock();
            break;
        }
        co_yield nullptr;
    }
}

void PlaySceneHandler::OnClickRandomBox() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnClickRandomBox", [&] {
        // Hidden before the popups appear, so the same box cannot be tapped a second time.
        SetShown(randomBox, false);
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        engine::Ref<PlaySceneHandler> self(this);
        // Two popups run in a chain: what the first one answers is handed to the second as its
        // parameter, and the second answers with a bool for whether coins were gained. The timer
        // starts over when the second closes, with or without a gain.
        Navlor::PopupManager::Show("RandomBoxSelectionPopup", std::any(), [self](const std::any& selection) {
            Navlor::PopupManager::Show("RandomBoxPopup", selection, [self](const std::any& result) {
                // An answer of another type counts as no gain, so neither the sound nor the
                // counting is started.
                const bool* gained = std::any_cast<bool>(&result);
                if (gained != nullptr && *gained && self) self->OnUpdateCoin(true, false, true);
                Flow::RandomBoxManager::ResetTime();
            });
        });
    });
}

void PlaySceneHandler::OnClickSize() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnClickSize", [&] {
        engine::Ref<PlaySceneHandler> self(this);
        Navlor::PopupManager::Queue("BoardSizePopup", {}, [self](const std::any& result) {
            // The popup may close after the page has been destroyed, so both the page and its
            // controller are checked.
            if (!self || !self->zentra) return;
            std::int32_t size = 3;
            if (const auto* chosen = std::any_cast<std::int32_t>(&result)) size = *chosen;
            // Set before NewGame, so the new game is built at the chosen size: an answer of 5
            // gives a 5 by 5 board. The answer must be boxed as a 32-bit integer to be recognised.
            self->zentra->BOARD_SIZE = {size, size};
            self->InitGame();
            self->zentra->NewGame(false);
        });
    });
}

void PlaySceneHandler::OnClickCoinCheat() {}

void PlaySceneHandler::Update() {
    PageHandler::Update();
    // The press counts only in the frame in which it begins, so holding the button down does not
    // use the hammer again and again. Outside hammer mode the input is not even read here.
    if (zentra && zentra->item_mode == Puzzle::ITEM_MODE::HAMMER && engine::Input::GetMouseButtonDown(0))
        CheckHammerItem();
}

}  // namespace Screens
