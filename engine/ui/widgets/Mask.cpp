/*
 * Turns the visible shape of a mask's graphic into rectangles and cuts the triangles of the
 * graphics beneath it to them. AttachClips puts a MaskClip on those graphics; when such a mesh is
 * built, ModifyMesh walks up the parents and asks each active mask for its inside or, for a
 * cut-out, its outside rectangles. ClipRects has BuildShape sample the shape on a grid and merge
 * equal runs, reusing the result while frame and key stay the same. Clipping happens in the mask's
 * local space and the pieces are then mapped back to the graphic's own.
 */
#include "engine/ui/widgets/Mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/widgets/WidgetsModule.h"

namespace engine {
namespace {

constexpr int kMaxSamples = 512;  // per axis: big masks trade edge precision for speed
// Stands in for infinity, both as the outer limit of the outside rectangles and as the start of
// the min/max search in BuildShape. A cut-out reaching further than this from the mask's origin is
// cut off there.
constexpr float kFar = 1e6f;

struct ClipVertex {
    Vector3 position;  // in the mask's space
    float color[4];
    Vector2 uv;
};

ClipVertex Mix(const ClipVertex& a, const ClipVertex& b, float t) {
    ClipVertex v;
    v.position = a.position + (b.position - a.position) * t;
    for (int i = 0; i < 4; ++i) v.color[i] = a.color[i] + (b.color[i] - a.color[i]) * t;
    v.uv = a.uv + (b.uv - a.uv) * t;
    return v;
}

// Keeps the part of a convex polygon on one side of an axis-aligned line.
void ClipEdge(const std::vector<ClipVertex>& in, std::vector<ClipVertex>& out, int axis, float limit,
              bool keepAbove) {
    // The output is emptied first, so in and out must be different vectors.
    out.clear();
    std::size_t n = in.size();
    auto value = [axis](const ClipVertex& v) { return axis == 0 ? v.position.x : v.position.y; };
    // A point exactly on the line counts as inside for both directions, so an edge lying on the
    // limit is kept.
    auto inside = [&](const ClipVertex& v) { return keepAbove ? value(v) >= limit : value(v) <= limit; };
    // Each corner is emitted on its own turn as a, and a crossing point is added wherever an edge
    // changes side. With limit 4 and keepAbove, the edge from x = 0 to x = 10 gives t = 0.4 and
    // adds only the point at x = 4; the corner at 10 follows in the next step. An empty input
    // never enters the loop, so the modulus by n is not reached with zero.
    for (std::size_t i = 0; i < n; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % n];
        bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        if (ia != ib) {
            float da = value(a), db = value(b);
            float t = db != da ? (limit - da) / (db - da) : 0;
            out.push_back(Mix(a, b, t));
        }
    }
}

void ClipToRect(std::vector<ClipVertex>& poly, const Rect& r, std::vector<ClipVertex>& scratch) {
    // The passes swap the two buffers, and their even number is what leaves the result in poly. A
    // polygon wholly outside the rectangle ends up empty.
    ClipEdge(poly, scratch, 0, r.xMin(), true);
    ClipEdge(scratch, poly, 0, r.xMax(), false);
    ClipEdge(poly, scratch, 1, r.yMin(), true);
    ClipEdge(scratch, poly, 1, r.yMax(), false);
}

// The shape's alpha at a point: the mesh triangle holding it, its texture's alpha there.
float AlphaAt(const VertexHelper& mesh, const Texture2D* texture, Vector2 p) {
    const auto& v = mesh.vertices();
    const auto& idx = mesh.indices();
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        auto ia = static_cast<std::size_t>(idx[i]), ib = static_cast<std::size_t>(idx[i + 1]),
             ic = static_cast<std::size_t>(idx[i + 2]);
        // An index past the vertex list drops its triangle instead of reading out of bounds.
        if (ia >= v.size() || ib >= v.size() || ic >= v.size()) continue;
        Vector2 a{v[ia].position.x, v[ia].position.y}, b{v[ib].position.x, v[ib].position.y},
            c{v[ic].position.x, v[ic].position.y};
        // This is twice the signed area; a triangle with almost none is skipped because the
        // weights are divided by it. Keeping the sign makes the weights come out the same for
        // either winding.
        float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (std::fabs(d) < 1e-12f) continue;
        float w0 = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
        float w1 = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
        float w2 = 1 - w0 - w1;
        // The small tolerance keeps a point on the edge shared by two triangles from being missed
        // by both through rounding.
        if (w0 < -1e-5f || w1 < -1e-5f || w2 < -1e-5f) continue;
        // The shape is the sprite's: a mask graphic tinted clear still masks.
        float alpha = 1;
        if (texture != nullptr) {
            Vector2 uv = v[ia].uv0 * w0 + v[ib].uv0 * w1 + v[ic].uv0 * w2;
            int x = static_cast<int>(std::floor(uv.x * static_cast<float>(texture->width())));
            int y = static_cast<int>(std::floor(uv.y * static_cast<float>(texture->height())));
            alpha *= texture->GetPixel32(x, y).a / 255.0f;
        }
        // The first triangle holding the point decides, even with alpha 0; later triangles that
        // overlap it are not looked at.
        return alpha;
    }
    return 0;
}

