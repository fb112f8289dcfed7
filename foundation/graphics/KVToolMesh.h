#pragma once
// The mesh side of the tools module's KVTool: textured line strips along polylines, a
// rectangle outline, and outlines of groups of grid cells and of the holes they enclose,
// built over a byte-grid connected-component labeller and a marching-squares contour
// tracer. Every operation runs under the operation guard and answers its empty result
// (or Fail) after a caught failure.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "foundation/tools/Point.h"

namespace KVCommon {

// A two-dimensional byte array indexed [x, y]: dimension 0 is the width.
class ByteGrid {
  public:
    // Negative sizes are refused by the operations that make grids.
    ByteGrid(std::int32_t width, std::int32_t height);
    std::int32_t GetLength(int dimension) const { return dimension == 0 ? width_ : height_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }
    // Throws IndexOutOfRangeException outside the grid.
    std::uint8_t& At(std::int32_t x, std::int32_t y);
    std::uint8_t At(std::int32_t x, std::int32_t y) const;

  private:
    std::int32_t width_, height_;
    std::vector<std::uint8_t> cells_;
};

using ByteGridPtr = std::shared_ptr<ByteGrid>;
// Labels in the order first added, each once.
using LabelSet = std::vector<std::uint8_t>;

namespace KVTool {

enum class LineOffset : std::int32_t { Centered = 0, Inner = 1, Outer = 2 };

std::shared_ptr<engine::Mesh> CreateLineMesh(const std::vector<engine::Vector3>* pos, float lineWidth,
                                             float uvScale, bool flipY, bool closed, LineOffset Loffset);
std::shared_ptr<engine::Mesh> CreateLineMesh(const std::vector<engine::Vector3>& pos, float lineWidth,
                                             float uvScale, bool flipY, bool closed, LineOffset Loffset);
std::shared_ptr<engine::Mesh> CreateBoundMeshFromRect(engine::Rect rc, float lineWidth, float radius,
                                                      float uvScale, LineOffset Loffset);
// None (a failure) for a missing list.
std::shared_ptr<std::vector<engine::Vector3>> MakeRound(const std::vector<engine::Vector3>* vec,
                                                        float radius);
std::shared_ptr<std::vector<engine::Vector3>> MakeRound(const std::vector<engine::Vector3>& vec,
                                                        float radius);

// `border` has no effect.
std::shared_ptr<engine::Mesh> CreateBoundMeshFromBlocks(const std::vector<Point>* blks, float blockSizeX,
                                                        float blockSizeY, float border, float round,
                                                        float lineWidth, float lineUVScale,
                                                        LineOffset outsideLineOffset,
                                                        LineOffset insideLineOffset);
std::shared_ptr<engine::Mesh> CreateBoundMeshFromBlocks(const std::vector<Point>* blks, float blockSize,
                                                        float border, float round, float lineWidth,
                                                        float lineUVScale, LineOffset outsideLineOffset,
                                                        LineOffset insideLineOffset);

ByteGridPtr CreateBitMapFromBlocks(const std::vector<Point>* blks, std::uint8_t posVal, std::uint8_t negVal,
                                   std::int32_t xmax, std::int32_t ymax);
// The highest final label; Fail after a failure (a missing grid, more than 255 labels).
std::int32_t ConnectedComponentLabeling(const ByteGrid* data, ByteGrid* labels, std::int32_t xmax,
                                        std::int32_t ymax, bool use8Way);
LabelSet Get5Neighbors(const ByteGrid* grid, Point cur);
LabelSet Get3Neighbors(const ByteGrid* grid, Point cur);
std::uint8_t Grid(const ByteGrid* grid, Point p);
std::uint8_t Grid(const ByteGrid* grid, std::int32_t x, std::int32_t y);
std::int32_t MarchingSquareVal(const ByteGrid* data, std::int32_t x, std::int32_t y, std::uint8_t v);
Point FindFirstOccurance(const ByteGrid* grid, std::uint8_t val);
// None when the label is absent or the trace cannot go on (logged to the console).
std::shared_ptr<std::vector<Point>> CreateEdgePointsForLabel(const ByteGrid* labels, std::int32_t labelIndex);
std::int32_t Print(const ByteGrid* board);

}  // namespace KVTool
}  // namespace KVCommon
