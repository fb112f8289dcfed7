// Frame time of the play screen at 1080 x 1920 on each render path this machine has: a
// full-screen background picture, the bomb mode's board of 61 cells (numbers, sevens and
// bombs as the game deals them, placement shadows), the three blocks in their slots,
// score and coin labels and the item buttons, with a bot placing a block every half second
// so merge animations run. A frame is update + render + a one-pixel read-back (which makes
// OpenGL finish). The same game is then played again and each frame's quads drawn again with
// bare SDL calls: the floor the engine is compared with. In software the canvas keeps its still part in a
// texture; TIVRA_BENCH_NO_LAYER_CACHE=1 draws it whole every frame (the floor always draws it whole, so with
// the copy the ratio shows the gain, without it the engine's own cost).
//
// Paths: offscreen software, offscreen OpenGL through SDL's offscreen video driver (when it
// starts), a window when a display is there (run under xvfb-run for that one).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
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
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupInterfaces.h"
#include "navigation/core/PopupManager.h"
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
#include "puzzle/view/BoardTile.h"
#include "puzzle/view/ViewModule.h"
#include "screens/ScreensModule.h"

namespace {

using Puzzle::GAME_MODE;
using Puzzle::View::Zentra;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUp = 60;
constexpr int kFrames = 600;

std::string AssetsDir() {
    if (const char* dir = std::getenv("TIVRA_ASSETS")) return dir;
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string();
}

void InstallOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Error);
    engine::Resources::SetRoot(AssetsDir());
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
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

// An opaque vertical gradient with a soft vignette: the play page's backdrop.
std::shared_ptr<engine::Sprite> BackgroundSprite() {
    constexpr int w = 360, h = 640;
    auto texture = std::make_shared<engine::Texture2D>(w, h);
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float t = static_cast<float>(y) / h;
            float dx = (static_cast<float>(x) - w / 2.0f) / w;
            float shade = 1.0f - 0.35f * dx * dx * 4.0f;
            auto c = [&](float a, float b) { return static_cast<std::uint8_t>((a + (b - a) * t) * shade); };
            pixels[static_cast<std::size_t>(y * w + x)] = {c(22, 46), c(26, 58), c(44, 96), 255};
        }
    }
    texture->SetPixels32(pixels);
    texture->Apply();
    return engine::Sprite::Create(texture);
}

// A rounded panel with a soft edge (blended): buttons and label plates.
std::shared_ptr<engine::Sprite> PanelSprite() {
    constexpr int s = 96;
    constexpr float radius = 28;
    auto texture = std::make_shared<engine::Texture2D>(s, s);
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(s * s));
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            float cx = std::clamp(static_cast<float>(x) + 0.5f, radius, s - radius);
            float cy = std::clamp(static_cast<float>(y) + 0.5f, radius, s - radius);
            float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            float a = std::clamp(radius - d, 0.0f, 1.0f);
            pixels[static_cast<std::size_t>(y * s + x)] = {255, 255, 255, static_cast<std::uint8_t>(a * 255)};
        }
    }
    texture->SetPixels32(pixels);
    texture->Apply();
    return engine::Sprite::Create(texture);
}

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

struct PlayScreen {
    engine::GameObject* canvas = nullptr;
    Zentra* zentra = nullptr;
    engine::Text* score = nullptr;

