/*
 * Builds a playable game table for tests and drives it frame by frame. The constructor installs
 * the engine and game modules and puts recorders in place of outside services, so their calls land
 * in the fixture's fields. Build then makes the views and wires them to a RecordingZentra; it must
 * run before helpers such as Settle, Continue or Drop, which reach through its pointers. Continue
 * loads a position by writing the save data and letting the game resume from it. Steps and sounds
 * go into one static journal, and the destructor clears static state that would reach the next
 * test.
 */
#include "tests/puzzle/game/GameTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "flow/facades/ActionEventLogger.h"
#include "flow/facades/DailyMissionHandler.h"
#include "flow/facades/Director.h"
#include "flow/facades/EconomyLog.h"
#include "flow/facades/RandomBoxManager.h"
#include "flow/facades/UIUX.h"
#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/board/MergeAnimationEventHandler.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/ViewModule.h"
#include "screens/PageUtility.h"
#include "screens/PlaySceneHandler.h"
#include "screens/ScreensModule.h"
#include "store/Wallet.h"

namespace game_test {

// One journal for all instances, because the step observer has no instance to write to. It
// outlives a fixture, so the constructor empties it.
std::vector<RecordingZentra::Entry>& RecordingZentra::Journal() {
    static std::vector<Entry> journal;
    return journal;
}

// Returns the matching entries in the order they were recorded. "sound:" picks out the sounds, and
// an empty prefix matches everything.
std::vector<std::string> RecordingZentra::Names(std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& entry : Journal())
        if (entry.what.compare(0, prefix.size(), prefix) == 0) out.push_back(entry.what);
    return out;
}

// Only writes an entry and plays no clip. The entry also holds the time and whether the screen was
// locked, so tests can check when a sound came.
void RecordingZentra::PlaySfx(const std::string& clipName) {
    Journal().push_back({"sound:" + clipName, engine::Time::time(), Navlor::ScreenLock::IsLock()});
}

namespace {

// Adds the RectTransform as well as setting it up. Build casts transform() to that type afterwards
// and relies on it being there.
engine::RectTransform* Rect(engine::GameObject* go, engine::Vector2 anchored, engine::Vector2 size) {
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(anchored);
    return rect;
}

engine::GameObject* Child(engine::GameObject* parent, const char* name, engine::Vector2 anchored,
                          engine::Vector2 size) {
    auto* go = engine::GameObject::Create(name, parent->transform());
    Rect(go, anchored, size);
    return go;
}

// Makes a basket by hand with the references its component needs, since no template fills them in.
// The message object starts inactive.
Puzzle::View::Wastebasket* MakeBasket(engine::GameObject* parent, const char* name,
                                      engine::Vector2 anchored) {
    auto* go = Child(parent, name, anchored, {150, 150});
    go->AddComponent<engine::Image>();
    auto* image = Child(go, "TrashImage", {0, 0}, {120, 120});
    image->AddComponent<engine::Image>();
    auto* message = Child(go, "Message", {0, 100}, {120, 40});
    message->SetActive(false);
    auto* basket = go->AddComponent<Puzzle::View::Wastebasket>();
    basket->animator = go->AddComponent<engine::Animator>();
    basket->animator->SetController(Puzzle::View::Wastebasket::DefaultController());
    basket->trashImage = image;
    basket->trashItemMessage = message;
    return basket;
}

}  // namespace

