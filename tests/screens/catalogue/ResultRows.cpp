// Catalogue rows of the end of a game: "ClearPopup" over a classic board (a record with the
// crown mid-drop and landed, an ordinary result with each of the four messages, the bomb
// mode's ending, the coin offer, a "coin2x" owner, after the doubling, the free item popup
// over it), the share picture it builds, "RatePopup" and "SendFeedbackPopup"; and the strip
// of the popup entering and counting.
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Image.h"
#include "flow/facades/RandomBoxManager.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "platform/configuration/Configuration.h"
#include "platform/core/PlatformContext.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "platform/profile/Profile.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/cache/CacheLists.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/rules/BoardModel.h"
#include "screens/PlaySceneHandler.h"
#include "screens/kit/KitSprites.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlayModule.h"
#include "screens/popups/result/ClearPopupHandler.h"
#include "screens/popups/result/ResultPopupsModule.h"
#include "screens/popups/result/ResultSprites.h"
#include "screens/popups/small/SmallPopupSprites.h"
#include "screens/popups/small/SmallPopupsModule.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/catalogue/PlayPageWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using Puzzle::GAME_MODE;
using Screens::ClearPopupHandler;
using Screens::PlaySceneHandler;
using testing_support::ScreenFixture;

// The game's world as a returning player has it, the popups' art in the sprite cache.
void Prepare() {
    Screens::SmallPopupsModule::Install();
    Screens::ResultPopupsModule::Install();
    PreparePlayPageWorld(1250, 44);
    TivraModule::CacheListTypes::EnsureRegistered();
    TivraModule::SpriteCacheHelper::ResetForTests();
    auto list = std::make_shared<TivraModule::SpriteCacheScriptable>();
    list->name = TivraModule::ResourcesCacheHelper::SpriteListName;
    // The names of three sprite sets are joined into one list. A name the sprite library cannot
    // find is skipped, so the cache list never holds a null sprite.
    std::vector<std::string> names = Screens::Kit::KitSprites::Names();
    for (const auto& n : Screens::SmallPopupSprites::Names()) names.push_back(n);
    for (const auto& n : Screens::ResultSprites::Names()) names.push_back(n);
    for (const auto& n : names)
        if (auto sprite = engine::SpriteLibrary::Find(n)) list->sprites.push_back(sprite);
    TivraModule::SpriteCacheHelper::InitializeManually({list});
    // The free item test below sets this key to 0 and changes the install version once Prepare has
    // run, and then expects "FreeItemPopup" over the result. The other cases keep the values set
    // here.
    engine::PlayerPrefs::SetInt(ClearPopupHandler::FreeBoosterKey, 1);
    TivraPlatform::Profile::SetInstallVersion("1.4.0");
    ClearPopupHandler::SetScreenshotSource({});
    // The platform's context, which keeps the recover points of the video and the share.
    static std::shared_ptr<TivraPlatform::PlatformContext> context;
    // The old context is let go before the new one is built; a plain assignment would construct
    // the second while the first was still held. The pointer is static so that the context
    // outlives this function, up to the next Prepare.
    context.reset();
    context = std::make_shared<TivraPlatform::PlatformContext>();
    context->Initialize();
}

// Null when there is no current page or it is of another type, so callers have to test the result
// before using it.
Screens::PlaySceneHandler* Page() {
    return dynamic_cast<PlaySceneHandler*>(Navlor::PageManager::CurrentPage());
}

// Every other playable cell numbered, as a game near its end looks.
void Fill() {
    auto* zentra = Page() != nullptr ? Page()->zentra.Get() : nullptr;
    if (zentra == nullptr || !zentra->board) return;
    Puzzle::BoardModel& model = zentra->board->Model();
    const Puzzle::Tile::TYPE pattern[] = {Puzzle::Tile::TYPE::NO1, Puzzle::Tile::TYPE::NO3,
                                          Puzzle::Tile::TYPE::NO2, Puzzle::Tile::TYPE::NO5};
    int placed = 0;
    for (int cell = 0; cell < model.CellCount(); ++cell) {
        // Cells whose index divides by 3 are left alone, and the pattern moves on only when a cell
        // is written. With no hidden cells, cell 1 gets NO1, 2 gets NO3, 4 gets NO2, 5 gets NO5,
        // and 7 starts again with NO1.
        if (model.IsHiddenTile(cell) || cell % 3 == 0) continue;
        model.SetTile(cell, pattern[placed++ % 4]);
    }
    // The loop writes to the model alone, so the board is brought in line with it once, after the
    // last cell.
    zentra->board->SyncFromModel();
}