    PlayScreen() {
        canvas = engine::GameObject::Create("PlayCanvas");
        canvas->AddComponent<engine::RectTransform>();
        auto* canvasComponent = canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>()->SetReferenceResolution({720, 1280});
        auto child = [&](const char* name, engine::Vector2 at, engine::Vector2 size) {
            auto* go = engine::GameObject::Create(name, canvas->transform());
            auto* rect = go->AddComponent<engine::RectTransform>();
            rect->SetSizeDelta(size);
            rect->SetAnchoredPosition(at);
            return go;
        };
        auto* background = child("Background", {0, 0}, {0, 0});
        auto* backRect = background->GetComponent<engine::RectTransform>();
        backRect->SetAnchors({0, 0}, {1, 1});
        backRect->SetSizeDelta({0, 0});
        background->AddComponent<engine::Image>()->SetSprite(BackgroundSprite());
        auto panel = PanelSprite();
        auto plate = [&](const char* name, engine::Vector2 at, engine::Vector2 size, engine::Color color,
                         const std::string& label) {
            auto* go = child(name, at, size);
            auto* image = go->AddComponent<engine::Image>();
            image->SetSprite(panel);
            image->SetColor(color);
            auto* textObject = engine::GameObject::Create(std::string(name) + "Label", go->transform());
            auto* rect = textObject->AddComponent<engine::RectTransform>();
            rect->SetSizeDelta(size);
            auto* text = textObject->AddComponent<engine::Text>();
            text->SetText(label);
            text->SetFontSize(size.y * 0.5f);
            text->SetAlignment(engine::TextAlignmentOptions::Center);
            return text;
        };
        score = plate("Score", {0, 560}, {260, 80}, {0.16f, 0.2f, 0.36f, 0.9f}, "0");
        plate("Coins", {250, 560}, {180, 64}, {0.95f, 0.72f, 0.2f, 1}, "1250");
        plate("Undo", {-240, -590}, {110, 110}, {0.35f, 0.72f, 0.45f, 1}, "3");
        plate("Hammer", {-80, -590}, {110, 110}, {0.92f, 0.45f, 0.3f, 1}, "2");
        plate("Bin", {80, -590}, {110, 110}, {0.3f, 0.55f, 0.9f, 1}, "1");
        plate("Shop", {240, -590}, {110, 110}, {0.7f, 0.4f, 0.85f, 1}, "+");

        auto* board = child("Board", {0, 110}, {150, 150})->AddComponent<Puzzle::View::Board>();
        auto* tray = child("Tray", {0, -420}, {150, 150});
        tray->transform()->SetLocalScale({0.6f, 0.6f, 0.6f});
        auto* blocks = tray->AddComponent<Puzzle::View::BlockManager>();
        auto* normal =
            child("NormalWasteBasket", {250, -400}, {150, 150})->AddComponent<Puzzle::View::Wastebasket>();
        auto* block3 =
            child("Block3WasteBasket", {280, 480}, {150, 150})->AddComponent<Puzzle::View::Wastebasket>();
        zentra = child("Zentra", {0, 0}, {150, 150})->AddComponent<Zentra>();
        zentra->board = board;
        zentra->blockManager = blocks;
        zentra->BindViews();
        zentra->canvas = canvasComponent;
        zentra->normalWasteBasket = normal;
        zentra->block3WasteBasket = block3;
        zentra->targetPopupScore = board->transform();
        blocks->board = board;
        blocks->gameManager = zentra;
        zentra->InitZentra(GAME_MODE::BOMB);
        std::int32_t size = Puzzle::BoardSizeOf(GAME_MODE::BOMB);
        zentra->BOARD_SIZE = {size, size};
    }
    ~PlayScreen() { engine::DestroyImmediate(canvas); }