GameTable::GameTable(bool withScreen) {
    // Exactly one of the two drivers is created, and Frame tests `screen` to choose between them.
    if (withScreen)
        screen = std::make_unique<testing_support::ScreenDriver>(720, 1280);
    else
        pump = std::make_unique<testing_support::FramePump>();
    // SDL reads the driver name when audio is initialized, so this must come before Initialize.
    // The dummy driver lets the tests run on machines without a sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
    sandbox.RecordMainThread();
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    // Preferences live in memory and are new for each fixture, so dates and counts written by one
    // test do not reach another or the disk.
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    TivraModule::PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
    Navlor::NavigationModule::Install();
    engine::InputModule::Install();
    Puzzle::View::ViewModule::Install();
    Puzzle::View::MergeAnimationEventHandler::Install();
    Puzzle::View::Block::RegisterTemplateTypes();
    Screens::ScreensModule::Install();
    // Scripted answers and recorded openings are static, so they are cleared here as well as in
    // the destructor.
    ScriptedPopup::Reset();
    ScriptedPopup::RegisterTemplates();
    Zentra::RegisterTemplateTypes();
    engine::TemplateRegistry::RegisterComponent<RecordingZentra>("RecordingZentra");

    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    // Each fixture installs its own data root, so a test does not go on with the root object of
    // the one before.
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);

    // Each recorder is shared between its port and the fixture, which lets a test read the calls
    // after the game has made them.
    achievements = std::make_shared<Flow::AchievementRecorder>();
    Flow::AchievementHandler::SetPort(achievements);
    analytics = std::make_shared<Analytics::AnalyticsRecorder>();
    Analytics::AnalyticsHelper::SetPort(analytics);
    clearLog = std::make_shared<Flow::ClearInfoLogRecorder>();
    Flow::ClearInfoLogHelper::SetPort(clearLog);
    ads = std::make_shared<Ads::ScriptedAdManager>();
    Ads::AdManager::Install(ads);
    // Each entry is one line of source, item and quantity, such as "CLEAR_REWARD coin 45".
    Flow::EconomyLog::SetPort([this](Flow::LOG_FROM from, const std::string& item, std::int32_t quantity) {
        economy.push_back(fmt::format("{} {} {}", Flow::ToString(from), item, quantity));
    });
    Flow::RandomBoxManager::SetPort([this] { ++randomBoxResets; });
    // Counts only the level-complete key; events with other keys are ignored.
    Flow::ActionEventLogger::SetPort([this](const std::string& key) {
        if (key == Flow::ActionEventLogger::CompleteLevelKey) ++completeLevelLogs;
    });
    Flow::DailyMissionHandler::SetPort([this] { return missionsAllRewarded; });
    // Records the page name and changes no page. A test that wants the real change must clear this
    // port.
    Screens::PageUtility::SetPort(
        [this](const std::string& name, const std::any&) { pageChanges.push_back(name); });
    Screens::PlaySceneHandler::SetPort([this](bool) { ++levelQualityLogs; });
    Zentra::ClearEvents();
    RecordingZentra::Journal().clear();
    // Steps are stored in the same form and the same list as sounds, so their relative order can
    // be checked.
    Zentra::SetStepObserver([](std::string_view step) {
        RecordingZentra::Journal().push_back(
            {std::string(step), engine::Time::time(), Navlor::ScreenLock::IsLock()});
    });
}

GameTable::~GameTable() {
    // Tweens go first, because a running one could still call into objects that are destroyed
    // below.
    engine::Tweens::KillAll();
    Zentra::SetStepObserver({});
    // Handlers added by a test may refer to its local variables, which are already gone by now.
    Zentra::ClearEvents();
    // Null when the test never called Build. Destroying the canvas also takes the board, tray,
    // baskets and Zentra, which are its children.
    if (canvas != nullptr) engine::DestroyImmediate(canvas);
    // Pool managers are looked up separately from the canvas, and the argument includes inactive
    // ones.
    for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
        engine::DestroyImmediate(manager->gameObject());
    TivraModule::PoolManager::SetSettingOverride(nullptr);
    ScriptedPopup::Reset();
    TivraPlatform::ContextPool::Reset();
    // A scripted sequence left over would decide the random numbers of the next test.
    engine::Random::ClearScript();
    engine::Resources::SetRoot({});
}

