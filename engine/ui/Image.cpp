/*
 * Fills an image's mesh as a plain quad, a bordered nine-part grid, repeated tiles or a partial
 * fill. OnPopulateMesh picks the builder from the type and hands it the rect in local space and
 * the vertex colour. Positions come from that rect and uvs from the sprite's part of its texture,
 * so both must be cut in the same proportions. pixelsPerUnit turns sprite pixels into canvas units
 * for borders, tiles and the native size.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/TemplateProperties.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

Vector2 LerpV(Vector2 a, Vector2 b, Vector2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

// Where a ray from `c` at `angle` (degrees) leaves the unit square.
Vector2 SquareExit(Vector2 c, float angle) {
    float rad = angle * Mathf::Deg2Rad;
    Vector2 d{std::cos(rad), std::sin(rad)};
    // The ray leaves through the edge it reaches first, hence the smallest t. A nearly zero
    // component is skipped to avoid dividing by it. From (0.5, 0.5) at 45 degrees both edges give
    // t of about 0.707, the corner (1, 1).
    float t = 1e9f;
    if (d.x > 1e-6f) t = std::min(t, (1 - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
    if (t > 1e8f) t = 0;
    return {Mathf::Clamp01(c.x + d.x * t), Mathf::Clamp01(c.y + d.y * t)};
}

}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    verticesDirty_ = true;
}

bool Image::SetSpriteByName(std::string_view name) {
    // A lookup that yields null still replaces the old sprite, so a false result means the image
    // now has none.
    SetSprite(SpriteLibrary::Find(name));
    return sprite_ != nullptr;
}

void Image::SetFillAmount(float amount) {
    // NaN becomes 0, so the stored amount stays between 0 and 1 and the fill code can rely on
    // that.
    fillAmount_ = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
    verticesDirty_ = true;
}

// Sprite pixels per canvas unit. A sprite at 200 with a canvas reference of 100 and a multiplier
// of 1 gives 2, so 64 pixels span 32 units. A reference or multiplier that is not above 0 is
// replaced by a neutral 1.
float Image::pixelsPerUnit() const {
    float spritePpu = sprite_ ? sprite_->pixelsPerUnit() : 100.0f;
    float reference = 100.0f;
    if (Canvas* c = canvas()) reference = c->referencePixelsPerUnit();
    float ppu = reference > 0 ? spritePpu / reference : 1.0f;
    return ppu * (pixelsPerUnitMultiplier_ > 0 ? pixelsPerUnitMultiplier_ : 1.0f);
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!sprite_ || rt == nullptr) return;
    float ppu = pixelsPerUnit();
    // Both anchors are put on one point so that the size delta is the size itself and no longer
    // depends on the parent's.
    rt->SetAnchors(rt->anchorMin(), rt->anchorMin());
    rt->SetSizeDelta({sprite_->rect().width / ppu, sprite_->rect().height / ppu});
}

const Texture2D* Image::mainTexture() const {
    return sprite_ ? sprite_->texture().get() : nullptr;
}

Rect Image::DrawingRect(const Rect& r) const {
    // Both heights are divisors below, so the rect is returned unchanged unless they are above 0.
    if (!preserveAspect_ || !sprite_ || !(sprite_->rect().height > 0) || !(r.height > 0)) return r;
    float spriteAspect = sprite_->rect().width / sprite_->rect().height;
    float rectAspect = r.width / r.height;
    Vector2 pivot{0.5f, 0.5f};
    if (RectTransform* rt = rectTransform()) pivot = rt->pivot();
    Rect out = r;
    // The side that would overflow is shrunk and the spare room split by the pivot. A 200 x 100
    // sprite in a 100 x 100 rect gets a height of 50 and, with pivot y at 0.5, moves up by 25.
    if (spriteAspect > rectAspect) {
        float h = r.width / spriteAspect;
        out.y += (r.height - h) * pivot.y;
        out.height = h;
    } else {
        float w = r.height * spriteAspect;
        out.x += (r.width - w) * pivot.x;
        out.width = w;
    }
    return out;
}

void Image::AddQuad(VertexHelper& vh, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1, Color32 c) const {
    UIVertex quad[4] = {{{p0.x, p0.y, 0}, c, {uv0.x, uv0.y}},
                        {{p0.x, p1.y, 0}, c, {uv0.x, uv1.y}},
                        {{p1.x, p1.y, 0}, c, {uv1.x, uv1.y}},
                        {{p1.x, p0.y, 0}, c, {uv1.x, uv0.y}}};
    vh.AddUIVertexQuad(quad);
}

void Image::PopulateSimple(VertexHelper& vh, const Rect& r, Color32 c) const {
    Vector2 uv0{0, 0}, uv1{1, 1};
    if (sprite_) {
        uv0 = sprite_->uvMin();
        uv1 = sprite_->uvMax();
    }
    AddQuad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, uv0, uv1, c);
}

void Image::PopulateSliced(VertexHelper& vh, const Rect& r, Color32 c) const {
    Vector4 b = sprite_ ? sprite_->border() : Vector4{};
    // With no border there is nothing to slice, and one stretched quad gives the same picture.
    if (!sprite_ || (b.x <= 0 && b.y <= 0 && b.z <= 0 && b.w <= 0)) {
        PopulateSimple(vh, r, c);
        return;
    }
    float ppu = pixelsPerUnit();
    Vector2 uvMin = sprite_->uvMin(), uvMax = sprite_->uvMax();
    Rect sr = sprite_->rect();
    // Borders in canvas units, shrunk when the rect is smaller than both borders.
    float left = b.x / ppu, bottom = b.y / ppu, right = b.z / ppu, top = b.w / ppu;
    // Opposite borders shrink by one ratio, keeping their proportion: 30 and 30 in a rect 40 wide
    // become 20 and 20, with no middle column left.
    float sx = left + right > r.width && left + right > 0 ? r.width / (left + right) : 1.0f;
    float sy = bottom + top > r.height && bottom + top > 0 ? r.height / (bottom + top) : 1.0f;
    left *= sx;
    right *= sx;
    bottom *= sy;
    top *= sy;
    float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    // The uvs use the borders in sprite pixels, not the shrunken ones, so a squeezed corner still
    // shows its whole art. A border of 16 on a sprite 64 wide takes a quarter of the u span.
    float us[4] = {uvMin.x, uvMin.x + (uvMax.x - uvMin.x) * b.x / sr.width,
                   uvMax.x - (uvMax.x - uvMin.x) * b.z / sr.width, uvMax.x};
    float vs[4] = {uvMin.y, uvMin.y + (uvMax.y - uvMin.y) * b.y / sr.height,
                   uvMax.y - (uvMax.y - uvMin.y) * b.w / sr.height, uvMax.y};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter_) continue;
            // Drops cells with no area, such as the column of a border that is 0.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            AddQuad(vh, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
        }
    }
}

void Image::PopulateTiled(VertexHelper& vh, const Rect& r, Color32 c) const {
    if (!sprite_) {
        PopulateSimple(vh, r, c);
        return;
    }
    float ppu = pixelsPerUnit();
    float tw = sprite_->rect().width / ppu, th = sprite_->rect().height / ppu;
    // Tiles across times tiles up: 5-unit tiles in a 1000 x 1000 rect would be 200 x 200 = 40000,
    // over the limit. The size checks also keep the loops below from stepping by 0.
    if (!(tw > 0) || !(th > 0) || r.width / tw * r.height / th > 10000.0f) {
        PopulateSimple(vh, r, c);  // too many tiles: one stretched quad instead
        return;
    }
    Vector2 uvMin = sprite_->uvMin(), uvMax = sprite_->uvMax();
    // Tiling starts at the bottom-left. The small margin stops rounding in the running sum from
    // adding a sliver of a tile at the far edge.
    for (float y = r.yMin(); y < r.yMax() - 1e-4f; y += th) {
        float y1 = std::min(y + th, r.yMax());
        for (float x = r.xMin(); x < r.xMax() - 1e-4f; x += tw) {
            float x1 = std::min(x + tw, r.xMax());
            // The last tile is cropped, not squeezed: tiles 100 wide in a width of 250 leave 50
            // for the third, which shows half of the u span.
            Vector2 uv1{uvMin.x + (uvMax.x - uvMin.x) * (x1 - x) / tw,
                        uvMin.y + (uvMax.y - uvMin.y) * (y1 - y) / th};
            AddQuad(vh, {x, y}, {x1, y1}, uvMin, uv1, c);
        }
    }
}

void Image::PopulateFilled(VertexHelper& vh, const Rect& r, Color32 c) const {
    // Leaves the mesh empty, so Graphic::Draw returns before drawing.
    if (fillAmount_ <= 0) return;
    Vector2 uvMin{0, 0}, uvMax{1, 1};
    if (sprite_) {
        uvMin = sprite_->uvMin();
        uvMax = sprite_->uvMax();
    }
    // Unit-square coordinates map to both the rect and the sprite's texture rectangle.
    auto toPos = [&](Vector2 t) { return Vector3{r.xMin() + r.width * t.x, r.yMin() + r.height * t.y, 0}; };
    auto toUv = [&](Vector2 t) { return LerpV(uvMin, uvMax, t); };
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        Vector2 t0{0, 0}, t1{1, 1};
        bool horizontal = fillMethod_ == FillMethod::Horizontal;
        // References let one piece of code serve both axes. Origin 1 fills from the right or top
        // and other values from the left or bottom; an amount of 0.25 from origin 1 covers 0.75 to
        // 1.
        float& lo = horizontal ? t0.x : t0.y;
        float& hi = horizontal ? t1.x : t1.y;
        if (fillOrigin_ == 1)
            lo = 1 - fillAmount_;
        else
            hi = fillAmount_;
        Vector3 p0 = toPos(t0), p1 = toPos(t1);
        AddQuad(vh, {p0.x, p0.y}, {p1.x, p1.y}, toUv(t0), toUv(t1), c);
        return;
    }
    Vector2 centre{0.5f, 0.5f};
    float start = 0, range = 360;
    // Wraps the origin to 0..3 for the tables below, negatives included: -1 becomes 3.
    int origin = ((fillOrigin_ % 4) + 4) % 4;
    if (fillMethod_ == FillMethod::Radial360) {
        static const float starts[4] = {-90, 180, 90, 0};  // bottom, left, top, right
        start = starts[origin];
    } else if (fillMethod_ == FillMethod::Radial180) {
        static const Vector2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        // Start angles for a clockwise sweep. From the bottom edge it runs from 180 down to 0
        // through the top; counter-clockwise starts at the other end, 0, and covers the same half.
        static const float startsCw[4] = {180, 90, 0, -90};
        centre = centres[origin];
        range = 180;
        start = startsCw[origin];
        if (!fillClockwise_) start -= 180;
    } else {
        // The centre is a corner of the square, so a quarter turn covers it all: from the
        // bottom-left, 90 down to 0 clockwise, or 0 up to 90.
        static const Vector2 centres[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static const float startsCw[4] = {90, 0, -90, 180};
        centre = centres[origin];
        range = 90;
        start = startsCw[origin];
        if (!fillClockwise_) start -= 90;
    }
    // A full turn covers the whole rect, so a quad replaces the fan.
    if (fillMethod_ == FillMethod::Radial360 && fillAmount_ >= 1) {
        Vector3 p0 = toPos({0, 0}), p1 = toPos({1, 1});
        AddQuad(vh, {p0.x, p0.y}, {p1.x, p1.y}, toUv({0, 0}), toUv({1, 1}), c);
        return;
    }
    float sweep = range * fillAmount_;
    // Angles run clockwise (decreasing) or counter-clockwise from the start.
    float dir = fillClockwise_ ? -1.0f : 1.0f;
    std::vector<float> angles{start};
    const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Corners the sweep passes must become rim points, or a triangle between two edge exits would
    // cut them off. Radial360 from the bottom, clockwise at 0.5, sweeps 180 degrees and passes the
    // bottom-left corner at 45 and the top-left at 135.
    std::vector<std::pair<float, float>> inside;
    for (const Vector2& k : corners) {
        Vector2 d = k - centre;
        // For Radial90 one corner is the centre itself and has no direction.
        if (d.sqrMagnitude() < 1e-8f) continue;
        float a = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        float delta = Mathf::Repeat((a - start) * dir, 360.0f);
        // The margins drop corners lying on the first or last ray, which would only add empty
        // triangles.
        if (delta > 1e-3f && delta < sweep - 1e-3f) inside.emplace_back(delta, a);
    }
    // Pairs sort by their first member, the distance swept, so the rim points follow the sweep in
    // either direction.
    std::sort(inside.begin(), inside.end());
    for (auto& [delta, a] : inside) angles.push_back(a);
    angles.push_back(start + dir * sweep);
    int base = vh.currentVertCount();
    vh.AddVert(toPos(centre), c, toUv(centre));
    for (float a : angles) {
        Vector2 p = SquareExit(centre, a);
        vh.AddVert(toPos(p), c, toUv(p));
    }
    // The centre is at base and the rim points follow it, so n angles make n - 1 triangles; the
    // half fill above has four angles and three triangles.
    for (std::size_t i = 1; i + 1 < angles.size() + 1; ++i) {
        vh.AddTriangle(base, base + static_cast<int>(i), base + static_cast<int>(i) + 1);
    }
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    Color32 c = Color32::FromColor(color());
    Rect r = rt->rect();
    // Simple and filled images use the aspect-fitted rect; sliced and tiled ones take the full
    // rect, so preserveAspect_ does not affect them.
    switch (type_) {
        case Type::Simple:
            PopulateSimple(vh, DrawingRect(r), c);
            break;
        case Type::Sliced:
            PopulateSliced(vh, r, c);
            break;
        case Type::Tiled:
            PopulateTiled(vh, r, c);
            break;
        case Type::Filled:
            PopulateFilled(vh, DrawingRect(r), c);
            break;
    }
}

void Image::ReadProperties(const TemplateProperties& p) {
    Graphic::ReadProperties(p);
    if (p.Has("sprite")) {
        std::string name = p.GetString("sprite");
        // The lookup runs even for an empty name, but only a non-empty one that finds nothing is
        // reported.
        if (!SetSpriteByName(name) && !name.empty()) p.ReportError("sprite", "names no sprite: " + name);
    }
    if (p.Has("type")) {
        std::string t = p.GetString("type");
        type_ = t == "Sliced"   ? Type::Sliced
                : t == "Tiled"  ? Type::Tiled
                : t == "Filled" ? Type::Filled
                                : Type::Simple;
    }
    if (p.Has("fillMethod")) {
        std::string m = p.GetString("fillMethod");
        fillMethod_ = m == "Horizontal"  ? FillMethod::Horizontal
                      : m == "Vertical"  ? FillMethod::Vertical
                      : m == "Radial90"  ? FillMethod::Radial90
                      : m == "Radial180" ? FillMethod::Radial180
                                         : FillMethod::Radial360;
    }
    fillOrigin_ = p.Get<int>("fillOrigin", fillOrigin_);
    // Goes through the setter so that a template value is clamped too.
    SetFillAmount(p.Get<float>("fillAmount", fillAmount_));
    fillClockwise_ = p.Get<bool>("fillClockwise", fillClockwise_);
    fillCenter_ = p.Get<bool>("fillCenter", fillCenter_);
    preserveAspect_ = p.Get<bool>("preserveAspect", preserveAspect_);
    pixelsPerUnitMultiplier_ = p.Get<float>("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier_);
    // Must stay last: the native size depends on the sprite and the multiplier read above.
    if (p.Get<bool>("setNativeSize", false)) SetNativeSize();
}

}  // namespace engine
