/*
 * Renders to an offscreen target and answers queries about the nodes and pixels of the running
 * scenes. Most node queries resolve their path through Node and report a missing node as nullopt
 * or false. Pixel and the capture methods read what has already been rendered, so a change needs a
 * frame before it shows there; Screenshot runs that frame itself.
 */
#include "tests/support/ScreenDriver.h"

#include <filesystem>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRendering.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UiModule.h"

#ifndef TIVRA_TEST_OUTPUT_DIR
// Fallback when the build defines no folder; being relative, it resolves against the working
// directory.
#define TIVRA_TEST_OUTPUT_DIR "test-output"
#endif

namespace testing_support {
using namespace engine;

namespace {

// The camera a node is seen through: none for overlay canvases (world space is the screen).
const Camera* ViewOf(const GameObject* go, bool& overlay) {
    overlay = false;
    if (auto* canvas = go->GetComponentInParent<Canvas>(true)) {
        Canvas* root = canvas->rootCanvas();
        if (root->renderMode() == RenderMode::ScreenSpaceOverlay) {
            overlay = true;
            return nullptr;
        }
        // A camera canvas with no camera assigned is treated like an overlay. World-space canvases
        // and nodes outside a canvas fall through to the main camera.
        if (root->renderMode() == RenderMode::ScreenSpaceCamera) {
            if (Camera* c = root->worldCamera()) return c;
            overlay = true;
            return nullptr;
        }
    }
    return Camera::main();
}

Vector2 Project(const Camera* camera, Vector3 world) {
    // With no camera, world x and y are taken as screen coordinates and z is dropped.
    if (camera == nullptr) return {world.x, world.y};
    Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace

// The pump member is built before this body runs, so the fake clock and play state are in place
// when the renderer opens.
ScreenDriver::ScreenDriver(int width, int height) {
    UiModule::Install();
    RenderSystem::OpenOffscreen(width, height);
}

// This body runs before the pump member is destroyed, so the renderer is closed before the pump's
// engine-wide resets.
ScreenDriver::~ScreenDriver() {
    RenderSystem::Close();
    RenderTexture::SetActive(nullptr);
    Display::ClearOrientation();
}

void ScreenDriver::Resize(int width, int height) {
    Screen::SetSize(width, height);
    // Updates the canvases at once, so rectangles can be queried at the new size without running a
    // frame.
    Canvas::ForceUpdateCanvases();
}

// The scoped lookup finds only active controls, so an inactive one must be given by its full path
// from a scene root. That path is split at the first slash: "Popup/Body/Title" becomes root
// "Popup" and rest "Body/Title". Roots sharing a name are tried in turn until one contains the
// rest.
GameObject* ScreenDriver::Node(std::string_view path) const {
    if (pump_.ControlScope() != nullptr)
        if (GameObject* control = pump_.FindControl(path)) return control;
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view{};
    for (Scene* scene : SceneManager::AllScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (root->GetName() != first) continue;
            if (rest.empty()) return root;
            if (Transform* t = root->transform()->Find(rest)) return t->gameObject();
        }
    }
    return nullptr;
}

// An empty string means the component holds no text; nullopt means the node or a text component is
// missing.
std::optional<std::string> ScreenDriver::TextOf(std::string_view path) const {
    GameObject* go = Node(path);
    if (go == nullptr) return std::nullopt;
    if (auto* t = go->GetComponent<Text>()) return t->text();
    if (auto* t = go->GetComponent<TextMesh>()) return t->text();
    return std::nullopt;
}

// A Graphic decides the answer before any Renderer is looked at. A sprite renderer also needs a
// sprite assigned, other renderers only need to be enabled, and a node with neither component
// counts as visible once the hierarchy and canvas checks pass.
bool ScreenDriver::IsVisible(std::string_view path) const {
    GameObject* go = Node(path);
    if (go == nullptr || !go->activeInHierarchy()) return false;
    if (!CanvasRendering::CanvasChainEnabled(go)) return false;
    if (auto* g = go->GetComponent<Graphic>()) return g->enabled() && g->EffectiveColor().a > 0;
    if (auto* r = go->GetComponent<Renderer>()) {
        if (!r->enabled()) return false;
        if (auto* s = dynamic_cast<SpriteRenderer*>(r)) return s->color().a > 0 && s->sprite() != nullptr;
        return true;
    }
    return true;
}

std::optional<Color> ScreenDriver::ColorOf(std::string_view path) const {
    GameObject* go = Node(path);
    if (go == nullptr) return std::nullopt;
    if (auto* g = go->GetComponent<Graphic>()) return g->EffectiveColor();
    if (auto* s = go->GetComponent<SpriteRenderer>()) return s->color();
    if (auto* t = go->GetComponent<TextMesh>()) return t->color();
    return std::nullopt;
}

std::optional<Rect> ScreenDriver::ScreenRect(std::string_view path) const {
    GameObject* go = Node(path);
    if (go == nullptr) return std::nullopt;
    // Brings pending layout up to date first, so the corners read below are not those of an
    // earlier state.
    Canvas::ForceUpdateCanvases();
    bool overlay = false;
    const Camera* camera = ViewOf(go, overlay);
    std::vector<Vector3> corners;
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) {
        auto c = rt->GetWorldCorners();
        corners.assign(c.begin(), c.end());
    } else if (auto* r = go->GetComponent<Renderer>()) {
        Bounds b = r->bounds();
        corners = {b.min(), b.max()};
    } else {
        // A bare transform yields a zero-size rectangle at its position, so ScreenPosition still
        // gets a usable centre.
        corners = {go->transform()->position()};
    }
    // Seeds the box from a real corner instead of zero; corners at x 100 and 300 must give 100 to
    // 300, not 0 to 300.
    Vector2 first = Project(camera, corners.front());
    float x0 = first.x, x1 = first.x, y0 = first.y, y1 = first.y;
    for (const Vector3& c : corners) {
        Vector2 p = Project(camera, c);
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

// This is the centre of the projected box, which under a perspective camera can differ from the
// projection of the node's own centre.
std::optional<Vector2> ScreenDriver::ScreenPosition(std::string_view path) const {
    auto r = ScreenRect(path);
    if (!r) return std::nullopt;
    return r->center();
}

std::optional<Vector3> ScreenDriver::Scale(std::string_view path) const {
    GameObject* go = Node(path);
    if (go == nullptr) return std::nullopt;
    return go->transform()->lossyScale();
}

std::shared_ptr<Texture2D> ScreenDriver::Capture() const {
    return ScreenCapture::CaptureScreenshotAsTexture();
}

Color32 ScreenDriver::Pixel(int x, int y) const {
    RenderDevice* device = RenderSystem::device();
    std::vector<Color32> out;
    // A missing device, a failed read and an empty result all return a default Color32, which a
    // caller can't tell from a real pixel of that value.
    if (device == nullptr || !device->ReadPixels({x, y, 1, 1}, out) || out.empty()) return {};
    return out.front();
}

std::string ScreenDriver::OutputDirectory() {
    return TIVRA_TEST_OUTPUT_DIR;
}

std::string ScreenDriver::CapturePng(const std::string& fileName) const {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error. If the folder
    // can't be made, the save below fails and the empty path tells the caller.
    std::filesystem::create_directories(OutputDirectory(), ec);
    std::string path = (std::filesystem::path(OutputDirectory()) / fileName).string();
    auto texture = Capture();
    if (!texture || !texture->SavePNG(path)) return {};
    return path;
}

std::string ScreenDriver::Screenshot(const std::string& name) {
    pump_.Frame();
    return CapturePng(name + ".png");
}

}  // namespace testing_support