// Makes the objects first, then wires them, and calls InitZentra last. A new view or reference
// belongs before that call.
void GameTable::Build(GAME_MODE mode) {
    canvas = engine::GameObject::Create("PlayCanvas");
    canvas->AddComponent<engine::RectTransform>();
    auto* canvasComponent = canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();

    auto* boardObject = Child(canvas, "Board", {0, 150}, {720, 720});
    boardRect = dynamic_cast<engine::RectTransform*>(boardObject->transform());
    board = boardObject->AddComponent<Puzzle::View::Board>();
    auto* trayObject = Child(canvas, "Tray", {0, -450}, {720, 250});
    trayRect = dynamic_cast<engine::RectTransform*>(trayObject->transform());
    blocks = trayObject->AddComponent<Puzzle::View::BlockManager>();
    normalBasket = MakeBasket(canvas, "NormalWasteBasket", {250, -450});
    block3Basket = MakeBasket(canvas, "Block3WasteBasket", {280, 540});

    auto* zentraObject = engine::GameObject::Create("Zentra", canvas->transform());
    zentraObject->AddComponent<engine::RectTransform>();
    zentra = zentraObject->AddComponent<RecordingZentra>();
    // The board and the tray are assigned before BindViews runs.
    zentra->board = board;
    zentra->blockManager = blocks;
    zentra->BindViews();
    zentra->canvas = canvasComponent;
    zentra->normalWasteBasket = normalBasket;
    zentra->block3WasteBasket = block3Basket;
    zentra->targetPopupScore = boardObject->transform();
    // The tray also needs its own links to the board and to Zentra, separate from those Zentra
    // holds.
    blocks->board = board;
    blocks->gameManager = zentra;
    // Just under the tray: a block dragged below it is let go.
    zentra->SetLimitPosition({0.0f, 40.0f, 0.0f});

    zentra->InitZentra(mode);
    std::int32_t size = Puzzle::BoardSizeOf(mode);
    // Boards are square, so one size from the mode serves both sides.
    zentra->BOARD_SIZE = {size, size};
    // Lets the new components run their first frame before a test touches them.
    Frame();
}

// Rearranges a table that Build has already made; it uses the pointers Build sets.
void GameTable::UsePlayPageLayout() {
    boardRect->SetAnchoredPosition({0, -24});
    boardRect->SetSizeDelta({720, 1280});
    // The board's rect is now 720 by 1280, taller than wide, so the cells get a square container
    // of their own.
    auto* container = Child(boardRect->gameObject(), "Container", {0, 0}, {720, 720});
    board->container = dynamic_cast<engine::RectTransform*>(container->transform());
    trayRect->SetAnchoredPosition({0, -362});
    trayRect->SetLocalScale({0.8f, 0.8f, 1.0f});
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(engine::CanvasScaler::kReferenceResolution);
    // The scaler must act before the next call turns a canvas position into a world position;
    // otherwise the limit would be computed with the old scale.
    Frame();
    // The template's limit line, 470 units under the screen's centre.
    zentra->SetLimitPosition(canvas->transform()->TransformPoint({0.0f, -470.0f, 0.0f}));
}

void GameTable::Frame(double delta) {
    if (screen)
        screen->Frame(delta);
    else
        pump->Frame(delta);
}

void GameTable::Frames(int count, double delta) {
    for (int i = 0; i < count; ++i) Frame(delta);
}

// Runs big frames until the game, the popup manager and the scripted popups have all been idle for
// two frames in a row. Returns false when maxFrames pass first.
bool GameTable::Settle(int maxFrames) {
    int quiet = 0;
    for (int i = 0; i < maxFrames; ++i) {
        Frame(kBigFrame);
        bool busy =
            zentra->IsBusy() || Navlor::PopupManager::IsChanging() || ScriptedPopup::PendingCloses() > 0;
        // A single idle frame can fall between one popup closing and the next opening. Busy, idle,
        // busy sets the count back to 0, so only two idle frames together end the wait.
        quiet = busy ? 0 : quiet + 1;
        if (quiet >= 2) return true;
    }
    return false;
}

Puzzle::BoardModel& GameTable::Model() {
    return board->Model();
}

const std::vector<Puzzle::OfferedBlock>& GameTable::Offers() {
    return blocks->GetOfferedBlocks();
}

// Gives the live save data, not a copy, so a write takes effect at once. It must exist already,
// since the pointer is not checked.
Puzzle::GameData::BlockData& GameTable::Saved() {
    return *Puzzle::GameData::saveData;
}

// Changes only the listed cells; the others keep their tiles. The model is written first and the
// view is then brought in line with it.
void GameTable::SetBoard(const std::vector<std::pair<int, TYPE>>& cells) {
    for (const auto& [cell, type] : cells) Model().SetTile(cell, type);
    board->SyncFromModel();
}

// Turns a column and row into the cell's index. Despite the model method's name, the result is not
// the tile's type.
int GameTable::Cell(int x, int y) {
    return Model().GetTile(x, y);
}

