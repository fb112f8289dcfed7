/*
 * Keeps the list of loaded scenes and swaps them by running registered builders. Requests come in
 * two forms: a direct load goes straight to Activate or waits in queuedLoads, while async loads
 * and unloads wait until ProcessFrame works through them. Activate and Unload do the real changes:
 * they destroy roots, raise the events and keep the active pointer on a live Scene. The state sits
 * in one SceneState reached through M(), and it owns the scenes, so raw Scene pointers handed out
 * last only until the unload.
 */
#include "engine/core/SceneManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <exception>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSystem.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// With a step of 0.3, a load starting at 0 reads 0.3, 0.6 and then 0.9 over three ProcessFrame
// calls; the cap at 0.9 is also the threshold for activation.
constexpr float kHeldProgress = 0.9f;
constexpr float kProgressStep = 0.3f;
constexpr const char* kStartScene = "Untitled";
constexpr const char* kKeptScene = "DontDestroyOnLoad";

struct Registered {
    std::string name;
    SceneManager::Builder builder;
};

// Holds the handle instead of a Scene pointer because the scene may be gone by the time the
// request is processed; Unload then finds no match and returns.
struct PendingUnload {
    std::shared_ptr<AsyncOperation> op;
    int handle;
    int requestFrame;
};

struct SceneState {
    std::vector<Registered> registered;
    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene> kept;
    Scene* active = nullptr;
    // Set only while a builder runs; CreationScene prefers it to the active scene, so an additive
    // builder's objects land in the new scene.
    Scene* building = nullptr;
    std::vector<std::pair<std::string, LoadSceneMode>> queuedLoads;
    std::deque<std::shared_ptr<SceneLoadOperation>> loads;
    std::vector<PendingUnload> unloads;
    // Grows by one per scene made and is not reset, so a pending unload cannot hit a later scene
    // through a reused handle.
    int lastHandle = 0;
    // Depth of Activate calls in progress; above zero, LoadScene queues instead of loading.
    int activating = 0;
    Event<Scene&, LoadSceneMode> loaded;
    Event<Scene&> unloaded;
    Event<Scene&, Scene&> activeChanged;
};

// Allocated once and not freed, so it stays usable while other static objects are torn down at
// exit.
SceneState& M() {
    static auto* state = new SceneState();
    return *state;
}

// The pointer leads into the registered vector, so registering a new scene can invalidate it; use
// it at once or copy what you need.
const Registered* FindRegistered(std::string_view name) {
    for (auto& r : M().registered) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

// The build index is the position in registration order, and -1 means the name is not registered.
int BuildIndexOf(std::string_view name) {
    auto& list = M().registered;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Event handlers and builders are outside code: a throw is logged, the load goes on.
template <typename F>
void Safely(const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Console::LogException(fmt::format("{} failed: {}", what, e.what()));
    } catch (...) {
        Console::LogException(fmt::format("{} failed: unknown exception", what));
    }
}

// Returns true when the name is missing, after logging the error under the caller's name, so
// callers can leave on a true result.
bool UnknownScene(std::string_view caller, std::string_view name) {
    if (FindRegistered(name) != nullptr) return false;
    Console::LogError(fmt::format("{}: no scene named '{}' is registered", caller, name));
    return true;
}

}  // namespace

void SceneManager::RegisterScene(std::string name, Builder builder) {
    // A known name keeps its slot, so replacing its builder does not shift any build index.
    for (auto& r : M().registered) {
        if (r.name == name) {
            r.builder = std::move(builder);
            return;
        }
    }
    M().registered.push_back({std::move(name), std::move(builder)});
}

bool SceneManager::IsSceneRegistered(std::string_view name) {
    return FindRegistered(name) != nullptr;
}

Scene& SceneManager::CreationScene() {
    auto& m = M();
    if (m.building != nullptr) return *m.building;
    return GetActiveScene();
}

