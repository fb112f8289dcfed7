/*
 * Builds a small game scene by hand: a canvas with a board, a block manager and a game manager
 * that records sounds, with the references between them filled in as fields. A test calls
 * StartMode first, because that creates the cells that Put then fills. Routines started through
 * Run advance as the test pumps frames, and their end time is reported through a pointer. Teardown
 * returns the board's tiles before the pools and the canvas are destroyed.
 */
#include "tests/puzzle/board/BoardTestSupport.h"

#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Routine.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/pool/PoolManager.h"
#include "puzzle/data/GameData.h"
#include "screens/ScreensModule.h"

namespace board_test {

// Nothing is played. The clip name is stored with the current game time, so tests can check both
// the order and the moment of each sound.
void RecordingManager::PlaySfx(const std::string& clipName) {
    sounds.push_back({clipName, engine::Time::time()});
}

std::vector<std::string> RecordingManager::SoundNames() const {
    std::vector<std::string> out;
    for (const auto& s : sounds) out.push_back(s.name);
    return out;
}

void BoardFixture::SetUp() {
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    Navlor::NavigationModule::Install();
    Screens::ScreensModule::Install();
    Block::RegisterTemplateTypes();
    achievements = std::make_shared<Flow::AchievementRecorder>();
    Flow::AchievementHandler::SetPort(achievements);

    canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* boardObject = engine::GameObject::Create("Board", canvas->transform());
    boardObject->AddComponent<engine::RectTransform>();
    board = boardObject->AddComponent<Board>();
    engine::GameObject* container = engine::GameObject::Create("container", boardObject->transform());
    board->container = container->AddComponent<engine::RectTransform>();
    engine::GameObject* rotateArea = engine::GameObject::Create("rotateArea", boardObject->transform());
    board->rotateArea = rotateArea->AddComponent<engine::RectTransform>();
    engine::GameObject* blocks = engine::GameObject::Create("BlockManager", canvas->transform());
    blocks->AddComponent<engine::RectTransform>();
    blockManager = blocks->AddComponent<BlockManager>();
    engine::GameObject* controller = engine::GameObject::Create("Zentra", canvas->transform());
    controller->AddComponent<engine::RectTransform>();
    manager = controller->AddComponent<RecordingManager>();
    engine::GameObject* combo = engine::GameObject::Create("targetPopupCombo", controller->transform());
    manager->targetPopupCombo = combo->AddComponent<engine::RectTransform>();
    manager->board = board;
    manager->blockManager = blockManager;
    // Called once the manager's board, block manager and combo target are assigned, so those
    // references are there for it to use.
    manager->BindViews();
    blockManager->board = board;
    blockManager->gameManager = manager;
    pump.Frame();
}

void BoardFixture::TearDown() {
    engine::Tweens::KillAll();
    // Tiles are given up while the board and the pools still exist.
    if (board != nullptr) board->AbandonAllTiles();
    for (auto* pool : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
        engine::DestroyImmediate(pool->gameObject());
    if (canvas != nullptr) engine::DestroyImmediate(canvas);
    engine::Resources::SetRoot({});
}

void BoardFixture::StartMode(GAME_MODE mode) {
    // The mode is kept in four places, and all are set before the tiles are generated so that they
    // agree on it.
    Puzzle::GameData::SetGameMode(mode);
    board->SetGameMode(mode);
    blockManager->SetGameMode(mode);
    manager->gameMode = mode;
    std::int32_t n = Puzzle::BoardSizeOf(mode);
    manager->BOARD_SIZE = Point(n, n);
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next
    // statement.
    ASSERT_EQ(board->GenerateEmptyTiles(Point(n, n)), kSuccess);
}

void BoardFixture::Put(int x, int y, TYPE type) {
    int cell = CellAt(x, y);
    ASSERT_NE(cell, Puzzle::BoardModel::NoCell) << x << "," << y;
    // The model is written first, and SyncCell then brings that cell's view into line with it.
    board->Model().SetTile(cell, type);
    board->SyncCell(cell);
}

namespace {
engine::RoutineGenerator RunToEnd(engine::RoutineGenerator routine, double* endedAt) {
    // Waits here until the inner routine has finished. Only then is the time written, so a routine
    // that never ends leaves the -1 set by Run.
    co_yield std::move(routine);
    *endedAt = engine::Time::time();
}
}  // namespace

void BoardFixture::Run(engine::RoutineGenerator routine, double* endedAt) {
    *endedAt = -1;
    // This only starts the routine under the manager. The caller pumps frames until endedAt is no
    // longer -1, and must keep that variable alive until then.
    engine::RoutineHandle handle =
        engine::StartRoutine(engine::Ref<engine::Object>(manager), RunToEnd(std::move(routine), endedAt));
    ASSERT_TRUE(handle.IsValid());
}

}  // namespace board_test