// Writes the position in the layout of a saved game, so that it is loaded by the game's own
// ContinueGame. Anything the position leaves out is saved as empty.
void GameTable::Continue(const Position& position) {
    auto& saved = Saved();
    auto sizes = Puzzle::BoardModel::SnapshotSizesOf(zentra->gameMode);
    // Sizes depend on the mode. Cells that are not listed stay 0, and at() throws for a cell
    // outside the board.
    std::vector<std::int32_t> values(static_cast<std::size_t>(sizes.board), 0);
    for (const auto& [cell, type] : position.cells)
        values.at(static_cast<std::size_t>(cell)) = Puzzle::ToInt(type);
    saved.savedBoard = values;
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(sizes.blocks), 0);
    std::vector<std::int32_t> ids(static_cast<std::size_t>(sizes.slots), 0);
    std::vector<std::int32_t> rotations(static_cast<std::size_t>(sizes.slots), 0);
    std::int32_t highest = 2;
    for (std::size_t slot = 0; slot < position.blocks.size(); ++slot) {
        ids.at(slot) = static_cast<std::int32_t>(slot);
        for (std::size_t t = 0; t < position.blocks[slot].size(); ++t) {
            // Each slot owns two neighbouring entries: the second tile of slot 1 goes to 1 * 2 + 1
            // = 3. A block of one tile leaves its second entry 0.
            numbers.at(slot * 2 + t) = Puzzle::ToInt(position.blocks[slot][t]);
            highest = std::max(highest, Puzzle::ToInt(position.blocks[slot][t]));
        }
    }
    // Board tiles raise the highest number to 6 at most, while tray tiles count in full. A board
    // tile of value 9 therefore gives 6, and the floor is 2.
    for (const auto& [cell, type] : position.cells)
        highest = std::max(highest, std::min(6, Puzzle::ToInt(type)));
    saved.currentBlock = numbers;
    saved.currentBlockId = ids;
    saved.currentBlockRot = rotations;
    saved.maxUseNumber = highest;
    saved.currentScore = position.score;
    saved.rotationCount = position.rotationCount;
    // A fixed difficulty keeps ContinueGame from choosing one by the counters, so positions behave
    // the same whatever was played before.
    saved.currentDifficulty = Puzzle::ToInt(Puzzle::DIFFICULTY::MEDIUM);
    // Modes without bombs have no such list, and any bombs in the position are then ignored. A
    // cell without a bomb holds -1, since 0 could be a real count.
    if (sizes.bombs > 0) {
        std::vector<std::int32_t> bombs(static_cast<std::size_t>(sizes.bombs), -1);
        for (const auto& [cell, count] : position.bombs) bombs.at(static_cast<std::size_t>(cell)) = count;
        saved.currentBlockBomb = bombs;
    }
    // Must follow all the writes above, because this is where the save is read.
    zentra->ContinueGame();
    Settle();
}

std::vector<int> GameTable::Cells(const std::vector<std::pair<int, int>>& points) {
    std::vector<int> out;
    for (const auto& [x, y] : points) out.push_back(Cell(x, y));
    return out;
}

// The fill types take turns over the filled cells only; kept and hidden cells use up no turn. With
// {NO4, NO5} and cell 1 kept, cells 0, 2 and 3 get NO4, NO5 and NO4. The fill list must not be
// empty, as its size is the divisor.
std::vector<std::pair<int, TYPE>> GameTable::FillExcept(const std::vector<int>& keep,
                                                        const std::vector<TYPE>& fill) {
    std::vector<std::pair<int, TYPE>> out;
    std::size_t next = 0;
    for (int cell = 0; cell < Model().CellCount(); ++cell) {
        if (Model().IsHiddenTile(cell) || std::find(keep.begin(), keep.end(), cell) != keep.end()) continue;
        out.push_back({cell, fill[next++ % fill.size()]});
    }
    return out;
}

// Returns the status of the placement itself, taken before the frames that follow it. A refused
// drop is settled in the same way.
std::int32_t GameTable::Drop(std::int32_t k, const std::vector<int>& cells) {
    std::int32_t status = zentra->PlaceOfferedBlock(k, cells);
    Settle();
    return status;
}

std::int64_t GameTable::Coins() const {
    return Store::Wallet::GetItemCount(Store::Wallet::Coin);
}

// The wallet is changed by a difference, not set: going from 45 to 100 passes 55, and a lower
// target passes a negative amount.
void GameTable::SetCoins(std::int64_t coins) {
    Store::Wallet::Gain(Store::Wallet::Coin, coins - Coins(), "test");
}

}  // namespace game_test
