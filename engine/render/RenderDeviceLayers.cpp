// The layer cache: a canvas that did not change is copied from its own texture, and only the
// boxes that changed are drawn again.
#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>

#include "engine/core/Console.h"
#include "engine/render/RenderDeviceDetail.h"

namespace engine {

void RenderDevice::SetLayerCaching(bool on) {
    layerCaching_ = on;
    if (on) return;
    for (auto& [key, layer] : layers_) {
        if (layer.texture != nullptr) SdlDestroy(layer.texture);
    }
    layers_.clear();
}

void RenderDevice::BeginLayer(std::uint64_t key) {
    if (inLayer_) EndLayer();
    Flush();
    inLayer_ = true;
    holding_ = true;
    layerKey_ = key;
    layerCovers_ = false;
    layerFirstDraw_ = true;
    held_.clear();
}

void RenderDevice::BreakLayer() {
    if (!holding_) return;
    Flush();
    holding_ = false;
    Replay(held_, 0, held_.size());
    held_.clear();
    DestroyRetired();
}

namespace {

using Box = RenderDevice::LayerBox;

Box Meet(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Box Join(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Adds `box` to a list of boxes, merged with those it overlaps or nearly fills a box with:
// each box drawn again costs a pass over the layer's batches.
void AddBox(std::vector<Box>& boxes, Box box) {
    constexpr long long kSlack = 64 * 64;
    constexpr std::size_t kMostBoxes = 24;
    if (box.empty()) return;
    for (std::size_t i = 0; i < boxes.size();) {
        const Box joined = Join(boxes[i], box);
        if (!Meet(boxes[i], box).empty() || joined.area() <= boxes[i].area() + box.area() + kSlack) {
            box = joined;
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    boxes.push_back(box);
    if (boxes.size() > kMostBoxes) {
        Box all = boxes.front();
        for (const Box& b : boxes) all = Join(all, b);
        boxes.assign(1, all);
    }
}

std::uint64_t HashOf(const RenderDevice::RecordedBatch& b) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    const auto texture = reinterpret_cast<std::uintptr_t>(b.texture);
    mix(&texture, sizeof texture);
    mix(&b.blendMode, sizeof b.blendMode);
    mix(&b.clipped, sizeof b.clipped);
    if (b.clipped) mix(b.clip, sizeof b.clip);
    mix(&b.textureSlot, sizeof b.textureSlot);
    mix(&b.textureGeneration, sizeof b.textureGeneration);
    mix(&b.textureVersion, sizeof b.textureVersion);
    for (const DrawVertex& v : b.vertices) {
        mix(&v.x, sizeof v.x);
        mix(&v.y, sizeof v.y);
        mix(&v.color, sizeof v.color);
        mix(&v.u, sizeof v.u);
        mix(&v.v, sizeof v.v);
    }
    mix(b.indices.data(), b.indices.size() * sizeof(int));
    return h;
}

// For each of `now`, the index in `was` of the same batch in the longest common run in
// order (by hash), or none. Both lists start with `prefix` equal batches.
std::vector<std::size_t> MatchBatches(const std::vector<std::uint64_t>& was,
                                      const std::vector<std::uint64_t>& now, std::size_t prefix) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    constexpr std::size_t kMostCells = 1 << 18;
    std::vector<std::size_t> match(now.size(), kNone);
    for (std::size_t j = 0; j < prefix; ++j) match[j] = j;
    std::size_t wasEnd = was.size(), nowEnd = now.size();
    while (wasEnd > prefix && nowEnd > prefix && was[wasEnd - 1] == now[nowEnd - 1])
        match[--nowEnd] = --wasEnd;
    const std::size_t rows = wasEnd - prefix, cols = nowEnd - prefix;
    if (rows == 0 || cols == 0 || rows * cols > kMostCells) return match;
    // Lengths of the longest common runs of the tails, then walked from the front.
    std::vector<std::uint32_t> table((rows + 1) * (cols + 1), 0);
    auto at = [&](std::size_t r, std::size_t c) -> std::uint32_t& { return table[r * (cols + 1) + c]; };
    for (std::size_t r = rows; r-- > 0;) {
        for (std::size_t c = cols; c-- > 0;) {
            at(r, c) = was[prefix + r] == now[prefix + c] ? at(r + 1, c + 1) + 1
                                                          : std::max(at(r + 1, c), at(r, c + 1));
        }
    }
    for (std::size_t r = 0, c = 0; r < rows && c < cols;) {
        if (was[prefix + r] == now[prefix + c]) {
            match[prefix + c] = prefix + r;
            ++r;
            ++c;
        } else if (at(r + 1, c) >= at(r, c + 1)) {
            ++r;
        } else {
            ++c;
        }
    }
    return match;
}

}  // namespace

RenderDevice::LayerBox RenderDevice::BoundsOf(const RecordedBatch& batch) const {
    const Box target{0, 0, width_, height_};
    if (batch.vertices.empty()) return {};
    float x0 = batch.vertices[0].x, x1 = x0, y0 = batch.vertices[0].y, y1 = y0;
    for (const DrawVertex& v : batch.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return target;
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    // A margin of two pixels covers SDL's rounding of edges to its pixel grid.
    auto low = [](float v) { return static_cast<int>(std::clamp(std::floor(v), -1.0e8f, 1.0e8f)) - 2; };
    auto high = [](float v) { return static_cast<int>(std::clamp(std::ceil(v), -1.0e8f, 1.0e8f)) + 2; };
    Box box = Meet({low(x0), low(y0), high(x1), high(y1)}, target);
    if (batch.clipped)
        box = Meet(box, {batch.clip[0], batch.clip[1], batch.clip[0] + batch.clip[2],
                         batch.clip[1] + batch.clip[3]});
    return box.empty() ? Box{} : box;
}

void RenderDevice::Redraw(const std::vector<RecordedBatch>& batches, const std::vector<Box>& bounds,
                          std::size_t count, const std::vector<Box>& boxes) {
    count = std::min(count, batches.size());
    for (const Box& box : boxes) {
        for (std::size_t j = 0; j < count; ++j) {
            if (Meet(bounds[j], box).empty()) continue;
            const RecordedBatch& b = batches[j];
            Box cut = box;
            if (b.clipped)
                cut = Meet(cut, {b.clip[0], b.clip[1], b.clip[0] + b.clip[2], b.clip[1] + b.clip[3]});
            if (cut.empty()) continue;
            const int rect[4] = {cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0};
            SdlClip(rect);
            Geometry(b.texture, b.blendMode == SDL_BLENDMODE_NONE, b.vertices, b.indices);
            ++layerBatchesDrawn_;
        }
    }
    ApplyClipState();
}

bool RenderDevice::DrawIntoLayer(Layer& layer, const std::function<void()>& draw) {
    if (layer.texture == nullptr) {
        layer.texture = SdlCreateTexture(SDL_TEXTUREACCESS_TARGET, width_, height_);
        if (layer.texture == nullptr) return false;
        layer.width = width_;
        layer.height = height_;
        SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_NONE);
        SdlScaleMode(layer.texture, SDL_ScaleModeNearest);
    }
    SDL_Texture* previous = sdlTarget_;
    if (!SdlTarget(layer.texture)) return false;
    const bool recording = recording_;
    recording_ = false;  // the copy is what the frame draws
    draw();
    recording_ = recording;
    SdlTarget(previous);
    return true;
}

void RenderDevice::EndLayer() {
    if (!inLayer_) return;
    Flush();
    inLayer_ = false;
    DrawLayer();
    DestroyRetired();
}

void RenderDevice::DrawLayer() {
    if (!holding_) {
        // Drawn as it came (the target was cleared or read on the way).
        if (auto it = layers_.find(layerKey_); it != layers_.end()) {
            if (it->second.texture != nullptr) SdlDestroy(it->second.texture);
            layers_.erase(it);
        }
        return;
    }
    holding_ = false;
    bool targets = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    if (!layerCaching_ || !layerCovers_ || held_.empty() || !targets) {
        Replay(held_, 0, held_.size());
        held_.clear();
        return;
    }
    Layer& layer = layers_[layerKey_];
    layer.frame = frame_;
    if (layer.texture != nullptr && (layer.width != width_ || layer.height != height_)) {
        SdlDestroy(layer.texture);
        layer.texture = nullptr;
        layer.cachedCount = 0;
    }
    const std::vector<RecordedBatch>& was = layer.batches;
    const std::size_t count = held_.size(), wasCount = was.size();
    std::vector<Box> bounds(count);
    std::vector<std::uint64_t> hashes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bounds[i] = BoundsOf(held_[i]);
        hashes[i] = HashOf(held_[i]);
    }
    std::size_t prefix = 0;
    while (prefix < count && prefix < wasCount && held_[prefix] == was[prefix]) ++prefix;
    const std::size_t use = layer.texture != nullptr ? std::min(layer.cachedCount, wasCount) : 0;
    auto keep = [&](std::size_t cached) {
        layer.batches = std::move(held_);
        layer.bounds = std::move(bounds);
        layer.hashes = std::move(hashes);
        layer.cachedCount = cached;
        held_.clear();
    };
    auto direct = [&] {
        Replay(held_, 0, count);
        if (layer.texture != nullptr) SdlDestroy(layer.texture);
        layer.texture = nullptr;
        keep(0);
    };
    std::size_t cut = prefix;
    bool drawn = false;  // the texture got new pixels this frame
    bool ok = true;
    if (use == 0) {
        // Filled with what held still since last frame; the backdrop alone is not worth a copy.
        if (prefix < 2) return direct();
        ok = DrawIntoLayer(layer, [&] { Replay(held_, 0, prefix); });
        drawn = true;
    } else {
        LayerPlan plan = PlanLayer(layer, use, prefix, bounds, hashes);
        cut = plan.cut;
        if (plan.append) {
            if (cut > use) {
                ok = DrawIntoLayer(layer, [&] { Replay(held_, use, cut); });
                drawn = true;
            }
        } else if (!plan.boxes.empty()) {
            ok = DrawIntoLayer(layer, [&] { Redraw(held_, bounds, cut, plan.boxes); });
            drawn = true;
        }
    }
    if (!ok) return direct();
    if (!drawn) ++layerCopies_;
    // The copy as geometry, so a recording draws it again the same way.
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const Color32 white{255, 255, 255, 255};
    std::vector<DrawVertex> quad = {
        {0, 0, white, 0, 0}, {w, 0, white, 1, 0}, {w, h, white, 1, 1}, {0, h, white, 0, 1}};
    static const std::vector<int> kQuad = {0, 1, 2, 2, 3, 0};
    SdlClip(nullptr);
    Geometry(layer.texture, true, quad, kQuad);
    ApplyClipState();
    // What the texture does not hold is drawn over it.
    Replay(held_, cut, count);
    keep(cut);
}

RenderDevice::LayerPlan RenderDevice::PlanLayer(const Layer& layer, std::size_t use, std::size_t prefix,
                                                const std::vector<Box>& bounds,
                                                const std::vector<std::uint64_t>& hashes) const {
    // The texture holds the first `use` batches of last frame's list. It is brought to the
    // first `cut` batches of this frame's, and the rest is drawn over the copy. A batch
    // that changed this frame is taken to change again the next: kept in the texture, it is
    // drawn again there (with everything below it, inside the boxes it touches); drawn over
    // the copy, only itself. The cut drawing the fewest pixels now and in the next frames
    // wins; on a tie, the one keeping more in the texture.
    constexpr long long kRedrawCost = 2;  // a pixel drawn again passes every batch below it
    const std::vector<RecordedBatch>& was = layer.batches;
    const std::vector<RecordedBatch>& now = held_;
    const std::size_t count = now.size(), wasCount = was.size();
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Last frame's batch each batch stands for: the longest run of equal batches in the same
    // order, and between two of them, batches one for one where both sides have as many.
    std::vector<std::size_t> match = MatchBatches(layer.hashes, hashes, prefix);
    for (std::size_t j = 0; j < count; ++j) {
        if (match[j] != kNone && !(was[match[j]] == now[j])) match[j] = kNone;  // a hash collision
    }
    for (std::size_t i = 0, j = 0;;) {
        std::size_t nj = j;
        while (nj < count && match[nj] == kNone) ++nj;
        const std::size_t ni = nj < count ? match[nj] : wasCount;
        if (ni >= i && nj - j == ni - i) {
            for (std::size_t k = 0; k < nj - j; ++k) match[j + k] = i + k;
        }
        if (nj >= count) break;
        i = ni + 1;
        j = nj + 1;
    }
    // For each batch: what taking it into the texture draws again, whether it changed, and
    // its own pixels.
    std::vector<std::vector<Box>> take(count);
    std::vector<long long> takeArea(count, 0), own(count, 0);
    std::vector<char> changed(count, 0);
    for (std::size_t j = 0; j < count; ++j) {
        own[j] = bounds[j].area();
        const std::size_t i = match[j];
        changed[j] = i == kNone || !(was[i] == now[j]);
        if (i != kNone && i < use) {
            if (changed[j]) ChangedParts(was[i], layer.bounds[i], now[j], bounds[j], take[j]);
        } else {
            AddBox(take[j], bounds[j]);
        }
        for (const Box& b : take[j]) takeArea[j] += b.area();
    }
    // Last frame's batches in the texture that nothing of this frame stands for go in any case.
    std::vector<Box> gone;
    std::vector<char> matched(use, 0);
    for (std::size_t j = 0; j < count; ++j) {
        if (match[j] != kNone && match[j] < use) matched[match[j]] = 1;
    }
    for (std::size_t i = 0; i < use; ++i) {
        if (!matched[i]) AddBox(gone, layer.bounds[i]);
    }
    long long goneArea = 0;
    for (const Box& b : gone) goneArea += b.area();
    // Appending is exact while the texture holds this frame's first batches unchanged.
    const bool appendable = prefix >= use;
    long long best = 0;
    std::size_t bestCut = 0;
    bool first = true;
    // Sums over the batches after the cut, updated as the cut moves down.
    long long after = 0, leaving = 0;
    for (std::size_t j = 0; j < count; ++j) {
        after += own[j];
        if (match[j] != kNone && match[j] < use) leaving += layer.bounds[match[j]].area();
    }
    long long before = 0, again = 0, appended = 0;
    for (std::size_t cut = 0; cut <= count; ++cut) {
        if (cut > 0) {
            const std::size_t j = cut - 1;
            after -= own[j];
            if (match[j] != kNone && match[j] < use) leaving -= layer.bounds[match[j]].area();
            before += takeArea[j];
            if (changed[j]) again += takeArea[j];
            if (j >= use) appended += own[j];
        }
        if (cut == 0) continue;
        long long nowCost = appendable && cut >= use ? appended : kRedrawCost * (before + leaving + goneArea);
        // What the next frames draw again counts twice: it comes back while the change goes on.
        const long long cost = nowCost + after + 2 * (after + kRedrawCost * again);
        if (first || cost <= best) {
            best = cost;
            bestCut = cut;
            first = false;
        }
    }
    LayerPlan plan;
    plan.cut = bestCut;
    plan.append = appendable && bestCut >= use;
    if (!plan.append) {
        plan.boxes = gone;
        for (std::size_t j = 0; j < bestCut; ++j) {
            for (const Box& b : take[j]) AddBox(plan.boxes, b);
        }
        for (std::size_t j = bestCut; j < count; ++j) {
            if (match[j] != kNone && match[j] < use) AddBox(plan.boxes, layer.bounds[match[j]]);
        }
    }
    return plan;
}

void RenderDevice::ChangedParts(const RecordedBatch& a, const Box& aBounds, const RecordedBatch& b,
                                const Box& bBounds, std::vector<Box>& out) const {
    const bool sameShape = a.texture == b.texture && a.blendMode == b.blendMode && a.clipped == b.clipped &&
                           std::equal(a.clip, a.clip + 4, b.clip) && a.textureSlot == b.textureSlot &&
                           a.textureGeneration == b.textureGeneration &&
                           a.textureVersion == b.textureVersion && a.indices == b.indices &&
                           a.vertices.size() == b.vertices.size();
    if (!sameShape) {
        AddBox(out, aBounds);
        AddBox(out, bBounds);
        return;
    }
    // Same triangles: only those with a corner that changed draw differently.
    RecordedBatch one;
    one.clipped = a.clipped;
    std::copy(a.clip, a.clip + 4, one.clip);
    auto at = [](const RecordedBatch& r, int i) { return r.vertices[static_cast<std::size_t>(i)]; };
    for (std::size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        const int i0 = a.indices[t], i1 = a.indices[t + 1], i2 = a.indices[t + 2];
        if (at(a, i0) == at(b, i0) && at(a, i1) == at(b, i1) && at(a, i2) == at(b, i2)) continue;
        for (const RecordedBatch* r : {&a, &b}) {
            one.vertices = {at(*r, i0), at(*r, i1), at(*r, i2)};
            AddBox(out, BoundsOf(one));
        }
    }
}

}  // namespace engine
