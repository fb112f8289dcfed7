// Whole games played headless through the game controller, one benchmark per mode and board
// size (3, 4 and 5, as the board-size popup offers): a bot
// drops a random legal placement each turn, frames are driven with the largest delta the
// frame loop takes (merges wait scaled time), the result popups answer "RETRY", and the
// preference store is the in-memory one. The game runs at a time scale where every timed
// wait and animation of a turn ends within one frame, with the same rules and saves.
// Reports turns and games per second beside the goal, the frames per turn, the peak
// resident memory, and the share of the time in rules, saves and the rest (views, frame
// loop, controller): rules from the same placements replayed on copies of the board, saves
// from the saves counted times the measured cost of one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <any>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupInterfaces.h"
#include "navigation/core/PopupManager.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/board/MergeAnimationEventHandler.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/rules/TurnRules.h"
#include "puzzle/view/ViewModule.h"
#include "screens/ScreensModule.h"

namespace {

using Puzzle::GAME_MODE;
using Puzzle::View::Zentra;

constexpr double kFrame = 1.0 / 3.0;
// Every timed wait and animation of a turn ends within one frame at this scale.
constexpr double kTimeScale = 100.0;

std::string AssetsDir() {
    if (const char* dir = std::getenv("TIVRA_ASSETS")) return dir;
    return TIVRA_ASSETS_DIR;
}

double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The in-memory store, counting the game's writes.
class CountingStore final : public engine::IPrefsStore {
  public:
    bool HasKey(const std::string& key) override { return inner_.HasKey(key); }
    int GetInt(const std::string& key, int def) override { return inner_.GetInt(key, def); }
    void SetInt(const std::string& key, int value) override { inner_.SetInt(key, value); }
    float GetFloat(const std::string& key, float def) override { return inner_.GetFloat(key, def); }
    void SetFloat(const std::string& key, float value) override { inner_.SetFloat(key, value); }
    std::string GetString(const std::string& key, const std::string& def) override {
        return inner_.GetString(key, def);
    }
    void SetString(const std::string& key, std::string value) override {
        ++stringWrites;
        inner_.SetString(key, std::move(value));
    }
    void DeleteKey(const std::string& key) override { inner_.DeleteKey(key); }
    void DeleteAll() override { inner_.DeleteAll(); }
    bool Save() override { return inner_.Save(); }

    static inline std::int64_t stringWrites = 0;

  private:
    engine::MemoryPrefsStore inner_;
};

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void InstallOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Error);
    engine::Resources::SetRoot(AssetsDir());
    engine::PlayerPrefs::Install(std::make_unique<CountingStore>());
    TivraModule::PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
    Navlor::NavigationModule::Install();
    engine::InputModule::Install();
    Puzzle::View::ViewModule::Install();
    Puzzle::View::MergeAnimationEventHandler::Install();
    Puzzle::View::Block::RegisterTemplateTypes();
    Screens::ScreensModule::Install();
    for (const char* name : {"ResumePopup", "OutOfMovesPopup", "DailyMissionPopup", "ClearPopup", "RatePopup",
                             "SendFeedbackPopup"}) {
        engine::TemplateRegistry::RegisterTemplate(
            name,
            std::string(R"({"name": ")") + name +
                R"(", "transform": {"type": "RectTransform"}, "components": [{"type": "Canvas"}, {"type": "CanvasPopupHandler"}]})");
    }
    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);
    Puzzle::GameData::ResetForTests();
}

// Frames by hand with a fake clock that moves with them: no wall clock, no pacing.
class Frames {
  public:
    Frames() {
        engine::MainThread::Capture();
        engine::FrameLoop::ResetForTests();
        engine::Application::ResetForTests();
        engine::Application::SetPlaying(true);
    }
    ~Frames() {
        engine::FrameLoop::ResetForTests();
        engine::Application::ResetForTests();
    }
    void Frame(double delta) {
        clock_->Advance(delta);
        engine::FrameLoop::RunFrame(delta);
    }

  private:
    engine::ScopedFakeClock clock_;
};

// The play page's table: board, tray, baskets and controller under an overlay canvas.
struct Table {
    engine::GameObject* canvas = nullptr;
    Zentra* zentra = nullptr;

    Table(GAME_MODE mode, std::int32_t size) {
        canvas = engine::GameObject::Create("PlayCanvas");
        canvas->AddComponent<engine::RectTransform>();
        auto* canvasComponent = canvas->AddComponent<engine::Canvas>();
        auto child = [&](const char* name, engine::Vector2 at) {
            auto* go = engine::GameObject::Create(name, canvas->transform());
            auto* rect = go->AddComponent<engine::RectTransform>();
            rect->SetSizeDelta({150, 150});
            rect->SetAnchoredPosition(at);
            return go;
        };
        auto* board = child("Board", {0, 150})->AddComponent<Puzzle::View::Board>();
        auto* blocks = child("Tray", {0, -450})->AddComponent<Puzzle::View::BlockManager>();
        auto* normal = child("NormalWasteBasket", {250, -450})->AddComponent<Puzzle::View::Wastebasket>();
        auto* block3 = child("Block3WasteBasket", {280, 540})->AddComponent<Puzzle::View::Wastebasket>();
        zentra = child("Zentra", {0, 0})->AddComponent<Zentra>();
        zentra->board = board;
        zentra->blockManager = blocks;
        zentra->BindViews();
        zentra->canvas = canvasComponent;
        zentra->normalWasteBasket = normal;
        zentra->block3WasteBasket = block3;
        zentra->targetPopupScore = board->transform();
        blocks->board = board;
        blocks->gameManager = zentra;
        zentra->InitZentra(mode);
        zentra->BOARD_SIZE = {size, size};
    }
    ~Table() { engine::DestroyImmediate(canvas); }
};

