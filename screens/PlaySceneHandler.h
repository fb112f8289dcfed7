#pragma once
// The play page "PlayScene": hosts the game controller with its board and tray, keeps the
// score, best score, coins and item costs current from the controller's events and the
// game's message bus, sells the three items for coins, offers free coins for a rewarded
// video and captures the board for sharing.
//
// The page lives in screens_play (screens/play/); the static level-quality entry the
// controller calls at the end of a game stays in screens_facades, over a replaceable port,
// so the controller links no page.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "navigation/pages/PageHandler.h"

namespace engine {
class Canvas;
class GameObject;
class Image;
class Text;
class Texture2D;
class Transform;
}  // namespace engine

namespace TivraModule {
class RenderTextureCamera;
}

namespace Puzzle {
enum class GAME_MODE : std::int32_t;
namespace View {
class Board;
class BoardTile;
class Zentra;
}  // namespace View
}  // namespace Puzzle

namespace Screens {

enum class PAUSED_UXTEST_CLOSE_TYPE : std::int32_t;
enum class WAIT_CLOSE_TYPE : std::int32_t;

class PlaySceneHandler : public Navlor::PageHandler {
  public:
    // --- the level-quality entry the controller calls (screens_facades) ---
    using Port = std::function<void(bool isWin)>;
    static void SendLevelQualityLog(bool isWin);
    // Empty restores the silent default.
    static void SetPort(Port port);
    static void ResetForTests();

    // --- the page (screens_play) ---
    static constexpr const char* Name = "PlayScene";
    static constexpr const char* FIRST_BOMBROTATION = "first_bombrotation";
    static constexpr float MOVE_EXPECTATION = 5.0f;
    static constexpr const char* IsFirstTutorialKey = "IsFirstTutorial";
    static constexpr const char* RewardStartKey = "REWARD_START";
    // Culture-invariant, as the attendance popup and the reminders parse it back.
    static constexpr const char* RewardStartPattern = "MM/dd/yyyy HH:mm:ss";
    static constexpr float LabelCountSeconds = 0.3f;
    static constexpr float CoinCountSeconds = 1.3f;
    static constexpr float CoinBlinkSeconds = 0.5f;

    // How a label counts to a number (the count animation); the default sets the text at
    // once. Tests and the effects install theirs.
    using CountPort = std::function<void(engine::Text& label, std::int32_t target, float durationSec)>;
    static void SetCountPort(CountPort port);
    // The screenshot the capture takes; the default reads the last rendered frame.
    using ScreenshotSource = std::function<std::shared_ptr<engine::Texture2D>()>;
    static void SetScreenshotSource(ScreenshotSource source);

    // The block of a captured frame that differs from its corner pixel, as the share
    // image; null when it is less than one pixel wide or high (0 counts as unset, and the
    // size is max - min).
    static std::shared_ptr<engine::Texture2D> CropToContent(engine::Texture2D& screenshot);

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;

    // The controller's events.
    void OnUpdateScore(std::int32_t score);
    void OnUpdateBestScore(bool isAnimation);
    void OnUpdateCoin(bool isSound, bool isBlink, bool isAnimation);
    void OnUpdateWasteBasketCost(std::int32_t cost);
    void OnUpdateUndoCost(std::int32_t cost);
    void OnUpdateHammerCost(std::int32_t cost);
    void OnUpdateItemCost(const std::vector<engine::Ref<engine::Text>>& labels, std::int32_t cost);
    void ChangeUndoButtonState(bool state);
    void ChangeHammerButtonState(bool state);
    void OnAchievementCompleted();

    void InitGame();
    void UpdateGameUI(Puzzle::GAME_MODE mode);
    bool FirstDailyReward();

    // The bus keys.
    void UpdateCoin(const std::any& param);
    void RefreshBoardPosition(const std::any& param);
    void CaptureScene(const std::any& param);
    void ResetHammer(const std::any& obj);

    // Buttons.
    void OnClickStore();
    void OnClickRandomBox();
    void OnClickSize();
    void OnClickCoinCheat();
    void BlinkCoin();
    // The crown right against the "Best" caption, whatever the caption's length.
    void PlaceBestCrown();
    // The tray's scale and slot spacing for the mode.
    void LayOutTray(Puzzle::GAME_MODE mode);
    void QuestionMarkAnimation(const std::vector<engine::Ref<engine::GameObject>>& icons);
    void CheckInspectorMember();

