#pragma once
// Named scenes built by registered builders: the active scene, single and additive
// loads (at once or over frames), unloads, and the DontDestroyOnLoad scene that holds
// objects kept across single loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Event.h"
#include "engine/core/Scene.h"

namespace engine {

class GameObject;

// A scene load in progress. Progress climbs over frames and holds at 0.9 while
// allowSceneActivation is false; activation (the builder, and for a single load the
// old scenes' destruction) happens at the end of a later frame.
class SceneLoadOperation : public AsyncOperation {
  public:
    SceneLoadOperation(std::string sceneName, LoadSceneMode mode)
        : sceneName_(std::move(sceneName)), mode_(mode) {}
    const std::string& sceneName() const { return sceneName_; }
    LoadSceneMode mode() const { return mode_; }
    // The loaded scene once done (valid until it is unloaded).
    Scene* scene() const { return scene_; }

  private:
    friend class SceneManager;
    std::string sceneName_;
    LoadSceneMode mode_;
    Scene* scene_ = nullptr;
    int requestFrame_ = 0;
};

class SceneManager {
  public:
    using Builder = std::function<void(Scene&)>;

    // Registrations survive test resets; registering a name again replaces its builder.
    static void RegisterScene(std::string name, Builder builder);
    static bool IsSceneRegistered(std::string_view name);

    // Outside a frame the load happens at once; inside one, at the end of the frame
    // (so the caller's objects live through it). False for an unknown scene.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // nullptr (and an error) for an unknown scene. Loads activate in request order.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name,
                                                              LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads the first loaded scene of that name at the end of a later frame. nullptr
    // when it is not loaded or is the last loaded scene.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    // The runtime's first scene: a single load, at once.
    static bool LoadFirstScene(std::string_view name);

    static Scene& GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(std::string_view name);
    static Scene* GetSceneAt(int index);
    // Loaded scenes, not counting the DontDestroyOnLoad scene.
    static int sceneCount();
    static Scene& GetDontDestroyOnLoadScene();
    // Moves a root object to another loaded scene.
    static bool MoveGameObjectToScene(GameObject* object, Scene* scene);

    static Event<Scene&, LoadSceneMode>& sceneLoaded();
    static Event<Scene&>& sceneUnloaded();
    // (previous active scene, new active scene)
    static Event<Scene&, Scene&>& activeSceneChanged();

    // Every scene, the DontDestroyOnLoad one last (it exists once used).
    static std::vector<Scene*> AllScenes();

  private:
    friend class GameObject;
    friend class Transform;
    friend class ObjectSystem;

    // Where parentless objects go: the scene being built, else the active one.
    static Scene& CreationScene();
    static void ProcessFrame();
    static void ResetForTests();
    static Scene* Activate(std::string_view name, LoadSceneMode mode);
    // Destroys the scene's roots (moving DontSave ones to the kept scene first when asked).
    static void ClearRoots(Scene& scene, bool keepDontSave);
    static void Unload(int handle);
};

}  // namespace engine