// Runs of equal columns in consecutive rows become one rectangle.
void AddRuns(const std::vector<std::pair<int, int>>& runs, int row, std::map<std::pair<int, int>, int>& open,
             std::map<std::pair<int, int>, int>& next,
             std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>>& done) {
    // open maps each column run to the row where it began, and next is the same map for the
    // current row. Only an identical run continues a rectangle. If columns 2 to 5 appear in rows 3
    // and 4 but not in row 5, the call for row 5 stores columns {2, 5} with rows {3, 5}, both ends
    // exclusive.
    next.clear();
    for (const auto& run : runs) {
        auto it = open.find(run);
        next[run] = it != open.end() ? it->second : row;
    }
    for (const auto& [run, start] : open) {
        if (next.find(run) == next.end() || next[run] != start) done.push_back({run, {start, row}});
    }
    open.swap(next);
}

std::uint64_t Mix64(std::uint64_t h, std::uint64_t v) {
    return (h ^ v) * 1099511628211ull;
}

// Copies the raw bits, so any change of representation alters the key, even from 0.0 to -0.0.
std::uint64_t FloatBits(float f) {
    std::uint32_t u;
    static_assert(sizeof(u) == sizeof(f));
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

}  // namespace

Mask::Mask() {
    WidgetsModule::Install();
}

// A disabled graphic counts as none, which makes ModifyMesh skip the mask altogether.
Graphic* Mask::graphic() const {
    auto* g = GetComponent<Graphic>();
    return g != nullptr && g->enabled() ? g : nullptr;
}

bool Mask::IsCutout(const Graphic* graphic) {
    if (graphic == nullptr) return false;
    auto material = graphic->materialForRendering();
    return material && material->HasProperty("_StencilComp") &&
           material->GetInt("_StencilComp") == kStencilNotEqual;
}

void Mask::AttachClips() {
    if (gameObject() == nullptr) return;
    for (Graphic* g : GetComponentsInChildren<Graphic>(true)) {
        // Graphics that already have a clip are passed over, so repeating this each frame only
        // adds clips to newcomers.
        if (g->GetComponent<MaskClip>() == nullptr) g->gameObject()->AddComponent<MaskClip>();
    }
}

// The reference is to a member that a later build rewrites, so it should be used before the shape
// is asked for again.
const std::vector<Rect>& Mask::ClipRects(bool outside) {
    BuildShape();
    return outside ? outside_ : inside_;
}

