#pragma once
// A loaded scene: a name and the root objects it owns. Scenes belong to the
// SceneManager; a Scene reference is good until the scene is unloaded.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
  public:
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // Unique per load, never reused.
    int handle() const { return handle_; }
    // Position among the registered scenes; -1 for the start-up and kept-objects scenes.
    int buildIndex() const { return buildIndex_; }
    // True once its builder ran, until it is unloaded.
    bool isLoaded() const { return loaded_; }

    // Roots in sibling order, hidden ones (HideInHierarchy) left out.
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const;

  private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend class ObjectSystem;

    Scene(std::string name, int handle, int buildIndex);

    std::string name_;
    int handle_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