Scene& SceneManager::GetActiveScene() {
    auto& m = M();
    // The active scene is chosen lazily: with no scene at all an empty start scene is made,
    // otherwise the first in the list is taken. Unload relies on this by setting active to null
    // and calling here. Lookups such as sceneCount call it first, so they see at least one scene.
    if (m.active == nullptr) {
        ObjectSystem::EnsureInstalled();
        if (m.scenes.empty()) {
            std::unique_ptr<Scene> start(new Scene(kStartScene, ++m.lastHandle, -1));
            start->loaded_ = true;
            m.scenes.push_back(std::move(start));
        }
        m.active = m.scenes.front().get();
    }
    return *m.active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    auto& m = M();
    // A scene whose builder is still running has loaded_ false and is refused here. The kept scene
    // passes this test but is not in the scenes list, so it is refused below with a warning.
    if (scene == nullptr || !scene->loaded_) return false;
    bool known = std::any_of(m.scenes.begin(), m.scenes.end(), [&](auto& s) { return s.get() == scene; });
    if (!known) {
        Console::LogWarning(fmt::format("SetActiveScene: '{}' is not a loaded scene", scene->name()));
        return false;
    }
    Scene& previous = GetActiveScene();
    if (&previous == scene) return true;
    m.active = scene;
    Safely("activeSceneChanged", [&] { m.activeChanged.Raise(previous, *scene); });
    return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    GetActiveScene();
    for (auto& s : M().scenes) {
        if (s->name() == name) return s.get();
    }
    return nullptr;
}

Scene* SceneManager::GetSceneAt(int index) {
    GetActiveScene();
    auto& list = M().scenes;
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[index].get();
}

int SceneManager::sceneCount() {
    GetActiveScene();
    return static_cast<int>(M().scenes.size());
}

Scene& SceneManager::GetDontDestroyOnLoadScene() {
    auto& m = M();
    // Made on first use and stored outside the scenes list, which is why single loads do not clear
    // it and sceneCount leaves it out.
    if (!m.kept) {
        ObjectSystem::EnsureInstalled();
        m.kept.reset(new Scene(kKeptScene, ++m.lastHandle, -1));
        m.kept->loaded_ = true;
    }
    return *m.kept;
}

std::vector<Scene*> SceneManager::AllScenes() {
    GetActiveScene();
    std::vector<Scene*> out;
    for (auto& s : M().scenes) out.push_back(s.get());
    if (M().kept) out.push_back(M().kept.get());
    return out;
}

bool SceneManager::MoveGameObjectToScene(GameObject* object, Scene* scene) {
    if (object == nullptr || scene == nullptr || object->IsBeingDestroyed()) return false;
    if (object->parent_ != nullptr) {
        Console::LogWarning(
            fmt::format("MoveGameObjectToScene: '{}' is not a root object", object->GetName()));
        return false;
    }
    // Already being there counts as success, but only after the root check: a child object is
    // refused even for its own scene.
    if (object->scene_ == scene) return true;
    auto all = AllScenes();
    if (std::find(all.begin(), all.end(), scene) == all.end()) return false;
    // Detach hands over ownership, and the target's roots_ takes it. If nothing comes back, the
    // object's scene_ is left as it was.
    std::unique_ptr<GameObject> owned = ObjectSystem::Detach(object);
    if (!owned) return false;
    object->scene_ = scene;
    scene->roots_.push_back(std::move(owned));
    return true;
}

void SceneManager::ClearRoots(Scene& scene, bool keepDontSave) {
    if (keepDontSave) {
        // Collected first, because moving an object changes the roots_ list being walked.
        std::vector<GameObject*> keep;
        for (auto& r : scene.roots_) {
            if (HasFlag(r->hideFlags(), HideFlags::DontSave)) keep.push_back(r.get());
        }
        for (GameObject* go : keep) MoveGameObjectToScene(go, &GetDontDestroyOnLoadScene());
    }
    // Objects made by the dying objects' hooks land here too; a few rounds take them.
    for (int round = 0; round < 8 && !scene.roots_.empty(); ++round) {
        // References are taken before destroying, since one object's hooks may destroy another
        // root; Get then yields null and that one is skipped.
        std::vector<Ref<GameObject>> current;
        for (auto& r : scene.roots_) current.emplace_back(r.get());
        for (auto& r : current) {
            if (GameObject* go = r.Get()) DestroyImmediate(go);
        }
    }
}

