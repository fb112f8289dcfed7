/*
 * Owns a scene's root objects and lists those not hidden.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"

namespace engine {

Scene::Scene(std::string name, int handle, int buildIndex)
    : name_(std::move(name)), handle_(handle), buildIndex_(buildIndex) {}

// Destroys the roots one by one, last first; each leaves the list before the next goes.
Scene::~Scene() {
    while (!roots_.empty()) roots_.pop_back();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& root : roots_) {
        if (!HasFlag(root->hideFlags(), HideFlags::HideInHierarchy)) out.push_back(root.get());
    }
    return out;
}

// Builds the filtered list on each call, so hidden roots are not counted.
int Scene::rootCount() const {
    return static_cast<int>(GetRootGameObjects().size());
}

}  // namespace engine