    // Items and free coins.
    void OnClickTrash();
    void OnClickUndo();
    void OnClickHammer();
    void CheckHammerItem();
    // The tap test over the interface elements under the pointer, topmost first.
    void HammerTapTest(const std::vector<engine::GameObject*>& hits);
    void InvalidateFreeCoinActive();
    void ShowFreeCoinBtn();
    void OnClickFreeCoin();
    bool CheckInternetConnectionAndShowPopup();
    void OnCloseRewardAlertPopup(const std::any& result);
    void ShowVideoAd();

    engine::RoutineGenerator CoCaptueBoard();

    // Pause, the back key and the quit or reset they lead to.
    void OnClickPause();
    void OnEscape() override;
    void OnApplicationPause(bool paused);
    void ActPausedPopupClosed(PAUSED_UXTEST_CLOSE_TYPE type);
    void ActWaitPopupClosed(WAIT_CLOSE_TYPE type);

    // The level-quality log of this page (the static entry above reaches it through the
    // module's port while this page is current).
    static constexpr const char* TodayPlayCountKey = "TODAY_PLAY_COUNT";
    void LogLevelQuality(bool isWin);
    // Plays counted today; 0 for a missing key, another day or an unreadable count.
    static std::int32_t GetTodayPlayCount();
    // The quality value of a game: clamped to 0..100 for a finished game, -100..-1 for a
    // quit one. Single precision throughout.
    static float LevelQuality(std::int32_t moves, std::int32_t score, std::int32_t best, bool isWin,
                              float* moveQuality = nullptr, float* scoreQuality = nullptr);

    // Template references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<Puzzle::View::Zentra> zentra;
    engine::Ref<Puzzle::View::Board> board;
    engine::Ref<engine::Text> currentScoreLabel;
    engine::Ref<engine::Text> bestScoreLabel;
    engine::Ref<engine::Text> currentCoinLabel;
    std::vector<engine::Ref<engine::Text>> currentWastebasketCostLabel;
    std::vector<engine::Ref<engine::Text>> currentUndoCostLabel;
    std::vector<engine::Ref<engine::Text>> currentHammerCostLabel;
    std::vector<engine::Ref<engine::Image>> hammerBgIcon;
    std::vector<engine::Ref<engine::GameObject>> wastebasketHelpIcon;
    std::vector<engine::Ref<engine::GameObject>> undoHelpIcon;
    std::vector<engine::Ref<engine::GameObject>> hammerHelpIcon;
    std::vector<engine::Ref<engine::GameObject>> undoCurtain;
    std::vector<engine::Ref<engine::GameObject>> hammerCurtain;
    engine::Ref<engine::GameObject> freeCoin;
    engine::Ref<engine::GameObject> normalModeUI;
    engine::Ref<engine::GameObject> block3ModeUI;
    engine::Ref<TivraModule::RenderTextureCamera> renderTextureCamera;
    engine::Ref<engine::GameObject> randomBox;
    engine::Ref<engine::Transform> limitPosition;
    std::vector<engine::Ref<engine::GameObject>> uiElementsToHideForCapture;
    std::int32_t randomBoxShowCount = 0;
    bool isRecoverPoint = false;
    bool isChangingScene = false;
    bool isShownVideoAd = false;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Unsubscribe();
    void BindButtons();
    void SetHelpMarks();
    void SetHammerTint(bool hammerMode);
    bool FirstUse(bool* seen, const std::vector<engine::Ref<engine::GameObject>>& marks, const char* popup);
    void PayCoins(std::int32_t cost, const char* reason, std::int32_t logFrom, bool inventoryFirst);
    void OnVideoClosed(std::int32_t result);
    engine::RoutineGenerator UnlockOnceOpen(std::string popup, std::shared_ptr<bool> closed);

    std::vector<std::function<void()>> removers_;
    engine::RoutineHandle freeCoinRoutine_;
    engine::RoutineHandle captureRoutine_;
    // Each show of the page's video pays at most once.
    std::int32_t videoShow_ = 0;
    std::int32_t videoShowAnswered_ = 0;
    engine::EventToken pauseToken_ = 0;
    bool pauseSubscribed_ = false;
};

}  // namespace Screens