// Event order for a single load is sceneUnloaded for each old scene, activeSceneChanged, the
// builder, then sceneLoaded. An additive load skips the first two and leaves the active scene
// alone.
Scene* SceneManager::Activate(std::string_view name, LoadSceneMode mode) {
    auto& m = M();
    const Registered* entry = FindRegistered(name);
    if (entry == nullptr) {
        UnknownScene("LoadScene", name);
        return nullptr;
    }
    Builder builder = entry->builder;  // a builder may register scenes
    Scene* previousActive = &GetActiveScene();
    // Raised before any hook or handler can run, so a LoadScene call from one of them is queued
    // and does not start inside this load.
    ++m.activating;
    std::vector<std::unique_ptr<Scene>> removed;
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> old;
        for (auto& s : m.scenes) old.push_back(s.get());
        for (Scene* s : old) ClearRoots(*s, true);
        // The old scenes leave the list but stay owned here, so the references given to the
        // handlers, including previousActive, remain valid until removed is cleared.
        removed = std::move(m.scenes);
        m.scenes.clear();
        for (auto& s : removed) {
            s->loaded_ = false;
            Safely("sceneUnloaded", [&] { m.unloaded.Raise(*s); });
        }
    }
    std::unique_ptr<Scene> owned(new Scene(std::string(name), ++m.lastHandle, BuildIndexOf(name)));
    Scene* scene = owned.get();
    // Listed before the builder runs, so lookups by name already find it, though loaded_ stays
    // false until the builder returns.
    m.scenes.push_back(std::move(owned));
    if (mode == LoadSceneMode::Single) {
        m.active = scene;
        // Handlers run before the builder, so the new scene they receive has not been filled yet.
        Safely("activeSceneChanged", [&] { m.activeChanged.Raise(*previousActive, *scene); });
    }
    Scene* outerBuilding = m.building;
    m.building = scene;
    // If the builder throws, the error is logged and the scene still counts as loaded with
    // whatever was built up to then.
    if (builder) Safely(fmt::format("Scene '{}' builder", name).c_str(), [&] { builder(*scene); });
    m.building = outerBuilding;
    scene->loaded_ = true;
    Safely("sceneLoaded", [&] { m.loaded.Raise(*scene, mode); });
    // Every old root is gone; the old scenes were still readable by the handlers above.
    removed.clear();
    --m.activating;
    // Loads asked for by the builder or the handlers follow now (outside a frame).
    if (m.activating == 0 && !FrameLoop::InFrame()) {
        for (int round = 0; round < 8 && !m.queuedLoads.empty(); ++round) {
            // The queue is moved out before the loop because Activate can append to queuedLoads
            // while these entries are being walked.
            auto queued = std::move(m.queuedLoads);
            m.queuedLoads.clear();
            for (auto& [queuedName, queuedMode] : queued) Activate(queuedName, queuedMode);
        }
    }
    return scene;
}

// True means the load was accepted; when it was queued, the scene does not exist yet.
bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (UnknownScene("LoadScene", name)) return false;
    ObjectSystem::EnsureInstalled();
    // During a frame or another load, the caller's objects must outlive the call.
    if (FrameLoop::InFrame() || M().activating > 0) {
        M().queuedLoads.emplace_back(std::string(name), mode);
        return true;
    }
    return Activate(name, mode) != nullptr;
}

