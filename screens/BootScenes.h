#pragma once
// The way into the game: the empty first scene loads "Loading", whose handler logs the start
// of loading, starts the age check, runs the three consent steps and loads "Play" behind a
// locked screen. "Play" belongs to the start-up director. Every scene gets the main camera
// the popups' slide and the pages' camera-space canvases look through.
#include <string>

#include "consent/AgeSignals.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/tasks/Task.h"

namespace Screens {

class EmptyScene : public engine::Behaviour {
  protected:
    void Start() override;
};

class LoadingHandler : public engine::Behaviour {
  public:
    static constexpr const char* kLoadingMessage = "Loading";
    static constexpr int kAgeThreshold = 18;

    // Starts the age check and returns at once; the answer reaches the receiver later.
    static void CheckAgeSignals();
    // Starts loading "Play" and locks the screen with the curtain and "Loading", no spinner.
    static void DoneAction();
    // The loading sequence; every step runs under its own guard, and "Play" always loads.
    static engine::Task<void> RunLoadingSequence();

  protected:
    void Start() override;
};

// The age check's listener: it only writes the outcome to the log (from any thread).
class IOSAgeSignalReceiver final : public Consent::IAgeSignalsListener {
  public:
    void OnVerified() override;
    void OnSupervised(int ageLower, int ageUpper, Consent::AndroidAgeSignalStatus androidStatus,
                      Consent::IOSAgeDeclaration iosDeclaration) override;
    void OnUnknown(Consent::AgeSignalUnknownReason reason) override;
    void OnError(const std::string& errorMessage) override;
};

class BootScenes {
  public:
    static constexpr const char* kFirstScene = "Empty";
    static constexpr const char* kLoadingScene = "Loading";
    static constexpr const char* kPlayScene = "Play";
    static constexpr const char* kLoadingScreenTemplate = "LoadingScreen";
    static constexpr const char* kMainCameraName = "Main Camera";
    // A canvas's default distance in front of its camera.
    static constexpr float kCanvasPlaneDistance = 100.0f;

    // The three scenes' builders; "Play" only shows the loading screen until someone
    // registers its own.
    static void Register();
    // The game's name on its background colour, in the scene being built.
    static engine::GameObject* ShowLoadingScreen();
    // The main camera of the scene: the one there, else a new one tagged "MainCamera"
    // (orthographic, clearing to black), fitted to the screen.
    static engine::Camera* EnsureMainCamera();
    // World units are screen pixels through it, so a page drawn through the camera lies
    // exactly where it lies over the screen; again after the screen changes size.
    static void FitMainCamera(engine::Camera* camera);
};

}  // namespace Screens