// A page in the game's look under the popups (the board's page goes under the share only:
// its texts, dimmed by the popup's curtain, are not the popup's to check).
void ShowBackdrop(ScreenFixture& f, GAME_MODE mode) {
    Prepare();
    // There is no play page here to receive the mode as its argument, so it goes straight into the
    // game data. It has to come after Prepare, which resets that data.
    Puzzle::GameData::SetGameMode(mode);
    testing_support::RegisterTestPage("ResultBackdrop", R"json([
        {"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                              "sizeDelta": [0, 0]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Backdrop", "color": "Text",
                                                         "raycastTarget": false}}]},
        {"name": "Logo", "transform": {"type": "RectTransform", "anchoredPosition": [0, 260], "sizeDelta": [420, 420]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Logo", "color": "Text",
                                                         "raycastTarget": false, "preserveAspect": true}}]}])json");
    f.ShowPage("ResultBackdrop");
}

void Enter(ScreenFixture& f, GAME_MODE mode) {
    Prepare();
    // The flags go in between Prepare, which replaces the record, and ShowPage, so the page opens
    // with the help already seen. Without a record they are skipped.
    if (auto record = Puzzle::GameData::Record()) {
        record->isSawWastebasketHelpPopup = true;
        record->isSawUndoHelpPopup = true;
        record->isSawHammerHelpPopup = true;
    }
    f.ShowPage(PlaySceneHandler::Name, std::any(mode));
    // Numbers the board before time is pumped, so the wait below also covers whatever the new
    // tiles set going. It silently does nothing if the page or its board is absent.
    Fill();
    f.pump().Seconds(1.5, 0.1);
}

// Looks the popup up afresh on each call and passes over handlers that are inactive in the
// hierarchy. Returns null when none is shown, which rows check before they click.
ClearPopupHandler* Clear() {
    for (auto* handler : engine::FindObjectsOfType<ClearPopupHandler>())
        if (handler->gameObject()->activeInHierarchy()) return handler;
    return nullptr;
}

// One result to show. The score, best and coins reach the popup as its argument, in that order,
// while the other fields shape the world around it: the scripted random number, the ad manager and
// the wallet. Rows fill it by position, so reordering the fields would silently change them.
struct Result {
    GAME_MODE mode = GAME_MODE::NORMAL;
    std::int32_t score = 0, best = 0, coins = 0;
    int message = 0;      // the ordinary message drawn
    bool video = false;   // a rewarded video possible
    bool coin2x = false;  // the permanent doubler owned
};

// The popup over the board, entered; then `seconds` more.
void OpenResult(ScreenFixture& f, const Result& r, double seconds, bool overTheBoard = false) {
    // Both branches run Prepare, which resets the save record, ads and wallet. Everything below
    // that sets them up therefore has to stay after this choice.
    if (overTheBoard)
        Enter(f, r.mode);
    else
        ShowBackdrop(f, r.mode);
    auto* data = Puzzle::GameData::saveData.get();
    // The saved best already includes this game, while the popup is still told the earlier best. A
    // score of 1684 over 1320 saves 1684 and passes 1320; a score of 412 leaves 1320 in both.
    if (data != nullptr) data->bestScore = std::max(r.score, r.best);
    // With another kind of ad manager the cast gives null and the video settings are skipped. The
    // result is set to a completed showing even when no video is ready, so only videoReady differs
    // between rows.
    if (auto* ads = dynamic_cast<Ads::ScriptedAdManager*>(Ads::AdManager::Instance())) {
        ads->videoReady = r.video;
        ads->videoResult = Ads::Video::Result::COMPLETE_SHOW;
    }
    if (r.coin2x) Store::Wallet::Gain(Store::Wallet::Coin2x, 1, "catalogue");
    // Scripted just before Show so that the popup's choice of message takes this number. A random
    // integer drawn in between could use it up.
    engine::Random::ScriptInts({r.message});
    Navlor::PopupManager::Show(ClearPopupHandler::Name,
                               std::any(std::array<std::int32_t, 3>{r.score, r.best, r.coins}),
                               Navlor::CloseCallback());
    // Waits until the popup is active and the popup manager has stopped changing, with 120 as the
    // limit, so that `seconds` counts from there. The outcome is not checked: if the popup never
    // appears, the row carries on without it.
    f.pump().Until([] { return Clear() != nullptr && !Navlor::PopupManager::IsChanging(); }, 120);
    if (seconds > 0) f.pump().Seconds(seconds, 0.05);
}

