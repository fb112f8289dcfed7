/*
 * Gives a camera its own offscreen software device, made when first asked for and kept until
 * released. The active texture and the pool of temporaries are shared by all textures:
 * GetTemporary takes one out of the pool or makes a new one, and ReleaseTemporary puts it back and
 * ends its turn as the active one.
 */
#include "engine/render/RenderTexture.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Console.h"

namespace engine {
namespace {

Ref<RenderTexture>& Active() {
    static Ref<RenderTexture> active;
    return active;
}

std::vector<std::shared_ptr<RenderTexture>>& Pool() {
    static auto* pool = new std::vector<std::shared_ptr<RenderTexture>>();
    return *pool;
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth) : depth_(depth) {
    if (width < 1 || height < 1) {
        Console::LogError(fmt::format("RenderTexture: size {} x {} raised to at least 1 x 1", width, height));
    }
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

RenderTexture::~RenderTexture() = default;

// A second call keeps the existing device and its pixels.
bool RenderTexture::Create() {
    // Bands pay off on the screen's frame (measured there); a texture drawn now and then
    // keeps one renderer and no copies of the textures.
    if (!device_) device_ = RenderDevice::CreateOffscreen(width_, height_, RenderPath::Software, 1);
    return device_ != nullptr;
}

// The size stays, so the next device() call makes a new store of the same dimensions.
void RenderTexture::Release() {
    device_.reset();
}

RenderDevice* RenderTexture::device() {
    Create();
    return device_.get();
}

bool RenderTexture::ReadPixels(const PixelRect& area, std::vector<Color32>& out) {
    RenderDevice* d = device();
    return d != nullptr && d->ReadPixels(area, out);
}

// Taking the texture out of the pool stops a second caller from getting it too. A reused one keeps
// its device and the depth it was made with.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth) {
    auto& pool = Pool();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        if ((*it)->width() == width && (*it)->height() == height) {
            auto texture = *it;
            pool.erase(it);
            return texture;
        }
    }
    return std::make_shared<RenderTexture>(width, height, depth);
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    if (!texture) return;
    if (Active().Get() == texture.get()) Active().Reset();
    auto& pool = Pool();
    // A texture released twice must not be pooled twice, or two later callers would share it.
    if (std::find(pool.begin(), pool.end(), texture) != pool.end()) return;
    // A few are kept for reuse; the rest go.
    if (pool.size() >= 4) pool.erase(pool.begin());
    pool.push_back(texture);
}

RenderTexture* RenderTexture::active() {
    return Active().Get();
}

void RenderTexture::SetActive(RenderTexture* texture) {
    Active() = Ref<RenderTexture>(texture);
}

}  // namespace engine
