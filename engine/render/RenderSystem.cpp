/*
 * Turns registered renderers and collector output into a sorted list of draw items and paints them
 * through the cameras onto a device. Its state sits in one RenderState reached through S().
 * Opening a device installs a frame loop hook that calls RenderFrame, which runs the pre-render
 * hooks, collects items once for the cameras together, draws cameras with a target texture, then
 * those on the screen, then the overlay items, and presents. Until a device is open RenderFrame
 * returns at once, while registration works at any time.
 */
#include "engine/render/RenderSystem.h"

#include <SDL.h>

#include <algorithm>
#include <map>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SortingLayer.h"

namespace engine {
namespace {

struct RenderState {
    std::unique_ptr<RenderDevice> device;
    bool offscreen = false;
    // The path the offscreen device ended up with, reused when a change of screen size makes a new
    // device.
    RenderPath offscreenPath = RenderPath::Software;
    bool installed = false;
    // Set while RenderFrame runs, so a hook or a draw that calls it again gets an immediate return
    // instead of a nested frame.
    bool rendering = false;
    bool frameLoopDrawing = true;
    std::uint64_t frames = 0;
    // Shared by collectors and pre-render hooks, so an id belongs to one of the two maps at most.
    // The maps iterate by ascending id, which makes them run in the order they were added.
    int nextId = 1;
    std::map<int, RenderSystem::Collector> collectors;
    std::map<int, std::function<void()>> preRender;
    std::vector<Ref<Renderer>> renderers;
    std::vector<Ref<Camera>> cameras;
    RenderSystem::SortingGroupResolver resolver;
};

// Allocated once and not deleted, so renderers destroyed during static destruction at exit can
// still unregister themselves.
RenderState& S() {
    static auto* state = new RenderState();
    return *state;
}

template <typename T>
void Compact(std::vector<Ref<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<T>& r) { return !r; }), list.end());
}

// Ignores null and an item already listed, so registering twice does not draw a renderer twice.
// The scan is linear in the list's length.
template <typename T>
void AddOnce(std::vector<Ref<T>>& list, T* item) {
    if (item == nullptr) return;
    for (const auto& r : list) {
        if (r.Get() == item) return;
    }
    list.emplace_back(item);
}

// An item that is not in the list leaves it unchanged, so a renderer can unregister when disabled
// and again in its destructor.
template <typename T>
void RemoveItem(std::vector<Ref<T>>& list, T* item) {
    list.erase(std::remove_if(list.begin(), list.end(), [item](const Ref<T>& r) { return r.Key() == item; }),
               list.end());
}

// With equal layer and order, an item at distance 10 is drawn before one at distance 4, so the
// nearer covers it. Renderers of one sorting group share the group's position and so its distance,
// which leaves innerOrder to decide between them. The hierarchy paths compare element by element:
// {0, 1} goes before {0, 1, 2}, a parent before its child.
bool Before(const DrawItem& a, float da, const DrawItem& b, float db) {
    if (a.sortingLayerValue != b.sortingLayerValue) return a.sortingLayerValue < b.sortingLayerValue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (da != db) return da > db;  // farther first
    if (a.innerOrder != b.innerOrder) return a.innerOrder < b.innerOrder;
    return a.hierarchy < b.hierarchy;
}

// Computes the distances once before sorting, so the comparison needs no transforms. Without a
// camera they are all 0 and the order falls through to innerOrder and hierarchy. The stable sort
// leaves full ties in the order they were collected.
void DrawSorted(DrawContext& context, std::vector<const DrawItem*>& items, const Camera* camera) {
    std::vector<std::pair<const DrawItem*, float>> keyed;
    keyed.reserve(items.size());
    for (const DrawItem* item : items) {
        float distance = camera != nullptr ? camera->WorldToCameraPoint(item->position).z : 0.0f;
        keyed.emplace_back(item, distance);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return Before(*a.first, a.second, *b.first, b.second);
    });
    for (const auto& [item, distance] : keyed) {
        if (!item->draw) continue;
        // A draw that throws costs its own item; the loop goes on with the rest.
        try {
            item->draw(context);
        } catch (const std::exception& e) {
            Console::LogException(std::string("Render: a draw failed: ") + e.what());
        }
    }
}