// A device whose share sheet keeps the picture.
class KeepingDevice : public TivraPlatform::NativeInterfaceBase {
  public:
    // Stays null until a share arrives with a texture, which is how the row can tell that no
    // picture came.
    std::shared_ptr<engine::Texture2D> image;
    std::int32_t HasPermission(const std::string&) override { return 2; }
    std::int32_t ShowShare(const std::string&, const std::string&, const engine::Texture2D* texture,
                           ShareCallback callback) override {
        // The pixels are copied because the raw pointer gives no ownership, and the row uses the
        // picture several frames after this call has returned.
        if (texture != nullptr) {
            image = std::make_shared<engine::Texture2D>(texture->width(), texture->height());
            image->SetPixels(texture->GetPixels());
            image->Apply();
        }
        // Answered inside the call, before ShowShare returns, so no reply is left pending when the
        // row takes the device away.
        if (callback) callback(false);
        return 0;
    }
};

// The constant exists for its initialiser, which adds the rows as static objects are set up. The
// order between source files is not fixed, so nothing here may rely on another file's rows being
// present.
const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    // By position: score 1684 against an earlier best of 1320, 251 coins, message 0, a video ready
    // and no doubler. The two rows below differ only in the time they wait, 0.45 seconds to catch
    // the crown falling and 2.5 to find it landed.
    const Result record{GAME_MODE::NORMAL, 1684, 1320, 251, 0, true, false};
    rows.push_back(
        {"ClearPopup", "recordCrownMidDrop", [record](ScreenFixture& f) { OpenResult(f, record, 0.45); }});
    rows.push_back(
        {"ClearPopup", "recordLanded", [record](ScreenFixture& f) { OpenResult(f, record, 2.5); }});
    // The number is captured by value because the row runs long after the loop has ended. The
    // score of 412 stays below the best of 1320, so all four are ordinary results.
    for (int message = 0; message < 4; ++message) {
        rows.push_back({"ClearPopup", "message" + std::to_string(message), [message](ScreenFixture& f) {
                            OpenResult(f, {GAME_MODE::NORMAL, 412, 1320, 94, message, false, false}, 2.5);
                        }});
    }
    rows.push_back({"ClearPopup", "bombEnding", [](ScreenFixture& f) {
                        OpenResult(f, {GAME_MODE::BOMB, 286, 905, 72, 0, false, false}, 2.5);
                    }});
    rows.push_back({"ClearPopup", "offer", [](ScreenFixture& f) {
                        OpenResult(f, {GAME_MODE::NORMAL, 530, 1320, 112, 2, true, false}, 2.5);
                    }});
    // The coins are passed already doubled, 224 being twice the 112 of the offer above. OpenResult
    // only puts the doubler in the wallet and multiplies nothing.
    rows.push_back({"ClearPopup", "coin2xOwner", [](ScreenFixture& f) {
                        OpenResult(f, {GAME_MODE::NORMAL, 530, 1320, 224, 3, true, true}, 2.5);
                    }});
    // The click relies on OpenResult having made a video ready that reports a completed showing.
    // The second wait gives the doubled amount time to count up.
    rows.push_back({"ClearPopup", "afterDoubling", [](ScreenFixture& f) {
                        OpenResult(f, {GAME_MODE::NORMAL, 530, 1320, 112, 2, true, false}, 2.0);
                        if (Clear() != nullptr) Clear()->OnClickCoin2x();
                        f.pump().Seconds(2.0, 0.1);
                    }});
    rows.push_back(
        {"ClearPopup", "shareImage", [](ScreenFixture& f) {
             // Drawn only from the share on: the capture reads those frames.
             engine::RenderSystem::SetFrameLoopDrawing(false);
             OpenResult(f, {GAME_MODE::NORMAL, 1684, 1320, 251, 0, false, false}, 2.5, true);
             engine::RenderSystem::SetFrameLoopDrawing(true);
             // The row holds its own reference to the device, so the picture can still be read
             // after the native interface has dropped it.
             auto device = std::make_shared<KeepingDevice>();
             TivraPlatform::NativeInterface::SetImplementation(device);
             if (Clear() != nullptr) Clear()->OnClickShare();
             // The share needs drawn frames before it has a picture to hand over, so the device
             // stays in place for six frames after the click.
             f.pump().Frames(6);
             TivraPlatform::NativeInterface::SetImplementation(nullptr);
             // The lock is released and the popup closed by hand before the sheet is shown, so
             // that neither carries over onto the page with the picture.
             Navlor::ScreenLock::Unlock();
             Navlor::PopupManager::CloseByName(ClearPopupHandler::Name, std::any(), true);
             f.Settle();
             // The picture the share sheet got, on a plain page.
             testing_support::RegisterTestPage(
                 "ShareSheet",
                 R"([{"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0],
                                  "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                 "components": [{"type": "Image", "properties": {"color": [0.16, 0.18, 0.24, 1],
                                                 "raycastTarget": false}}]},
                                {"name": "Shot", "transform": {"type": "RectTransform", "sizeDelta": [960, 1700]},
                                 "components": [{"type": "Image", "properties": {"raycastTarget": false,
                                                 "preserveAspect": true}}]}])");
             f.ShowPage("ShareSheet");
             // If no picture arrived, the sheet stays as it is with an empty "Shot", and the row's
             // image shows the loss.
             if (!device->image) return;
             auto sprite = engine::Sprite::Create(device->image);
             if (auto* page = dynamic_cast<engine::Component*>(Navlor::PageManager::CurrentPage()))
                 if (engine::Transform* shot = page->transform()->Find("Shot"))
                     if (auto* img = shot->gameObject()->GetComponent<engine::Image>())
                         img->SetSprite(sprite);
         }});
    // Has to follow its push directly, since back() means the share row only until another row is
    // added.
    rows.back().drawsEveryFrame = true;  // the share picture reads a drawn frame
    rows.push_back({"RatePopup", "default", [](ScreenFixture& f) {
                        ShowBackdrop(f, GAME_MODE::NORMAL);
                        f.OpenPopup("RatePopup");
                    }});
    rows.push_back({"SendFeedbackPopup", "default", [](ScreenFixture& f) {
                        ShowBackdrop(f, GAME_MODE::NORMAL);
                        f.OpenPopup("SendFeedbackPopup");
                    }});
    return true;
}();