void Mask::BuildShape() {
    Graphic* g = graphic();
    // With no shape, nothing is inside and the whole plane is outside.
    if (g == nullptr) {
        inside_.clear();
        outside_ = {Rect::MinMaxRect(-kFar, -kFar, kFar, kFar)};
        return;
    }
    VertexHelper mesh;
    g->OnPopulateMesh(mesh);
    const Texture2D* texture = g->mainTexture();
    float x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
    for (const UIVertex& v : mesh.vertices()) {
        x0 = std::fmin(x0, v.position.x);
        y0 = std::fmin(y0, v.position.y);
        x1 = std::fmax(x1, v.position.x);
        y1 = std::fmax(y1, v.position.y);
    }
    // With no vertices the box keeps its inverted start values and fails here, as does a box
    // without width or height, which would leave nothing to sample.
    if (!(x1 > x0) || !(y1 > y0)) {
        inside_.clear();
        outside_ = {Rect::MinMaxRect(-kFar, -kFar, kFar, kFar)};
        return;
    }
    // One sample per screen pixel the shape covers.
    const Camera* camera = nullptr;
    if (Canvas* canvas = g->canvas()) camera = canvas->rootCanvas()->eventCamera();
    const Transform* t = transform();
    Vector2 s00 = RectTransformUtility::WorldToScreenPoint(camera, t->TransformPoint({x0, y0, 0}));
    Vector2 s10 = RectTransformUtility::WorldToScreenPoint(camera, t->TransformPoint({x1, y0, 0}));
    Vector2 s01 = RectTransformUtility::WorldToScreenPoint(camera, t->TransformPoint({x0, y1, 0}));
    // Edge lengths on screen are used rather than a screen box, so a rotated mask gets the right
    // counts. An edge of 200.3 pixels gives 201 samples and one of 900 gives 512. The lower bound
    // of 1 keeps the cell size division below valid.
    int cols = std::clamp(static_cast<int>(std::ceil(Vector2::Distance(s00, s10))), 1, kMaxSamples);
    int rows = std::clamp(static_cast<int>(std::ceil(Vector2::Distance(s00, s01))), 1, kMaxSamples);

    std::uint64_t key = 1469598103934665603ull;
    for (float f : {x0, y0, x1, y1}) key = Mix64(key, FloatBits(f));
    // cols is at most 512, so multiplying rows by 4096 keeps the two apart: 3 rows and 200 columns
    // give 12488, which no other pair does.
    key = Mix64(key, static_cast<std::uint64_t>(rows) * 4096u + static_cast<std::uint64_t>(cols));
    key = Mix64(key, reinterpret_cast<std::uintptr_t>(texture));
    key = Mix64(key, texture != nullptr ? texture->appliedVersion() : 0);
    for (const UIVertex& v : mesh.vertices())
        key = Mix64(key, FloatBits(v.uv0.x) ^ (FloatBits(v.uv0.y) << 1) ^ v.color.a);
    // Many graphics under one mask ask in the same frame, and this lets them share one sampling
    // pass. The mesh is still populated on each call because the key is made from it. A new frame
    // always samples again.
    if (builtFrame_ == Time::frameCount() && builtKey_ == key) return;
    builtFrame_ = Time::frameCount();
    builtKey_ = key;

    float dx = (x1 - x0) / static_cast<float>(cols), dy = (y1 - y0) / static_cast<float>(rows);
    using Span = std::pair<std::pair<int, int>, std::pair<int, int>>;  // columns, rows
    std::vector<Span> in, out;
    std::map<std::pair<int, int>, int> openIn, openOut, next;
    std::vector<std::pair<int, int>> runsIn, runsOut;
    // One extra pass with empty runs closes every rectangle still open after the last row.
    for (int r = 0; r <= rows; ++r) {
        runsIn.clear();
        runsOut.clear();
        if (r < rows) {
            float y = y0 + (static_cast<float>(r) + 0.5f) * dy;
            int start = -1;
            for (int c = 0; c < cols; ++c) {
                // Samples sit at cell centres, and any alpha above zero counts as shape, however
                // faint.
                bool on = AlphaAt(mesh, texture, {x0 + (static_cast<float>(c) + 0.5f) * dx, y}) > 0;
                if (on && start < 0) start = c;
                if (!on && start >= 0) {
                    runsIn.push_back({start, c});
                    start = -1;
                }
            }
            if (start >= 0) runsIn.push_back({start, cols});
            // The gaps between the runs form the outside. With 10 columns and runs 2-5 and 7-10,
            // the gaps are 0-2 and 5-7; a row without runs is one gap 0-10.
            int previous = 0;
            for (const auto& run : runsIn) {
                if (run.first > previous) runsOut.push_back({previous, run.first});
                previous = run.second;
            }
            if (previous < cols) runsOut.push_back({previous, cols});
        }
        // Both calls can share next because AddRuns clears it before use, while the open maps must
        // stay separate.
        AddRuns(runsIn, r, openIn, next, in);
        AddRuns(runsOut, r, openOut, next, out);
    }
    // Run ends are exclusive, so neighbouring rectangles compute their common edge from the same
    // number and leave no seam.
    auto toRect = [&](const Span& s) {
        return Rect::MinMaxRect(
            x0 + static_cast<float>(s.first.first) * dx, y0 + static_cast<float>(s.second.first) * dy,
            x0 + static_cast<float>(s.first.second) * dx, y0 + static_cast<float>(s.second.second) * dy);
    };
    inside_.clear();
    for (const Span& s : in) inside_.push_back(toRect(s));
    outside_.clear();
    for (const Span& s : out) outside_.push_back(toRect(s));
    // Everything around the shape's box is outside too; the inner edges of the box
    // columns meet the row gaps exactly.
    outside_.push_back(Rect::MinMaxRect(-kFar, -kFar, kFar, y0));
    outside_.push_back(Rect::MinMaxRect(-kFar, y1, kFar, kFar));
    // The side bands stop at y0 and y1 because the bands below and above already span the full
    // width; an overlap would draw translucent graphics twice there.
    outside_.push_back(Rect::MinMaxRect(-kFar, y0, x0, y1));
    outside_.push_back(Rect::MinMaxRect(x1, y0, kFar, y1));
}

