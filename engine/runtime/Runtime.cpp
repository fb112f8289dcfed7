#include "engine/runtime/Runtime.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/core/Startup.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "engine/runtime/SdlWindow.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/widgets/WidgetsModule.h"

namespace engine {
namespace {

std::function<void()>& FirstSceneLoader() {
    static std::function<void()> loader;
    return loader;
}

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) {
    interrupted = true;
}

bool ParseFrames(const std::string& text, int& out) {
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

RuntimeOptions ParseRuntimeOptions(int argc, char** argv, std::filesystem::path defaultAssets) {
    RuntimeOptions options;
    options.assetsRoot = std::move(defaultAssets);
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            int frames = 0;
            if (ParseFrames(argv[i + 1] != nullptr ? argv[i + 1] : "", frames))
                options.frames = frames;
            else
                Console::LogWarning("--frames takes a whole number; ignored");
            options.args.push_back(arg);
            options.args.push_back(argv[++i]);
            continue;
        } else if (arg == "--capture" && i + 1 < argc) {
            options.capture = argv[i + 1] != nullptr ? argv[i + 1] : "";
            options.args.push_back(arg);
            options.args.push_back(argv[++i]);
            continue;
        }
        options.args.push_back(arg);
    }
    return options;
}

void Runtime::SetFirstSceneLoader(std::function<void()> loader) {
    FirstSceneLoader() = std::move(loader);
}

int Runtime::Run(const RuntimeOptions& options) {
    MainThread::Capture();
    Clock::MarkStartup();
    // Ctrl-C and SIGTERM quit in order, so unsaved preferences are saved.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    ApplicationInfo::Initialize(options.assetsRoot, options.args);
    Resources::SetRoot(options.assetsRoot);
    if (!options.builtAssetsRoot.empty()) Resources::SetBuiltRoot(options.builtAssetsRoot);
    UiModule::Install();
    WidgetsModule::Install();  // input, raycasters and widgets, before templates name them

    auto store =
        SqlitePrefsStore::Open(std::filesystem::path(ApplicationInfo::persistentDataPath()) / "prefs.sqlite");
    if (store) PlayerPrefs::Install(std::move(store));

    std::unique_ptr<SdlWindow> window;
    if (!options.headless) {
        window = std::make_unique<SdlWindow>();
        // Not one of the known paths: the window's usual choice.
        RenderPath path = RenderPathFromName(options.renderer).value_or(RenderPath::Auto);
        if (!window->Open(ApplicationInfo::productName(), Screen::width() / 2, Screen::height() / 2, path)) {
            Console::Log("Running headless");
            window.reset();
        }
    }

    Startup::RunPhase(LoadPhase::SubsystemRegistration);
    Startup::RunPhase(LoadPhase::AfterAssembliesLoaded);
    Startup::RunPhase(LoadPhase::BeforeSplashScreen);
    Startup::RunPhase(LoadPhase::BeforeSceneLoad);
    Application::SetPlaying(true);
    if (FirstSceneLoader()) FirstSceneLoader()();
    Startup::RunPhase(LoadPhase::AfterSceneLoad);

    constexpr double kHeadlessDelta = 1.0 / 60.0;
    double last = Clock::MonotonicSeconds();
    double next = last;
    int frames = 0;
    auto inputHook = FrameLoop::AddHook(FramePhase::Input, [&window] {
        if (window) window->PumpEvents();
    });
    while (!Application::HasQuit()) {
        double delta = kHeadlessDelta;
        if (window) {
            double now = Clock::MonotonicSeconds();
            delta = now - last;
            last = now;
        }
        if (interrupted.exchange(false)) Application::Quit();
        FrameLoop::RunFrame(delta);
        ++frames;
        if (options.frames >= 0 && frames >= options.frames) break;
        // Headless frames are paced to real time; windowed ones are capped at 60 a second too.
        next += kHeadlessDelta;
        double now = Clock::MonotonicSeconds();
        if (next > now)
            std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
        else
            next = now;
    }
    if (!Application::HasQuit()) Application::quitting().Raise();
    FrameLoop::RemoveHook(inputHook);
    Application::SetPlaying(false);
    PlayerPrefs::Shutdown();
    if (!options.capture.empty()) {
        if (ScreenCapture::CaptureScreenshot(options.capture.string()))
            Console::Log("Saved the last frame to " + options.capture.string());
        else
            Console::LogWarning("No frame to save to " + options.capture.string());
    }
    window.reset();
    SDL_Quit();
    return 0;
}

}  // namespace engine
