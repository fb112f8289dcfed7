#pragma once
// The engine's driver of scene objects: lifecycle hooks (Awake, OnEnable, Start, the
// updates, OnDisable, OnDestroy), deferred destruction, and its frame hooks. Internal
// to the object layer; game code uses GameObject, Component and SceneManager.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Behaviour;
class Component;
class GameObject;
class Object;

class ObjectSystem {
  public:
    // Installs the frame hooks and the test-reset listener once.
    static void EnsureInstalled();

    // Brings a component's hooks in line with its state (Awake on first activation,
    // OnEnable or OnDisable when active-and-enabled changes).
    static void SyncComponent(Component* component);
    // Recomputes activeInHierarchy under `object` and runs the hooks of what changed.
    static void RefreshActivation(GameObject* object);

    static void Destroy(Object* object, double delaySeconds);
    static void DestroyImmediate(Object* object);

    // Runs a hook, logging what it throws.
    static void Guard(const Component* component, const char* hook, const std::function<void()>& fn);

    // Hooks of the behaviours that run now; used by the frame hooks and the benchmark.
    static void RunStarts();
    static void RunUpdates(int which);
    static void RunPendingDestroys();

    // Takes an object out of its parent's children or its scene's roots.
    static std::unique_ptr<GameObject> Detach(GameObject* object);
    // OnTransformParentChanged for the object and its descendants.
    static void NotifyParentChanged(GameObject* object);
    // OnTransformChildrenChanged for the object.
    static void NotifyChildrenChanged(GameObject* object);

    static void OnBehaviourDestroyed(Behaviour* behaviour);

    // Hooks a class may leave empty: 0-3 are the update lists (FixedUpdate, Update,
    // LateUpdate, OnGUI).
    static constexpr int kParentChangedHook = 4;
    static constexpr int kChildrenChangedHook = 5;
    // A component joined an object (made, attached, or a replacing transform) / is gone.
    static void OnComponentJoined(Component* component);
    static void OnComponentGone(Component* component);

    static void ResetForTests();

  private:
    static void AddToUpdates(Behaviour* behaviour);
    static void CompactUpdates();
    static void CompactList(int which);
    static void RemoveFromList(Behaviour* behaviour, int which);
    // False once the component's class is known to leave the hook empty.
    static bool MayImplement(const Component* component, int hook);
    // The hooks a new class keeps empty, where the compiler can tell (GCC); none elsewhere.
    static std::uint8_t EmptyByOverrider(Component* component);
    template <void (Behaviour::*Hook)()>
    static void RunList(int which, const char* name);
};

}  // namespace engine
