#pragma once
// A mesh in the world: MeshFilter holds it, MeshRenderer draws it with its materials
// (sub-mesh i with material i, the last one for the rest; a material's main texture,
// tint and clip rectangle apply). A component implementing IMeshProvider on the same
// object (the text mesh) hands its mesh to the renderer instead of a filter.
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshFilter : public Component {
  public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
    // The same mesh; made empty on first use when there is none.
    const std::shared_ptr<Mesh>& mesh();
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

  private:
    std::shared_ptr<Mesh> mesh_;
};

// A mesh handed to a MeshRenderer each frame, in local space.
struct ProvidedMesh {
    std::span<const Vector3> vertices;
    std::span<const Color32> colors;  // empty or one per vertex
    std::span<const Vector2> uv;      // empty or one per vertex
    std::span<const int> indices;
    const Texture2D* texture = nullptr;
    Bounds bounds;
};

class IMeshProvider {
  public:
    virtual ~IMeshProvider() = default;
    // False when there is nothing to draw.
    virtual bool ProvideMesh(ProvidedMesh& out) = 0;
};

class MeshRenderer : public Renderer {
  public:
    Bounds bounds() const override;
    void Render(DrawContext& context) override;

  private:
    std::vector<Color32> colors_;
};

}  // namespace engine