    // The play page lays the board out in its own template; here its cells are fitted
    // into the middle band of the screen (960 pixels wide, centred at 1100 from the bottom).
    void FitBoard() {
        engine::Transform* board = zentra->board->transform();
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (auto* tile : engine::FindObjectsOfType<Puzzle::View::BoardTile>(false)) {
            engine::Vector3 p = tile->transform()->position();
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        if (x1 <= x0) return;
        float k = 820.0f / (x1 - x0);
        engine::Vector3 origin = board->position();
        board->SetLocalScale({k, k, k});
        engine::Vector3 middle{origin.x + ((x0 + x1) * 0.5f - origin.x) * k,
                               origin.y + ((y0 + y1) * 0.5f - origin.y) * k, 0};
        board->SetPosition({origin.x + 540 - middle.x, origin.y + 1100 - middle.y, origin.z});
    }
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ReadBack(engine::RenderDevice& device) {
    std::vector<engine::Color32> pixel;
    device.ReadPixels({540, 960, 1, 1}, pixel);
}

// TIVRA_BENCH_FRAME_HASHES=file: a hash of each whole frame (read back in full, so slower), to
// compare two runs.
void HashFrame(engine::RenderDevice& device, std::FILE* file, int frame) {
    std::vector<engine::Color32> pixels;
    if (file == nullptr || !device.ReadPixels({0, 0, device.width(), device.height()}, pixels)) return;
    std::uint64_t h = 1469598103934665603ull;
    for (const engine::Color32& c : pixels) {
        for (std::uint8_t byte : {c.r, c.g, c.b, c.a}) h = (h ^ byte) * 1099511628211ull;
    }
    std::fprintf(file, "%d %016llx\n", frame, static_cast<unsigned long long>(h));
}

// The recorded frame drawn with bare SDL calls into the same target, with the same read-back.
double Floor(engine::RenderDevice& device, const std::vector<engine::RenderDevice::RecordedBatch>& frame) {
    SDL_Renderer* renderer = device.sdlRenderer();
    double start = NowMs();
    device.BeginFrame();  // the target texture of an OpenGL device
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const auto& batch : frame) {
        SDL_Rect clip{batch.clip[0], batch.clip[1], batch.clip[2], batch.clip[3]};
        SDL_RenderSetClipRect(renderer, batch.clipped ? &clip : nullptr);
        auto mode = static_cast<SDL_BlendMode>(batch.blendMode);
        if (batch.texture != nullptr)
            SDL_SetTextureBlendMode(batch.texture, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer, mode);
        SDL_RenderGeometry(renderer, batch.texture,
                           reinterpret_cast<const SDL_Vertex*>(batch.vertices.data()),
                           static_cast<int>(batch.vertices.size()), batch.indices.data(),
                           static_cast<int>(batch.indices.size()));
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderFlush(renderer);
    ReadBack(device);
    return NowMs() - start;
}

// One bomb game from fixed seeds, the bot placing a block every 30 frames: the warm-up
// frames, then `run` gets the step that plays one frame (update, render, read-back).
void PlayGame(engine::RenderDevice& device, std::FILE* hashes,
              const std::function<void(const std::function<void()>&)>& run) {
    engine::ScopedFakeClock clock;
    Navlor::NavigationModule::ResetForTests();
    PlayScreen screen;
    engine::Random::Seed(1234);
    std::mt19937 bot(99);
    Zentra::ClearEvents();
    screen.zentra->NewGame(false);
    engine::FrameLoop::RunFrame(kFrame);
    screen.FitBoard();
    int frame = 0;
    std::function<void()> step = [&] {
        if (frame % 30 == 0 && !screen.zentra->IsBusy() && !screen.zentra->IsGameEnded()) {
            auto placements = screen.zentra->LegalPlacements();
            if (!placements.empty()) {
                const auto& pick =
                    placements[std::uniform_int_distribution<std::size_t>(0, placements.size() - 1)(bot)];
                screen.zentra->PlaceOfferedBlock(pick.block, pick.cells);
                screen.score->SetText(std::to_string(frame * 7));
            }
        }
        ++frame;
        clock->Advance(kFrame);
        engine::FrameLoop::RunFrame(kFrame);
        ReadBack(device);
        HashFrame(device, hashes, frame);
        AnswerPopups();
    };
    for (int i = 0; i < kWarmUp; ++i) step();
    run(step);
    Zentra::ClearEvents();
}

enum class Path { Software, OpenGL, Window };

void PlayScreenFrames(benchmark::State& state, Path path, double goalMs) {
    InstallOnce();
    engine::MainThread::Capture();
    engine::FrameLoop::ResetForTests();
    engine::Application::ResetForTests();
    engine::Application::SetPlaying(true);
    SDL_Window* window = nullptr;
    bool open = false;
    if (path == Path::Window) {
        if (std::getenv("DISPLAY") != nullptr && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            window = SDL_CreateWindow("play", 0, 0, 1080, 1920, 0);
            open = window != nullptr && engine::RenderSystem::OpenWindow(window);
        }
    } else {
        open = engine::RenderSystem::OpenOffscreen(
            1080, 1920, path == Path::OpenGL ? engine::RenderPath::OpenGL : engine::RenderPath::Software);
    }
    if (!open) {
        state.SkipWithError(path == Path::Window ? "no display (run under xvfb-run for the window)"
                                                 : "this render path does not start here");
        if (window != nullptr) SDL_DestroyWindow(window);
        if (path == Path::Window && window != nullptr) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    engine::RenderDevice& device = *engine::RenderSystem::device();
    // TIVRA_BENCH_NO_LAYER_CACHE=1 draws the canvas every frame, for the comparison.
    if (std::getenv("TIVRA_BENCH_NO_LAYER_CACHE") != nullptr) device.SetLayerCaching(false);
    // TIVRA_BENCH_BANDS=n draws the software frame in n bands (1: one renderer).
    if (const char* bands = std::getenv("TIVRA_BENCH_BANDS")) device.SetBands(std::atoi(bands));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> hashes(nullptr, &std::fclose);
    if (const char* file = std::getenv("TIVRA_BENCH_FRAME_HASHES")) hashes.reset(std::fopen(file, "w"));
    std::vector<double> times;
    times.reserve(kFrames);
    const std::uint64_t copiesBefore = device.layerCopies();
    std::uint64_t callsTimed = 0;
    PlayGame(device, hashes.get(), [&](const std::function<void()>& step) {
        const std::uint64_t callsBefore = device.drawCalls();
        for (auto _ : state) {
            double start = NowMs();
            step();
            times.push_back(NowMs() - start);
        }
        callsTimed = device.drawCalls() - callsBefore;
        if (const char* dir = std::getenv("TIVRA_BENCH_CAPTURE")) {
            // The last frame as a picture, to see what was timed.
            std::vector<engine::Color32> pixels;
            if (device.ReadPixels({0, 0, device.width(), device.height()}, pixels)) {
                engine::Texture2D shot(device.width(), device.height());
                shot.SetPixels32(pixels);
                shot.SavePNG(
                    (std::filesystem::path(dir) / ("play_screen_" + device.name() + ".png")).string());
            }
        }
    });
    const double copied = times.empty() ? 0
                                        : 100.0 * static_cast<double>(device.layerCopies() - copiesBefore) /
                                              static_cast<double>(times.size());
    // The floor: the same game played again from the same seeds, every frame recorded and
    // drawn again at once with bare SDL calls (while every texture it names is still there),
    // the canvas in full (no copy of its still part). So it draws the frames the engine drew,
    // the quiet ones between turns and the busy ones of a merge alike.
    const bool caching = device.layerCaching();
    device.SetLayerCaching(false);
    std::vector<double> floor;
    std::size_t floorBatches = 0;
    PlayGame(device, nullptr, [&](const std::function<void()>& step) {
        for (int f = 0; f < kFrames; ++f) {
            device.SetRecording(true);
            step();
            device.SetRecording(false);
            auto recorded = device.TakeRecording();
            floorBatches += recorded.size();
            floor.push_back(Floor(device, recorded));
        }
    });
    device.SetLayerCaching(caching);
    double p50 = Percentile(times, 0.5), p99 = Percentile(times, 0.99);
    double floor50 = Percentile(floor, 0.5), floor99 = Percentile(floor, 0.99);
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["goal_p99_ms"] = goalMs;
    state.counters["sdl_floor_p50_ms"] = floor50;
    state.counters["sdl_floor_p99_ms"] = floor99;
    state.counters["engine_over_sdl_p50"] = floor50 > 0 ? p50 / floor50 : 0;
    state.counters["goal_ratio"] = 1.2;
    // Batches per frame, the floor's beside the timed frames' (equal when both passes drew
    // the same frames; fewer timed ones in software, where the canvas is copied).
    state.counters["draw_calls"] = static_cast<double>(floorBatches) / kFrames;
    state.counters["engine_draw_calls"] =
        times.empty() ? 0 : static_cast<double>(callsTimed) / static_cast<double>(times.size());
    state.counters["copied_frames_%"] = copied;
    state.counters["bands"] = device.bands();
    state.SetLabel(device.name() + (path == Path::Window ? " window" : " offscreen") +
                   " (shared machine: figures move with the other jobs)");
    engine::RenderSystem::Close();
    engine::FrameLoop::ResetForTests();
    engine::Application::ResetForTests();
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void BM_PlayScreenSoftware(benchmark::State& state) {
    PlayScreenFrames(state, Path::Software, 16);
}
void BM_PlayScreenOpenGLOffscreen(benchmark::State& state) {
    PlayScreenFrames(state, Path::OpenGL, 8);
}
void BM_PlayScreenWindow(benchmark::State& state) {
    PlayScreenFrames(state, Path::Window, 8);
}

BENCHMARK(BM_PlayScreenSoftware)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayScreenOpenGLOffscreen)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayScreenWindow)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