// Only the rectangle is tested, so a hit on a transparent corner of the sprite still passes. A
// mask that is not active lets every point through.
bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (rt == nullptr || !isActiveAndEnabled()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rt, screenPoint, eventCamera);
}

void Mask::ReadProperties(const TemplateProperties& p) {
    showMaskGraphic_ = p.Get<bool>("showMaskGraphic", showMaskGraphic_);
}

Component* MaskClip::CloneInto(GameObject& target) const {
    return target.AddComponent<MaskClip>();
}

void MaskClip::ModifyMesh(VertexHelper& vh) {
    if (vh.vertices().empty()) return;
    if (auto* own = GetComponent<Mask>();
        own != nullptr && own->isActiveAndEnabled() && !own->showMaskGraphic()) {
        // Hiding the graphic does not undo the masking, since BuildShape populates a separate mesh
        // of its own.
        vh.Clear();
        return;
    }
    bool cutout = Mask::IsCutout(GetComponent<Graphic>());
    // Starting at the parent keeps a mask from cutting its own graphic. Each mask cuts what the
    // previous one left, so nested masks combine: a normal graphic stays inside all of them, a
    // cut-out outside all.
    for (Transform* t = transform()->parent(); t != nullptr; t = t->parent()) {
        auto* mask = t->GetComponent<Mask>();
        if (mask == nullptr || !mask->isActiveAndEnabled() || mask->graphic() == nullptr) continue;
        const std::vector<Rect>& rects = mask->ClipRects(cutout);
        Matrix4x4 toMask = t->worldToLocalMatrix() * transform()->localToWorldMatrix();
        Matrix4x4 back = toMask.inverse();
        // The copies are needed because Clear empties the mesh that the cut pieces are then
        // written into.
        std::vector<UIVertex> vertices = vh.vertices();
        std::vector<int> indices = vh.indices();
        vh.Clear();
        std::vector<ClipVertex> poly, scratch;
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            ClipVertex tri[3];
            bool valid = true;
            for (int k = 0; k < 3; ++k) {
                auto index = static_cast<std::size_t>(indices[i + static_cast<std::size_t>(k)]);
                if (index >= vertices.size()) {
                    valid = false;
                    break;
                }
                const UIVertex& v = vertices[index];
                Color c = v.color.ToColor();
                // Only position, colour and uv0 are carried through the cut. The colour is held as
                // floats so that Mix can blend it.
                tri[k] = {toMask.MultiplyPoint(v.position), {c.r, c.g, c.b, c.a}, v.uv0};
            }
            if (!valid) continue;
            float bx0 = std::fmin(tri[0].position.x, std::fmin(tri[1].position.x, tri[2].position.x));
            float bx1 = std::fmax(tri[0].position.x, std::fmax(tri[1].position.x, tri[2].position.x));
            float by0 = std::fmin(tri[0].position.y, std::fmin(tri[1].position.y, tri[2].position.y));
            float by1 = std::fmax(tri[0].position.y, std::fmax(tri[1].position.y, tri[2].position.y));
            for (const Rect& r : rects) {
                // A cheap box test before the real clipping. Rectangles that merely touch the
                // triangle are dropped too, as they would give pieces without area.
                if (r.xMin() >= bx1 || r.xMax() <= bx0 || r.yMin() >= by1 || r.yMax() <= by0) continue;
                poly.assign(tri, tri + 3);
                ClipToRect(poly, r, scratch);
                if (poly.size() < 3) continue;
                // Read before any vertex is added, so the indices below point at this piece.
                int base = vh.currentVertCount();
                for (const ClipVertex& cv : poly) {
                    vh.AddVert(back.MultiplyPoint(cv.position),
                               Color32::FromColor({cv.color[0], cv.color[1], cv.color[2], cv.color[3]}),
                               cv.uv);
                }
                // A clipped triangle stays convex, so a fan from its first corner fills it: five
                // corners give (0,1,2), (0,2,3) and (0,3,4).
                for (int k = 1; k + 1 < static_cast<int>(poly.size()); ++k)
                    vh.AddTriangle(base, base + k, base + k + 1);
            }
        }
    }
}

}  // namespace engine
