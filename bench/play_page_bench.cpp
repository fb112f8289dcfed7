// Frame time of the play page "PlayScene" (the packaged template: bars, items, board, tray)
// at 1080 x 1920 on each offscreen render path, during a scripted merge chain repeated every
// two seconds: a 5 dropped between two 5s makes a 6 beside two 6s, which make a 7 that
// explodes, with the score and combo pop-ups and the lucky-seven band. A frame is update +
// render + a one-pixel read-back (which makes OpenGL finish). Median and p99 are printed
// beside the goals: p99 at most 8 ms on OpenGL, 16 ms in software. The page is built with the
// game's text components; a template part nobody registered fails the run.
// TIVRA_BENCH_CAPTURE=dir saves the last frame as a PNG.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/NavigationModule.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/rules/BoardModel.h"
#include "screens/PlaySceneHandler.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlayModule.h"
#include "store/Wallet.h"

namespace {

using Puzzle::GAME_MODE;
using Puzzle::View::Zentra;
using TYPE = Puzzle::Tile::TYPE;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUp = 60;
constexpr int kFrames = 600;
constexpr int kChainEvery = 120;

std::string AssetsDir() {
    if (const char* dir = std::getenv("TIVRA_ASSETS")) return dir;
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string();
}

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void InstallOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TivraModule::Debugger::SetEnableLocalLog(false);
    engine::Resources::SetRoot(AssetsDir());
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    engine::PlayerPrefs::SetInt(Screens::PlaySceneHandler::IsFirstTutorialKey, 1);
    engine::PlayerPrefs::SetString(Screens::PlaySceneHandler::RewardStartKey, "12/01/2026 10:00:00");
    TivraModule::PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
    Navlor::NavigationModule::Install();
    engine::InputModule::Install();
    Screens::PlayModule::Install();
    // The page's texts, as the game registers them: the localized text components and the
    // kit's string table (the screens ship no per-language font materials).
    TivraModule::RegisterLocalizationComponents();
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);
    Store::Wallet::Gain(Store::Wallet::Coin, 1250, "bench");
}

// The chain's position written as the classic saved game and continued: two 5s and two 6s
// around the centre, a single 5 on offer.
int SetChain(Zentra& zentra) {
    Puzzle::BoardModel& model = zentra.board->Model();
    const int centre = model.GetTile(2, 2);
    const auto n = model.Neighbours(centre);
    auto& saved = *Puzzle::GameData::saveData;
    auto sizes = Puzzle::BoardModel::SnapshotSizesOf(GAME_MODE::NORMAL);
    std::vector<std::int32_t> values(static_cast<std::size_t>(sizes.board), 0);
    auto put = [&](int cell, TYPE type) {
        if (cell >= 0 && cell < sizes.board) values[static_cast<std::size_t>(cell)] = Puzzle::ToInt(type);
    };
    put(n[3], TYPE::NO5);
    put(n[4], TYPE::NO5);
    put(n[0], TYPE::NO6);
    put(n[1], TYPE::NO6);
    saved.savedBoard = values;
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(sizes.blocks), 0);
    numbers[0] = Puzzle::ToInt(TYPE::NO5);
    saved.currentBlock = numbers;
    saved.currentBlockId = std::vector<std::int32_t>(static_cast<std::size_t>(sizes.slots), 0);
    saved.currentBlockRot = std::vector<std::int32_t>(static_cast<std::size_t>(sizes.slots), 0);
    saved.maxUseNumber = 6;
    saved.currentDifficulty = Puzzle::ToInt(Puzzle::DIFFICULTY::MEDIUM);
    zentra.ContinueGame();
    return centre;
}