// Draws the items one camera sees from a list that may have been collected for several cameras, so
// the mask is tested again here.
void RenderCameraWith(const Camera& camera, RenderDevice& target, const std::vector<DrawItem>& items,
                      bool clear) {
    DrawContext context(target, &camera, target.width(), target.height());
    // With other clear flags the target keeps what earlier cameras drew, and this camera paints
    // over it.
    if (clear && (camera.clearFlags() == CameraClearFlags::SolidColor ||
                  camera.clearFlags() == CameraClearFlags::Skybox)) {
        // A viewport smaller than the target clears just its own rectangle, so cameras that share
        // the target side by side keep each other's picture.
        if (context.viewport() == PixelRect{0, 0, target.width(), target.height()})
            target.Clear(camera.backgroundColor());
        else
            target.Clear(camera.backgroundColor(), context.viewport());
    }
    std::vector<const DrawItem*> visible;
    for (const DrawItem& item : items) {
        // Bound to its camera by address; the culling mask plays no part for these items.
        if (item.space == DrawSpace::Camera && item.camera == &camera) visible.push_back(&item);
        if (item.space == DrawSpace::World && camera.cullingMask().Contains(item.layer))
            visible.push_back(&item);
    }
    DrawSorted(context, visible, &camera);
    // A clip left by the last draw would otherwise cut into the next camera or the overlay.
    target.SetClip(nullptr);
}

}  // namespace

// Both open calls come through here, and the flag keeps the hook from being added twice, which
// would draw two frames per loop pass. The hook stays after Close.
void RenderSystem::EnsureInstalled() {
    auto& s = S();
    if (s.installed) return;
    s.installed = true;
    FrameLoop::AddSystemHook(
        FramePhase::Render,
        [] {
            if (S().frameLoopDrawing) RenderFrame();
        },
        1000);
}

// When the new device can't be made, the current device, its mode and the screen size stay as they
// were.
bool RenderSystem::OpenOffscreen(int width, int height, RenderPath path) {
    EnsureInstalled();
    auto device = RenderDevice::CreateOffscreen(width, height, path);
    if (!device) return false;
    // A resize keeps the path that started (auto may have fallen back to software).
    S().offscreenPath = device->path();
    S().device = std::move(device);
    S().offscreen = true;
    Screen::SetSize(width, height);
    return true;
}

bool RenderSystem::OpenWindow(SDL_Window* window, RenderPath path) {
    EnsureInstalled();
    auto device = RenderDevice::CreateForWindow(window, path);
    if (!device) return false;
    // Has to come before the move below, which leaves `device` empty.
    Screen::SetSize(device->width(), device->height());
    S().device = std::move(device);
    S().offscreen = false;
    return true;
}

// Collectors, hooks, renderers and cameras stay registered, so a device opened later draws them
// without another registration.
void RenderSystem::Close() {
    S().device.reset();
    S().offscreen = false;
}

RenderDevice* RenderSystem::device() {
    return S().device.get();
}

std::uint64_t RenderSystem::framesRendered() {
    return S().frames;
}

// The id is what RemoveCollector needs later. Ids start at 1 and are not handed out again after a
// removal.
int RenderSystem::AddCollector(Collector collector) {
    int id = S().nextId++;
    S().collectors[id] = std::move(collector);
    return id;
}

void RenderSystem::RemoveCollector(int id) {
    S().collectors.erase(id);
}

int RenderSystem::AddPreRender(std::function<void()> hook) {
    int id = S().nextId++;
    S().preRender[id] = std::move(hook);
    return id;
}

