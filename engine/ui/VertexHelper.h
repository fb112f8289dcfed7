#pragma once
// The triangles a graphic hands to its canvas, in the graphic's local space: vertices with
// colour and texture coordinates, and triangle indices. Mesh modifiers (shadows,
// outlines) and text effects edit them before they are drawn.
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color32.h"

namespace engine {

struct UIVertex {
    Vector3 position;
    Color32 color{255, 255, 255, 255};
    Vector2 uv0;
};

class VertexHelper {
  public:
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    void AddVert(Vector3 position, Color32 color, Vector2 uv) { vertices_.push_back({position, color, uv}); }
    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddTriangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    // Lower-left, upper-left, upper-right, lower-right.
    void AddUIVertexQuad(const UIVertex (&quad)[4]) {
        int base = currentVertCount();
        for (const UIVertex& v : quad) AddVert(v);
        AddTriangle(base, base + 1, base + 2);
        AddTriangle(base + 2, base + 3, base);
    }
    UIVertex& vertex(int i) { return vertices_[static_cast<std::size_t>(i)]; }
    std::vector<UIVertex>& vertices() { return vertices_; }
    std::vector<int>& indices() { return indices_; }
    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

  private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

// A component beside a graphic that changes its mesh before drawing (shadow, outline).
class IMeshModifier {
  public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vertices) = 0;
};

// A component that cuts the drawing of everything under it to a rectangle (a rect mask).
class ICanvasClipper {
  public:
    virtual ~ICanvasClipper() = default;
    // World corners (lower-left, upper-left, upper-right, lower-right) of the clip area;
    // false when it does not clip now.
    virtual bool GetClipCorners(Vector3 (&worldCorners)[4]) const = 0;
};

}  // namespace engine