void PlayPageFrames(benchmark::State& state, engine::RenderPath path, double goalMs) {
    InstallOnce();
    engine::MainThread::Capture();
    engine::FrameLoop::ResetForTests();
    engine::Application::ResetForTests();
    engine::Application::SetPlaying(true);
    if (!engine::RenderSystem::OpenOffscreen(1080, 1920, path)) {
        state.SkipWithError("this render path does not start here");
        return;
    }
    engine::RenderDevice& device = *engine::RenderSystem::device();
    // TIVRA_BENCH_NO_LAYER_CACHE=1 draws the canvas whole every frame.
    if (std::getenv("TIVRA_BENCH_NO_LAYER_CACHE") != nullptr) device.SetLayerCaching(false);
    // TIVRA_BENCH_BANDS=n draws the software frame in n bands (1: one renderer).
    if (const char* bands = std::getenv("TIVRA_BENCH_BANDS")) device.SetBands(std::atoi(bands));
    // TIVRA_BENCH_FRAME_HASHES=file writes a hash of every whole frame (read back in full, so
    // slower): two runs, with and without the layer cache, must write the same file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> hashes(nullptr, &std::fclose);
    if (const char* file = std::getenv("TIVRA_BENCH_FRAME_HASHES")) hashes.reset(std::fopen(file, "w"));
    {
        engine::ScopedFakeClock clock;
        engine::Random::Seed(44);
        Zentra::ClearEvents();
        // A part the template names but nobody registered would be missing from the timed
        // page: that fails the run instead of measuring less.
        std::string unknown;
        engine::EventToken watch = engine::Console::AddListener(
            [&unknown](const std::string& message, const std::string&, engine::LogType) {
                if (unknown.empty() && message.find("unknown component type") != std::string::npos)
                    unknown = message;
            });
        engine::GameObject* view = engine::Instantiate("PlayScene");
        engine::Console::RemoveListener(watch);
        auto* page = view != nullptr ? view->GetComponent<Screens::PlaySceneHandler>() : nullptr;
        if (page == nullptr || !page->zentra || !unknown.empty()) {
            state.SkipWithError(unknown.empty() ? "no \"PlayScene\" template" : unknown.c_str());
            if (view != nullptr) engine::DestroyImmediate(view);
            engine::RenderSystem::Close();
            return;
        }
        page->OnWillEnter(std::any(GAME_MODE::NORMAL));
        engine::FrameLoop::RunFrame(kFrame);
        Zentra& zentra = *page->zentra;
        int frame = 0, chains = 0;
        auto step = [&] {
            if (frame % kChainEvery == 0 && !zentra.IsBusy()) {
                const int centre = SetChain(zentra);
                if (zentra.PlaceOfferedBlock(0, {centre}) == 999999999) ++chains;
            }
            ++frame;
            clock->Advance(kFrame);
            engine::FrameLoop::RunFrame(kFrame);
            std::vector<engine::Color32> pixel;
            if (hashes) {
                device.ReadPixels({0, 0, device.width(), device.height()}, pixel);
                std::uint64_t h = 1469598103934665603ull;
                for (const engine::Color32& c : pixel) {
                    for (std::uint8_t byte : {c.r, c.g, c.b, c.a}) h = (h ^ byte) * 1099511628211ull;
                }
                std::fprintf(hashes.get(), "%d %016llx\n", frame, static_cast<unsigned long long>(h));
                return;
            }
            device.ReadPixels({0, 0, 1, 1}, pixel);
        };
        for (int i = 0; i < kWarmUp; ++i) step();
        std::vector<double> times;
        times.reserve(kFrames);
        for (auto _ : state) {
            const double start = NowMs();
            step();
            times.push_back(NowMs() - start);
        }
        if (const char* dir = std::getenv("TIVRA_BENCH_CAPTURE")) {
            // The last frame as a picture, to see what was timed.
            std::vector<engine::Color32> pixels;
            if (device.ReadPixels({0, 0, device.width(), device.height()}, pixels)) {
                engine::Texture2D shot(device.width(), device.height());
                shot.SetPixels32(pixels);
                shot.SavePNG((std::filesystem::path(dir) / ("play_page_" + device.name() + ".png")).string());
            }
        }
        state.counters["p50_ms"] = Percentile(times, 0.5);
        state.counters["p99_ms"] = Percentile(times, 0.99);
        state.counters["goal_p99_ms"] = goalMs;
        state.counters["chains"] = chains;
        state.counters["bands"] = device.bands();
        state.SetLabel(device.name() + " offscreen (shared machine: figures move with the other jobs)");
        page->OnWillLeave();
        engine::DestroyImmediate(view);
        Zentra::ClearEvents();
    }
    engine::RenderSystem::Close();
    engine::FrameLoop::ResetForTests();
    engine::Application::ResetForTests();
}

void BM_PlayPageSoftware(benchmark::State& state) {
    PlayPageFrames(state, engine::RenderPath::Software, 16);
}
void BM_PlayPageOpenGLOffscreen(benchmark::State& state) {
    PlayPageFrames(state, engine::RenderPath::OpenGL, 8);
}

BENCHMARK(BM_PlayPageSoftware)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayPageOpenGLOffscreen)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
