#include "engine/runtime/Runtime.h"

#include <SDL.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "engine/runtime/ScriptRunner.h"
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

// The runtime's own lines for the person at the terminal: written whatever the loggers' level.
void Say(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}
void Complain(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The likely reason a file cannot be written there, for the one line the user sees.
std::string WhyNotWritable(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return "a folder has that name";
    std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec))
        return "the folder " + folder.string() + " does not exist";
    if (::access(folder.c_str(), W_OK) != 0)
        return "the folder " + folder.string() + " is not writable (" + std::strerror(errno) + ")";
    return "the file could not be written";
}

}  // namespace

void Runtime::SetFirstSceneLoader(std::function<void()> loader) {
    FirstSceneLoader() = std::move(loader);
}

int Runtime::Run(const RuntimeOptions& options) {
    // A bad script line is reported before anything starts.
    std::unique_ptr<ScriptRunner> script;
    if (!options.script.empty()) {
        Script loaded = LoadScript(options.script.string());
        if (!loaded.error.empty()) {
            Complain(loaded.error);
            return 1;
        }
        script = std::make_unique<ScriptRunner>(std::move(loaded));
    }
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
    bool headless = options.headless;
    if (!headless && !SdlWindow::DisplayAvailable()) {
        Say("No display found: running headless");
        headless = true;
    }
    if (!headless) {
        window = std::make_unique<SdlWindow>();
        // Not one of the known paths: the window\'s usual choice.
        RenderPath path = RenderPathFromName(options.renderer).value_or(RenderPath::Auto);
        if (!window->Open(ApplicationInfo::productName(), options.width, options.height, path)) {
            Say("The window could not be opened: running headless");
            window.reset();
            headless = true;
        }
    }
    if (headless) {
        if (options.width > 0 && options.height > 0) Screen::SetSize(options.width, options.height);
        // Drawing costs time, so headless runs draw only when a frame is to be saved.
        // Offscreen frames are drawn in software unless OpenGL is asked for by name: its
        // pixels are exact and the same on every machine, as the reference screenshots are.
        RenderPath offscreenPath = options.renderer == "opengl" ? RenderPath::OpenGL : RenderPath::Software;
        if (!options.capture.empty() || script) {
            if (!RenderSystem::OpenOffscreen(Screen::width(), Screen::height(), offscreenPath)) {
                Complain(std::string("Cannot draw offscreen for the capture: ") + SDL_GetError());
                PlayerPrefs::Shutdown();
                SDL_Quit();
                return 1;
            }
            Say("Drawing offscreen with the " + RenderSystem::device()->name() + " renderer");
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
    // A headless run with a frame count is a batch job: its frames go as fast as they can.
    // So is a scripted one: its waits count game time.
    const bool paced = window != nullptr || options.paced || (options.frames < 0 && !script);
    if (window) {
        Say(fmt::format("Showing the game in a {} x {} window; close the window to leave", Screen::width(),
                        Screen::height()));
    } else {
        std::string what = options.frames < 0 ? std::string("until interrupted (Ctrl-C leaves)")
                                              : fmt::format("for {} frames", options.frames);
        Say(fmt::format("Running headless at {} x {} {}{}", Screen::width(), Screen::height(), what,
                        paced ? "" : ", unpaced"));
    }
    double last = Clock::MonotonicSeconds();
    double next = last;
    int frames = 0;
    bool appliedFullScreen = Screen::fullScreen();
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
        if (script) {
            script->BeforeFrame(delta);
            if (script->failed() || Application::HasQuit()) break;
        }
        FrameLoop::RunFrame(delta);
        ++frames;
        if (options.frames >= 0 && frames >= options.frames) break;
        if (window) {
            bool fullScreen = Screen::fullScreen();
            if (fullScreen != appliedFullScreen) {
                window->SetFullScreen(fullScreen);
                appliedFullScreen = fullScreen;
            }
        }
        // Paced headless frames follow real time at 60 a second; windowed ones the target
        // frame rate (60 when none is set).
        if (!paced) continue;
        int target = Application::targetFrameRate();
        next += window && target > 0 ? 1.0 / target : kHeadlessDelta;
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
    int status = Application::exitCode();
    if (script && script->failed()) {
        Complain(script->error());
        status = 1;
    }
    if (!options.capture.empty()) {
        const std::string path = options.capture.string();
        if (RenderSystem::device() == nullptr) {
            Complain("Could not save the last frame to " + path + ": nothing was drawn");
            status = 1;
        } else if (ScreenCapture::CaptureScreenshot(path)) {
            Say("Saved the last frame to " + path);
        } else {
            Complain("Could not save the last frame to " + path + ": " + WhyNotWritable(options.capture));
            status = 1;
        }
    }
    if (!window) RenderSystem::Close();
    window.reset();
    SDL_Quit();
    return status;
}

}  // namespace engine