// Compacting first keeps entries of destroyed renderers from piling up between frames.
void RenderSystem::RegisterRenderer(Renderer* renderer) {
    Compact(S().renderers);
    AddOnce(S().renderers, renderer);
}

void RenderSystem::UnregisterRenderer(Renderer* renderer) {
    RemoveItem(S().renderers, renderer);
}

void RenderSystem::RegisterCamera(Camera* camera) {
    Compact(S().cameras);
    AddOnce(S().cameras, camera);
}

void RenderSystem::UnregisterCamera(Camera* camera) {
    RemoveItem(S().cameras, camera);
}

// Hands out plain pointers that keep nothing alive, so use them before a camera can be destroyed.
std::vector<Camera*> RenderSystem::RegisteredCameras() {
    std::vector<Camera*> out;
    for (const auto& c : S().cameras) {
        if (Camera* camera = c.Get()) out.push_back(camera);
    }
    return out;
}

void RenderSystem::SetSortingGroupResolver(SortingGroupResolver resolver) {
    S().resolver = std::move(resolver);
}

// An empty result, also given when no resolver is set, tells Collect to use the renderer's own
// layer, order and position.
std::optional<SortingOverride> RenderSystem::ResolveSortingGroup(const GameObject& object) {
    if (!S().resolver) return std::nullopt;
    return S().resolver(object);
}

// Climbs from the object to its root, adds the scene's index and reverses the lot. The third child
// (index 2) of the second root (index 1) in the first scene gathers {2, 1, 0} and returns {0, 1,
// 2}. A null object gives an empty path, which sorts before the others.
std::vector<int> RenderSystem::HierarchyPath(const GameObject* object) {
    std::vector<int> path;
    if (object == nullptr) return path;
    const Transform* t = object->transform();
    const Transform* root = t;
    for (; t != nullptr; t = t->parent()) {
        path.push_back(t->GetSiblingIndex());
        root = t;
    }
    // Stays 0 when the scene is not among those the manager lists.
    int sceneIndex = 0;
    Scene* scene = root->gameObject()->scene();
    auto scenes = SceneManager::AllScenes();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] == scene) sceneIndex = static_cast<int>(i);
    }
    path.push_back(sceneIndex);
    std::reverse(path.begin(), path.end());
    return path;
}

// Collector items come first, then the enabled renderers in registration order; this is the order
// that full ties keep when drawn. A collector that throws is logged, and whatever it had already
// appended stays in the list.
std::vector<DrawItem> RenderSystem::Collect(LayerMask rendererLayers) {
    auto& s = S();
    std::vector<DrawItem> items;
    auto collectors = s.collectors;  // a collector may add or remove collectors
    for (auto& [id, collect] : collectors) {
        try {
            collect(items);
        } catch (const std::exception& e) {
            Console::LogException(std::string("Render: a collector failed: ") + e.what());
        }
    }
    Compact(s.renderers);
    int frame = Time::frameCount();
    for (const auto& ref : s.renderers) {
        Renderer* r = ref.Get();
        if (r == nullptr || !r->isActiveAndEnabled()) continue;
        if (!rendererLayers.Contains(r->gameObject()->layer())) continue;
        DrawItem item;
        item.space = DrawSpace::World;
        item.layer = r->gameObject()->layer();
        item.hierarchy = HierarchyPath(r->gameObject());
        // The whole group competes with outside items at the group's layer, order and position. In
        // a group of order 5, renderers with orders 1 and 2 both enter at 5 and are then told
        // apart by innerOrder 1 and 2.
        if (auto group = ResolveSortingGroup(*r->gameObject())) {
            item.sortingLayerValue = group->sortingLayerValue;
            item.sortingOrder = group->sortingOrder;
            item.innerOrder = r->sortingOrder();
            item.position = group->position;
        } else {
            item.sortingLayerValue = SortingLayer::GetLayerValueFromID(r->sortingLayerID());
            item.sortingOrder = r->sortingOrder();
            item.position = r->transform()->position();
        }
        // Holds a Ref, not a pointer: an earlier draw may destroy the renderer after it was
        // collected, and its item then draws nothing.
        Ref<Renderer> keep = ref;
        item.draw = [keep, frame](DrawContext& context) {
            if (Renderer* alive = keep.Get()) {
                alive->Render(context);
                alive->MarkDrawn(frame);
            }
        };
        items.push_back(std::move(item));
    }
    return items;
}