// Answers the open popup, if any, the way a player who always plays again would.
void AnswerPopups() {
    if (Navlor::PopupManager::IsChanging()) return;
    Navlor::IPopupHandler* top = Navlor::PopupManager::CurrentPopup();
    if (top == nullptr) return;
    std::string name = top->GetName();
    std::any answer;
    if (name == "ClearPopup") answer = std::string("RETRY");
    if (name == "ResumePopup") answer = std::string("RESUME");
    if (name == "RatePopup") answer = true;
    Navlor::PopupManager::CloseByName(name, answer, false);
}

void Games(benchmark::State& state, GAME_MODE mode) {
    InstallOnce();
    Frames pump;
    Navlor::NavigationModule::ResetForTests();
    const auto size = static_cast<std::int32_t>(state.range(0));
    Table table(mode, size);
    engine::Random::Seed(1234);
    engine::Time::SetTimeScale(kTimeScale);
    std::mt19937 bot(99);
    int games = 0;
    Zentra::ClearEvents();
    Zentra::OnNewGame.Add([&] { ++games; });
    table.zentra->NewGame(false);
    std::int64_t turns = 0;
    std::int64_t frameCount = 0;
    const std::int64_t writesBefore = CountingStore::stringWrites;
    double rulesSeconds = 0;
    std::int64_t rulesSamples = 0;
    const double start = NowSeconds();
    for (auto _ : state) {
        // One whole game: until RETRY has started the next one.
        const int game = games;
        for (int frames = 0; games == game && frames < 100000; ++frames) {
            if (!table.zentra->IsBusy() && !table.zentra->IsGameEnded()) {
                auto placements = table.zentra->LegalPlacements();
                if (!placements.empty()) {
                    const auto& pick =
                        placements[std::uniform_int_distribution<std::size_t>(0, placements.size() - 1)(bot)];
                    if (turns % 16 == 0) {
                        // Every 16th turn's rules, again on a copy: placing and merging.
                        const auto& offers = table.zentra->blockManager->GetOfferedBlocks();
                        if (static_cast<std::size_t>(pick.block) < offers.size()) {
                            Puzzle::BoardModel copy = table.zentra->board->Model();
                            const double t0 = NowSeconds();
                            Puzzle::TurnResult result;
                            Puzzle::TurnRules::PlaceTiles(copy, pick.cells,
                                                          offers[static_cast<std::size_t>(pick.block)]);
                            Puzzle::TurnRules::RunMerges(copy, pick.cells, nullptr, result);
                            rulesSeconds += NowSeconds() - t0;
                            ++rulesSamples;
                        }
                    }
                    if (table.zentra->PlaceOfferedBlock(pick.block, pick.cells) == Zentra::Success) ++turns;
                }
            }
            pump.Frame(kFrame);
            ++frameCount;
            AnswerPopups();
        }
    }
    const double elapsed = NowSeconds() - start;
    const std::int64_t writes = CountingStore::stringWrites - writesBefore;
    // One save's cost, measured on the saved game as it stands.
    const int saveRounds = 200;
    const double s0 = NowSeconds();
    for (int i = 0; i < saveRounds; ++i) Puzzle::GameData::SaveBlock();
    const double perSave = (NowSeconds() - s0) / saveRounds;
    const double rulesPerTurn = rulesSamples > 0 ? rulesSeconds / static_cast<double>(rulesSamples) : 0;
    const double measured = elapsed - rulesSeconds;  // the copies are not the game's time
    if (measured > 0 && turns > 0) {
        const double rules = rulesPerTurn * static_cast<double>(turns) / measured;
        const double saves = perSave * static_cast<double>(writes) / measured;
        state.counters["share_rules_%"] = 100.0 * rules;
        state.counters["share_saves_%"] = 100.0 * saves;
        state.counters["share_views_and_rest_%"] = 100.0 * std::max(0.0, 1.0 - rules - saves);
        state.counters["turns_per_s"] = static_cast<double>(turns) / measured;
        state.counters["games_per_s"] = static_cast<double>(state.iterations()) / measured;
    }
    state.counters["goal_turns_per_s"] = 10000;
    state.counters["turns_per_game"] = benchmark::Counter(
        static_cast<double>(turns) / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
    state.counters["frames_per_turn"] =
        static_cast<double>(frameCount) / static_cast<double>(std::max<std::int64_t>(1, turns));
    state.counters["peak_rss_kB"] = benchmark::Counter(static_cast<double>(PeakRssKb()));
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
    state.SetLabel("shared machine");
    Zentra::ClearEvents();
    engine::Time::SetTimeScale(1.0);
}

void BM_ClassicGames(benchmark::State& state) {
    Games(state, GAME_MODE::NORMAL);
}
void BM_ThreeBlockGames(benchmark::State& state) {
    Games(state, GAME_MODE::BLOCK3);
}
void BM_BombGames(benchmark::State& state) {
    Games(state, GAME_MODE::BOMB);
}

// Every board size the board-size popup offers.
BENCHMARK(BM_ClassicGames)->ArgName("size")->DenseRange(3, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeBlockGames)->ArgName("size")->DenseRange(3, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BombGames)->ArgName("size")->DenseRange(3, 5)->Unit(benchmark::kMillisecond);

}  // namespace