// "ClearPopup" entering and counting over the board, a frame every quarter second from the
// opening to the counts' end, in one PNG compared with its reference as a row is.
TEST(ScreenCatalogueTestStrip, ClearPopupEnteringAndCounting) {
    ScreenFixture f;
    OpenResult(f, {GAME_MODE::NORMAL, 1684, 1320, 251, 1, true, false}, 0, true);
    // One frame at the start and eight more at quarter-second steps cover 0 to 2.0 seconds, nine
    // frames in all. The 9 given to SaveStrip below matches that count, so change them together.
    std::vector<std::shared_ptr<engine::Texture2D>> frames{f.screen().Capture()};
    for (int i = 0; i < 8; ++i) {
        f.pump().Seconds(0.25, 0.05);
        frames.push_back(f.screen().Capture());
    }
    for (const auto& frame : frames) ASSERT_NE(frame, nullptr);
    const std::filesystem::path out = std::filesystem::path(OutputDirectory()) / "catalogue";
    ASSERT_TRUE(SaveStrip(frames, (out / "ClearPopup_enteringCounting.png").string(), 480, 9));
    // Read back from disk so that the comparison sees the strip as it was saved, at its reduced
    // size, and not the full frames in memory.
    auto strip = LoadPng((out / "ClearPopup_enteringCounting.png").string());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(CompareWithReference(*strip, "ClearPopup_enteringCounting"), "");
}

// "FreeItemPopup" over the result of an early game: the result's own texts lie under the
// free item popup's curtain, so only the first two layout checks apply.
TEST(ScreenCatalogueTestStrip, ClearPopupWithTheFreeItemPopupOverIt) {
    ScreenFixture f;
    ShowBackdrop(f, GAME_MODE::NORMAL);
    // These two settings must come after ShowBackdrop, whose Prepare writes its own values for
    // both. The popup is shown directly for the same reason: OpenResult would run Prepare again
    // and undo them.
    engine::PlayerPrefs::SetInt(ClearPopupHandler::FreeBoosterKey, 0);
    TivraPlatform::Profile::SetInstallVersion("1.4.5");
    Navlor::PopupManager::Show(ClearPopupHandler::Name, std::any(std::array<std::int32_t, 3>{138, 1320, 42}),
                               Navlor::CloseCallback());
    f.pump().Seconds(2.5, 0.05);
    ASSERT_TRUE(f.Settle());
    // The order matters as well as the names: the result was opened first and the free item popup
    // lies over it.
    EXPECT_EQ(f.OpenPopups(), (std::vector<std::string>{"ClearPopup", "FreeItemPopup"}));
    // Drops what was logged while the popups opened, so the checks start from one fresh frame with
    // the console cleared.
    f.console().Clear();
    f.pump().Frame();
    for (const auto& failure : CheckLayout(f, "ClearPopup_freeItemOver", LayoutCheck::FirstTwo()))
        ADD_FAILURE() << failure;
    auto shot = f.screen().Capture();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(CompareWithReference(*shot, "ClearPopup_freeItemOver"), "");
}

// The result family's own slide: "RatePopup" over the backdrop, then out.
TEST(ScreenCatalogueTestStrip, RatePopupOpening) {
    ScreenFixture f;
    ShowBackdrop(f, GAME_MODE::NORMAL);
    // Each failure is reported without ending the test, so one run lists them all.
    for (const auto& failure : PopupOpeningStrip(f, "RatePopup", {}, "RatePopup_opening_strip"))
        ADD_FAILURE() << failure;
}

}  // namespace