// Collects afresh for this one camera. Pre-render hooks, overlay items and Present are left out,
// so the caller presents the target itself if needed.
void RenderSystem::RenderCamera(const Camera& camera, RenderDevice& target, bool clear) {
    RenderCameraWith(camera, target, Collect(camera.cullingMask()), clear);
}

void RenderSystem::SetFrameLoopDrawing(bool draw) {
    S().frameLoopDrawing = draw;
}

void RenderSystem::RenderFrame() {
    auto& s = S();
    if (!s.device || s.rendering) return;
    s.rendering = true;
    // The destructor clears the flag on any way out, exceptions included; otherwise one failed
    // frame would block the later ones.
    struct Done {
        ~Done() { S().rendering = false; }
    } done;
    // Offscreen, the screen size leads and the device follows: a 640 x 480 device is replaced once
    // the screen says 800 x 600. If that fails, the old device goes on drawing.
    if (s.offscreen && (Screen::width() != s.device->width() || Screen::height() != s.device->height())) {
        if (auto resized = RenderDevice::CreateOffscreen(Screen::width(), Screen::height(), s.offscreenPath))
            s.device = std::move(resized);
    }
    RenderDevice& device = *s.device;
    device.BeginFrame();
    // For a window it is the other way round: the device's size is copied to the screen, ahead of
    // the hooks so that layout sees the right size.
    if (!s.offscreen && (Screen::width() != device.width() || Screen::height() != device.height()))
        Screen::SetSize(device.width(), device.height());
    // Iterates over a copy, so a hook may add hooks; those first run in the next frame.
    auto hooks = s.preRender;
    for (auto& [id, hook] : hooks) {
        try {
            hook();
        } catch (const std::exception& e) {
            Console::LogException(std::string("Render: a pre-render hook failed: ") + e.what());
        }
    }
    std::vector<Camera*> cameras = Camera::allCameras();
    // Lower depth draws first and ends up underneath; cameras of equal depth keep their listed
    // order.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    // The masks are joined bit by bit, so masks 1 and 4 combine to 5 and a single Collect serves
    // both cameras.
    LayerMask seen;
    for (Camera* camera : cameras) seen.value |= camera->cullingMask().value;
    std::vector<DrawItem> items = Collect(seen);
    bool screenCamera = false;
    for (Camera* camera : cameras) {
        // Texture cameras finish before the screen cameras start, so the screen can show their
        // picture in the same frame. A texture whose device can't be made is skipped.
        if (camera->targetTexture()) {
            if (RenderDevice* texture = camera->targetTexture()->device()) {
                texture->BeginFrame();
                RenderCameraWith(*camera, *texture, items, true);
                texture->Present();
            }
        } else {
            screenCamera = true;
        }
    }
    device.BeginFrame();
    // With no camera to clear the screen, the previous frame would otherwise remain under the
    // overlays.
    if (!screenCamera) device.Clear(Color::black());
    for (Camera* camera : cameras) {
        if (!camera->targetTexture()) RenderCameraWith(*camera, device, items, true);
    }
    DrawContext overlay(device, nullptr, device.width(), device.height());
    std::vector<const DrawItem*> overlays;
    for (const DrawItem& item : items) {
        if (item.space == DrawSpace::Overlay) overlays.push_back(&item);
    }
    DrawSorted(overlay, overlays, nullptr);
    device.SetClip(nullptr);
    device.Present();
    // Reached after Present, so frames that returned early or threw are not counted, nor are
    // RenderCamera calls.
    ++s.frames;
}

}  // namespace engine
