/*
 * Holds triangle geometry as parallel vertex, uv and colour lists plus one index list per
 * sub-mesh, with a stored box around the vertices. Vertices must be set before triangles, because
 * SetTriangles checks each index against the current vertex count. The box is not computed on
 * demand: SetTriangles (by default) and CombineMeshes refresh it, whereas replacing the vertices
 * alone leaves the old one until RecalculateBounds runs.
 */
#include "engine/render/Mesh.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Console.h"

namespace engine {

void Mesh::SetSubMeshCount(int count) {
    // A negative count becomes 0. Shrinking drops the index lists at the end, and growing adds
    // empty ones.
    subMeshes_.resize(static_cast<std::size_t>(std::max(0, count)));
}

bool Mesh::SetTriangles(std::vector<int> triangles, int subMesh, bool calculateBounds) {
    if (subMesh < 0) {
        Console::LogError(fmt::format("Mesh.SetTriangles: sub-mesh {} refused", subMesh));
        return false;
    }
    if (triangles.size() % 3 != 0) {
        Console::LogError(
            fmt::format("Mesh.SetTriangles: {} indices is not whole triangles", triangles.size()));
        return false;
    }
    // The checks come before the resize below, so a refused call cannot leave extra empty
    // sub-meshes behind.
    for (int i : triangles) {
        if (i < 0 || i >= vertexCount()) {
            Console::LogError(
                fmt::format("Mesh.SetTriangles: index {} names no vertex (of {})", i, vertexCount()));
            return false;
        }
    }
    if (static_cast<std::size_t>(subMesh) >= subMeshes_.size())
        subMeshes_.resize(static_cast<std::size_t>(subMesh) + 1);
    subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(triangles);
    if (calculateBounds) RecalculateBounds();
    return true;
}

std::vector<int> Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return {};
    return subMeshes_[static_cast<std::size_t>(subMesh)];
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    Vector3 lo = vertices_.front(), hi = vertices_.front();
    for (const Vector3& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_ = Bounds::MinMax(lo, hi);
}

void Mesh::Clear() {
    vertices_.clear();
    uv_.clear();
    colors_.clear();
    subMeshes_.clear();
    bounds_ = {};
}

void Mesh::CombineMeshes(std::span<const CombineInstance> combine, bool mergeSubMeshes, bool useMatrices) {
    // The result is gathered in locals and moved in at the end, so this mesh may itself be one of
    // the sources.
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    std::vector<Color> colors;
    std::vector<std::vector<int>> subMeshes;
    // One source without exactly one uv (or colour) per vertex drops that list for the whole
    // result, since a partly filled list would no longer line up with the vertices.
    bool allUv = true, allColors = true;
    for (const CombineInstance& c : combine) {
        if (!c.mesh) continue;
        allUv = allUv && c.mesh->uv_.size() == c.mesh->vertices_.size();
        allColors = allColors && c.mesh->colors_.size() == c.mesh->vertices_.size();
    }
    for (const CombineInstance& c : combine) {
        if (!c.mesh) continue;
        const Mesh& m = *c.mesh;
        // Indices shift by the vertices gathered so far: after a mesh of 4 vertices, the next
        // one's triangle 0, 1, 2 becomes 4, 5, 6.
        int base = static_cast<int>(vertices.size());
        for (const Vector3& v : m.vertices_)
            vertices.push_back(useMatrices ? c.transform.MultiplyPoint(v) : v);
        if (allUv) uv.insert(uv.end(), m.uv_.begin(), m.uv_.end());
        if (allColors) colors.insert(colors.end(), m.colors_.begin(), m.colors_.end());
        std::vector<int> indices = m.GetTriangles(c.subMeshIndex);
        for (int& i : indices) i += base;
        if (mergeSubMeshes) {
            if (subMeshes.empty()) subMeshes.emplace_back();
            subMeshes[0].insert(subMeshes[0].end(), indices.begin(), indices.end());
        } else {
            // A subMeshIndex out of range yields an empty list that is still added, so sub-mesh
            // numbers keep following the entries that have a mesh.
            subMeshes.push_back(std::move(indices));
        }
    }
    vertices_ = std::move(vertices);
    uv_ = allUv ? std::move(uv) : std::vector<Vector2>{};
    colors_ = allColors ? std::move(colors) : std::vector<Color>{};
    subMeshes_ = std::move(subMeshes);
    RecalculateBounds();
}

}  // namespace engine
