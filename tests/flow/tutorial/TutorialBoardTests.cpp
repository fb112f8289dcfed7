// The packaged tutorial boards, instantiated from their templates and drawn offscreen: the
// classic board in each phase and the bomb board, each saved as a reference screenshot.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SystemLanguage.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/tutorial/BombTutorialManager.h"
#include "flow/tutorial/TutorialManager.h"
#include "flow/tutorial/TutorialModule.h"
#include "flow/tutorial/TutorialSprites.h"
#include "presentation/localization/DeviceLanguage.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/localization/LocalizationHelper.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/view/BoardTile.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using Flow::BombTutorialManager;
using Flow::TutorialManager;

// The fixture instantiates the packaged board templates on a 720 by 1280 canvas and renders them
// offscreen. Tests start the controller found on the template's root, run some frames, and then
// check text, visibility and the amount of drawn pixels, so a missing sprite or font shows up as
// too little ink.
class TutorialBoardTest : public GameTable {
  protected:
    TutorialBoardTest() : GameTable(true) {
        // The built assets root, the language and the template types are set up before a test
        // calls Show, which instantiates from them. The fixed English language keeps "Tap!"
        // independent of the machine that runs the tests.
        engine::Resources::SetBuiltRoot(TIVRA_GENERATED_ASSETS_DIR);
        engine::DeviceLocale::SetSystemLanguageOverride(TivraModule::DeviceLanguage::English);
        TivraModule::RegisterLocalizationComponents();
        TivraModule::LocalizationHelper::Initialize();
        Flow::TutorialModule::RegisterTemplateTypes();
    }
    ~TutorialBoardTest() override {
        // The canvas goes first, while the assets root and language it was built with are still
        // set. The pointer is then cleared so that the base fixture is not left with a destroyed
        // object. The two overrides outlive the fixture and have to be undone here.
        if (canvas != nullptr) engine::DestroyImmediate(canvas);
        canvas = nullptr;
        engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
        engine::Resources::SetBuiltRoot({});
    }

    // The page behind the popup, then the board from its template.
    engine::GameObject* Show(const char* name) {
        canvas = engine::GameObject::Create("PopupCanvas");
        auto* rect = canvas->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({720, 1280});
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        auto* back = engine::GameObject::Create("Page", canvas->transform());
        auto* backRect = back->AddComponent<engine::RectTransform>();
        // Anchors from 0 to 1 with a zero size delta stretch the page over the whole canvas. Its
        // opaque colour times 255 rounds to {18, 23, 46}, the background that the finger is
        // measured against in the classic test.
        backRect->SetAnchorMin({0, 0});
        backRect->SetAnchorMax({1, 1});
        backRect->SetSizeDelta({0, 0});
        back->AddComponent<engine::Image>()->SetColor({0.07f, 0.09f, 0.18f, 1});
        engine::GameObject* boardRoot = engine::Instantiate(name, canvas->transform());
        // EXPECT does not stop here, so a null root goes back to the test, which must assert it
        // before use.
        EXPECT_NE(boardRoot, nullptr) << name;
        Frame();
        return boardRoot;
    }

    static std::string Path(engine::GameObject* root, const char* child) {
        return "PopupCanvas/" + root->GetName() + "/" + child;
    }

    // Pixels of the frame inside the node's screen box that differ from `colour`.
    int InkIn(const std::string& path, engine::Color32 background) {
        auto box = screen->ScreenRect(path);
        // A node without a screen box gives -1, which fails any EXPECT_GT on the ink instead of
        // passing as an empty area.
        if (!box) return -1;
        auto frame = screen->Capture();
        int ink = 0;
        for (int y = static_cast<int>(box->y); y < static_cast<int>(box->y + box->height); ++y)
            for (int x = static_cast<int>(box->x); x < static_cast<int>(box->x + box->width); ++x) {
                // A box may reach past the frame, and pixels outside it are skipped, not counted
                // as ink.
                if (x < 0 || y < 0 || x >= frame->width() || y >= frame->height()) continue;
                engine::Color32 p = screen->Pixel(x, y);
                // The three channel differences are added and alpha is left out. Between the two
                // backgrounds of the classic test, {18, 23, 46} and {33, 41, 74}, the sum is 15 +
                // 18 + 28 = 61, just over the limit, so the background passed in must be the one
                // directly behind the node.
                if (std::abs(p.r - background.r) + std::abs(p.g - background.g) +
                        std::abs(p.b - background.b) >
                    60)
                    ++ink;
            }
        return ink;
    }
};

