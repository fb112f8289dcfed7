#pragma once
// "ClearPopup": the result of a game. The parameter is {score, the mode's best before the
// game, coins paid}. It counts the score and the coins up, shows the mode's best, a message
// picture with its sound (the crown and confetti for a new best), offers to double the coins
// for a rewarded video, shares a picture of the board, and answers "RETRY" or "MAIN".
#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/config/StoreType.h"
#include "screens/popups/result/BaseClearPopup.h"

namespace Screens {

class ClearPopupHandler : public BaseClearPopup {
  public:
    static constexpr const char* Name = "ClearPopup";
    static constexpr const char* Retry = "RETRY";
    static constexpr const char* Main = "MAIN";
    static constexpr double UpdateInfoDelay = 0.5;
    static constexpr float CountSeconds = 1.3f;
    static constexpr const char* VideoZone = "rvzone";
    static constexpr const char* StoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";
    static constexpr const char* ShareTitle = "Beat me if you can. Can you...?";
    static constexpr const char* ShareTag = "#zentra!";
    // The packaged setting that holds the game's download link ("downloadLink").
    static constexpr const char* ShareSettingAsset = "ClearPopupShare";
    static constexpr const char* FreeBoosterKey = "UIUX_FREE_BOOSTER";
    static constexpr std::int32_t FreeBoosterVersion = 1449;

    std::vector<std::shared_ptr<engine::Sprite>> messageSprites;
    engine::Ref<engine::Image> messageImage;
    engine::Ref<engine::Image> shareIcon;
    engine::Ref<engine::Text> currentScoreText;
    engine::Ref<engine::Text> bestScoreText;
    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::Text> shareScoreText;
    engine::Ref<engine::GameObject> coin2X;
    engine::Ref<engine::GameObject> resume;
    engine::Ref<engine::GameObject> coloredPaper;
    engine::Ref<engine::GameObject> retry;
    engine::Ref<engine::GameObject> home;
    engine::Ref<engine::Image> shareBoardImage;
    engine::Ref<engine::GameObject> coinIcon;
    engine::Ref<engine::GameObject> coin2xIcon;
    engine::Ref<engine::GameObject> shareUI;
    // What the player sees; hidden while the board is captured for sharing.
    engine::Ref<engine::GameObject> content;
    std::int32_t currentScore = 0;
    std::int32_t bestScore = 0;
    std::int32_t coin = 0;

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnEscape() override;

    void OnClickRetry();
    void OnClickHome();
    void OnClickCoin2x();
    void OnClickShare();
    void OnClickResume();
    void MakeShareImage(const std::any& picture);

    bool IsBestScore() const { return currentScore > bestScore; }
    // No "coin2x" owned and a rewarded video possible.
    static bool IsAvailableVideoAd();
    // The install version's digits scaled to four places; none when it is not a version.
    static std::optional<std::int32_t> InstallVersionNumber();
    // "icon_share_iOS" for the App Store, "icon_share_And" for every other store.
    static const char* ShareIconName(TivraPlatform::StoreType storeType);
    // The share message: the tag, a line break and the packaged download link.
    static std::string ShareMessage();

    // The screen capture of the share picture (tests replace it; empty: the screen).
    using ScreenshotSource = std::function<std::shared_ptr<engine::Texture2D>()>;
    static void SetScreenshotSource(ScreenshotSource source);
    // The picker of the ordinary message, 0 to 3 (empty: the engine's random source).
    static std::int32_t GetRandomClearMessage();

    // The template's members by name: references, "messageSprites" a list of sprite names.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnDestroy() override;
    // The gift popup over the result hides it while it is up: never two ribbons stacked.
    void LateUpdate() override;

  private:
    void CheckInspectorMember();
    void ReSetText();
    void UpdateInfoPosition();
    void UpdateMessage();
    void UpdateInfoBest();
    void UpdateCoinIcon();
    void SetShare();
    void InvokeUpdateInfo();
    void UpdateScore();
    void UpdateInfoCoin(std::int32_t amount);
    void ShowFreeBoosterPopup(std::int32_t score);
    void SetRetryPulse(bool on);
    void OnVideoClosed(std::int32_t result);
    void CallbackShare(const std::any& result);
    void CaptureForShare();
    void ShowAgainAfterFailedShare(const char* why);
    void Count(engine::Text* label, std::int32_t target);

    engine::RoutineHandle shareRoutine_;
    std::int32_t videoShow_ = 0;
    std::int32_t videoShowAnswered_ = 0;
    bool coinDoubled_ = false;
    bool shareLockTaken_ = false;
};

}  // namespace Screens
