#pragma once
// Triangles in local space: vertices with texture coordinates and colours, one index list
// per sub-mesh, and the bounds of the vertices. Drawn by a mesh renderer with
// SDL_RenderGeometry.
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Bounds.h"

namespace engine {

class Mesh;

// One mesh (one of its sub-meshes) placed by a matrix, for CombineMeshes.
struct CombineInstance {
    std::shared_ptr<Mesh> mesh;
    int subMeshIndex = 0;
    Matrix4x4 transform;
};

class Mesh : public Object {
  public:
    Mesh() = default;

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    const std::vector<Vector3>& vertices() const { return vertices_; }
    void SetVertices(std::vector<Vector3> vertices) { vertices_ = std::move(vertices); }
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUVs(std::vector<Vector2> uv) { uv_ = std::move(uv); }
    // Empty, or one per vertex (other lengths are kept but not drawn).
    const std::vector<Color>& colors() const { return colors_; }
    void SetColors(std::vector<Color> colors) { colors_ = std::move(colors); }

    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int count);
    // False (mesh unchanged, an error logged) when an index names no vertex, the count is
    // not a multiple of three, or the sub-mesh index is negative. Grows the sub-mesh list.
    bool SetTriangles(std::vector<int> triangles, int subMesh, bool calculateBounds = true);
    std::vector<int> GetTriangles(int subMesh) const;
    // Every sub-mesh's indices, in order.
    std::vector<int> triangles() const;

    Bounds bounds() const { return bounds_; }
    void SetBounds(Bounds bounds) { bounds_ = bounds; }
    void RecalculateBounds();
    void Clear();

    // Replaces this mesh with the given ones: vertices appended in order, indices offset.
    // mergeSubMeshes puts every triangle into sub-mesh 0; useMatrices moves the vertices
    // by each instance's matrix. Entries without a mesh are skipped.
    void CombineMeshes(std::span<const CombineInstance> combine, bool mergeSubMeshes = true,
                       bool useMatrices = true);

  private:
    std::vector<Vector3> vertices_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<std::vector<int>> subMeshes_;
    Bounds bounds_;
};

}  // namespace engine