TEST_F(TutorialBoardTest, TheClassicBoardInBothPhases) {
    engine::GameObject* root = Show("TutorialBoard");
    ASSERT_NE(root, nullptr);
    auto* tutorial = root->GetComponent<TutorialManager>();
    ASSERT_NE(tutorial, nullptr);
    // These references come from the template. The test stops here if one is unset, because the
    // lines below dereference them.
    ASSERT_TRUE(tutorial->board && tutorial->blockManager && tutorial->finger && tutorial->tapText &&
                tutorial->desc);
    EXPECT_EQ(tutorial->fingerStartPos, tutorial->blockManager->transform()->position())
        << "the tray, at creation";
    EXPECT_EQ(tutorial->finger->sprite(), Flow::TutorialSprites::Get(Flow::TutorialSprites::Finger));
    ASSERT_EQ(tutorial->InitTutorial(), TutorialManager::Success);
    ASSERT_EQ(tutorial->NewGameForTutorial(), TutorialManager::Success);
    Frames(40);
    EXPECT_EQ(tutorial->desc->text(), TutorialManager::kPhase1Text);
    EXPECT_EQ(tutorial->tapText->text(), "Tap!") << "from the string table";
    EXPECT_FALSE(screen->CapturePng("tutorial_classic_phase1.png").empty());
    EXPECT_GT(InkIn(Path(root, "Finger"), {18, 23, 46, 255}), 2000);
    EXPECT_GT(InkIn(Path(root, "Card/Desc"), {33, 41, 74, 255}), 1500);

    // Setting the phase by hand skips the drag that would lead there. NewGameForTutorial then lays
    // out the board, the tray block and the hint for the current phase.
    tutorial->phase = 2;
    ASSERT_EQ(tutorial->NewGameForTutorial(), TutorialManager::Success);
    Frames(30);  // the caption half-way through its blink: fully shown
    EXPECT_FALSE(screen->CapturePng("tutorial_classic_phase2.png").empty());
    EXPECT_TRUE(screen->IsVisible(Path(root, "Tap")));
    EXPECT_GT(InkIn(Path(root, "Tap"), {33, 41, 74, 255}), 500);
}

TEST_F(TutorialBoardTest, TheBombBoard) {
    engine::GameObject* root = Show("BombTutorialBoard");
    ASSERT_NE(root, nullptr);
    auto* tutorial = root->GetComponent<BombTutorialManager>();
    ASSERT_NE(tutorial, nullptr);
    // The masks and the curtain exist on the bomb controller and not on the classic one, so the
    // packaged bomb template has to bind them as well.
    ASSERT_TRUE(tutorial->boardMask && tutorial->blockMask && tutorial->boardCurtain);
    ASSERT_EQ(tutorial->InitTutorial(), BombTutorialManager::Success);
    ASSERT_EQ(tutorial->NewGameForTutorial(), BombTutorialManager::Success);
    Frames(40);
    EXPECT_FALSE(screen->CapturePng("tutorial_bomb_board.png").empty());
    EXPECT_TRUE(screen->IsVisible(Path(root, "BoardMask")));
    EXPECT_TRUE(screen->IsVisible(Path(root, "Curtain")));
    // The finger is compared with {8, 10, 22} here, darker than the {18, 23, 46} of the classic
    // board. With the lighter colour the measured amount would no longer be the finger alone.
    EXPECT_GT(InkIn(Path(root, "Finger"), {8, 10, 22, 255}), 1000);
}

}  // namespace
}  // namespace game_test