bool SceneManager::LoadFirstScene(std::string_view name) {
    if (UnknownScene("LoadFirstScene", name)) return false;
    // Skips the queue test that LoadScene makes, so the load runs now even inside a frame.
    return Activate(name, LoadSceneMode::Single) != nullptr;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (UnknownScene("LoadSceneAsync", name)) return nullptr;
    ObjectSystem::EnsureInstalled();
    auto op = std::make_shared<SceneLoadOperation>(std::string(name), mode);
    op->requestFrame_ = Time::frameCount();
    // The queue shares ownership, so a caller that drops the returned operation does not cancel
    // the load.
    M().loads.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    Scene* scene = GetSceneByName(name);
    if (scene == nullptr || !scene->loaded_) {
        Console::LogWarning(fmt::format("UnloadSceneAsync: scene '{}' is not loaded", name));
        return nullptr;
    }
    // Checked again in Unload, since several requests can pass here. With two scenes and an unload
    // asked for each, both are accepted, the first removes its scene and the second is refused as
    // the last one.
    if (sceneCount() <= 1) {
        Console::LogWarning(fmt::format("UnloadSceneAsync: '{}' is the last loaded scene", name));
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    M().unloads.push_back({op, scene->handle(), Time::frameCount()});
    return op;
}

void SceneManager::Unload(int handle) {
    auto& m = M();
    auto it = std::find_if(m.scenes.begin(), m.scenes.end(), [&](auto& s) { return s->handle() == handle; });
    if (it == m.scenes.end()) return;  // a single load took it already
    if (m.scenes.size() <= 1) {
        Console::LogWarning(fmt::format("UnloadSceneAsync: '{}' is the last loaded scene", (*it)->name()));
        return;
    }
    Scene* scene = it->get();
    // Unlike a single load, this does not rescue DontSave objects; they are destroyed with the
    // scene.
    ClearRoots(*scene, false);
    // Hooks may have loaded or unloaded scenes meanwhile: look again before taking it out.
    it = std::find_if(m.scenes.begin(), m.scenes.end(), [&](auto& s) { return s.get() == scene; });
    if (it == m.scenes.end()) return;
    std::unique_ptr<Scene> owned = std::move(*it);
    m.scenes.erase(it);
    owned->loaded_ = false;
    Safely("sceneUnloaded", [&] { m.unloaded.Raise(*owned); });
    // Tested after sceneUnloaded, so a handler that already picked another active scene keeps its
    // choice. Otherwise the first remaining scene takes over, and owned keeps the old one alive
    // for the event.
    if (m.active == scene) {
        m.active = nullptr;
        Scene& next = GetActiveScene();
        Safely("activeSceneChanged", [&] { m.activeChanged.Raise(*owned, next); });
    }
}

// Runs queued direct loads first, then async progress and activations, then unloads, so an unload
// sees the scenes those loads added.
void SceneManager::ProcessFrame() {
    auto& m = M();
    const int frame = Time::frameCount();

    auto queued = std::move(m.queuedLoads);
    m.queuedLoads.clear();
    for (auto& [name, mode] : queued) Activate(name, mode);

    for (auto& op : m.loads) {
        // A load requested in frame 10 first moves in frame 11. From 0 it reaches 0.9 in frame 13
        // and can activate in that same call, as the loop below follows at once.
        if (op->requestFrame_ < frame && op->progress() < kHeldProgress) {
            op->SetProgress(std::min(kHeldProgress, op->progress() + kProgressStep));
        }
    }
    // Loads activate in request order: one held at 0.9 holds the ones behind it.
    while (!m.loads.empty()) {
        // Holding a copy keeps the operation alive after pop_front, even if the caller has let go
        // of it.
        auto op = m.loads.front();
        if (op->requestFrame_ >= frame || op->progress() < kHeldProgress || !op->allowSceneActivation) break;
        m.loads.pop_front();
        // Stored before Complete so that completion handlers can read scene().
        op->scene_ = Activate(op->sceneName(), op->mode());
        Safely("Scene load completion", [&] { op->Complete(); });
    }

    auto unloads = std::move(m.unloads);
    m.unloads.clear();
    for (auto& u : unloads) {
        // A request made in this same frame goes back in the list and waits for a later one.
        if (u.requestFrame >= frame) {
            m.unloads.push_back(u);
            continue;
        }
        Unload(u.handle);
        // Completes whether or not Unload removed a scene, so code waiting on the operation is
        // released either way.
        Safely("Scene unload completion", [&] { u.op->Complete(); });
    }
}

void SceneManager::ResetForTests() {
    auto& m = M();
    m.queuedLoads.clear();
    m.loads.clear();
    m.unloads.clear();
    m.active = nullptr;
    m.building = nullptr;
    // Torn down without hooks (see ObjectSystem::ResetForTests).
    auto scenes = std::move(m.scenes);
    m.scenes.clear();
    auto kept = std::move(m.kept);
    scenes.clear();
    kept.reset();
    m.loaded.Clear();
    m.unloaded.Clear();
    m.activeChanged.Clear();
}

Event<Scene&, LoadSceneMode>& SceneManager::sceneLoaded() {
    return M().loaded;
}
Event<Scene&>& SceneManager::sceneUnloaded() {
    return M().unloaded;
}
Event<Scene&, Scene&>& SceneManager::activeSceneChanged() {
    return M().activeChanged;
}

}  // namespace engine
