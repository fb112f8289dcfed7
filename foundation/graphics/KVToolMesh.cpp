/*
 * Turns polylines, rectangles and sets of grid cells into flat textured strip meshes. A cell set
 * becomes a bitmap, then a labeller numbers its connected groups, a contour walk traces each
 * label, and the rounded contours become strips merged into one mesh. Holes take the same path
 * over the inverted bitmap. Rows are handled with y growing upwards, and 0 is the background in
 * labels. Public functions work under a guard, so a failure inside one reaches its caller as an
 * empty or Fail result, which AddStrips tests for before going on.
 */
#include "foundation/graphics/KVToolMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/core/Console.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace KVCommon {

using engine::Mesh;
using engine::Vector2;
using engine::Vector3;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// Negative sizes become 0, giving a grid that contains no cell. cells_ is sized from width_ and
// height_, so those must stay declared before it. Cells start at 0, which the labeller needs of
// its output grid.
ByteGrid::ByteGrid(std::int32_t width, std::int32_t height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

std::uint8_t& ByteGrid::At(std::int32_t x, std::int32_t y) {
    // Cells lie row by row: in a grid 5 wide, (2, 3) is entry 3 * 5 + 2 = 17. Unchecked, x = 5
    // would land in the next row.
    if (!Contains(x, y)) throw TivraModule::IndexOutOfRangeException();
    return cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(x)];
}

std::uint8_t ByteGrid::At(std::int32_t x, std::int32_t y) const {
    if (!Contains(x, y)) throw TivraModule::IndexOutOfRangeException();
    return cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(x)];
}

namespace KVTool {
namespace {

constexpr float kTiny = 1e-5f;

// A near-zero input gives a zero vector, so repeated points yield no direction instead of NaN.
Vector3 Normalised(Vector3 v) {
    float m = v.magnitude();
    return m > kTiny ? v / m : Vector3{};
}

// The strip normal of a segment: the direction crossed with (0, 0, -1).
Vector3 SegmentNormal(Vector3 from, Vector3 to) {
    // A step to the right, (1, 0), gives (0, 1): the normal lies to the left of the direction of
    // travel.
    Vector3 d = to - from;
    return Normalised({-d.y, d.x, 0});
}

void AddOnce(LabelSet& set, std::uint8_t label) {
    if (std::find(set.begin(), set.end(), label) == set.end()) set.push_back(label);
}

const ByteGrid& Need(const ByteGrid* grid) {
    if (grid == nullptr) throw TivraModule::NullReferenceException();
    return *grid;
}

ByteGrid& Need(ByteGrid* grid) {
    if (grid == nullptr) throw TivraModule::NullReferenceException();
    return *grid;
}

// Both vertices of a polyline point by the offset rule; any other offset writes nothing.
void PlaceVertices(std::vector<Vector3>& vertices, std::size_t at, Vector3 p, Vector3 m, float w,
                   LineOffset offset) {
    // m points left of travel, so Inner lies right of the line and Outer left of it. Which one is
    // inside depends on the outline's direction: CreateBoundMeshFromRect runs clockwise and has m
    // pointing outwards, while a contour from TraceLabel has m pointing into its cells.
    switch (offset) {
        case LineOffset::Centered:
            vertices[at] = p - m * (w / 2);
            vertices[at + 1] = p + m * (w / 2);
            break;
        case LineOffset::Inner:
            vertices[at] = p - m * w;
            vertices[at + 1] = p;
            break;
        case LineOffset::Outer:
            vertices[at] = p;
            vertices[at + 1] = p + m * w;
            break;
    }
}

void PlaceUvs(std::vector<Vector2>& uv, std::size_t at, float u, bool flipY) {
    uv[at] = {u, flipY ? 1.0f : 0.0f};
    uv[at + 1] = {u, flipY ? 0.0f : 1.0f};
}

// Treats p as a closed outline whose last point repeats the first. Near-right-angled corners
// become three points and others pass through unchanged, so a rectangle given as 5 points comes
// out as 15. The radius is not limited here; it has to fit within half the shortest edge if
// neighbouring cuts are not to cross.
std::shared_ptr<std::vector<Vector3>> MakeRoundInner(const std::vector<Vector3>& p, float radius) {
    auto out = std::make_shared<std::vector<Vector3>>();
    const std::size_t c = p.size();
    if (c == 0) return out;
    if (c == 1) throw TivraModule::IndexOutOfRangeException();  // the previous index would be -1
    for (std::size_t i = 0; i < c; ++i) {
        // The repeated end point is skipped when looking for neighbours: with 5 points, indices 0
        // and 4 both have neighbours 3 and 1.
        std::size_t prev = i == 0 ? c - 2 : i - 1;
        std::size_t next = (i == 0 || i == c - 1) ? 1 : i + 1;
        Vector3 a = Normalised(p[prev] - p[i]);
        Vector3 b = Normalised(p[next] - p[i]);
        // The dot product of unit vectors is the cosine, so this accepts angles of about 84 to 96
        // degrees. A straight run gives -1 and keeps its point; a zero-length edge gives 0 and
        // counts as a corner.
        if (std::fabs(Vector3::Dot(a, b)) < 0.1f) {
            // For a corner at (0, 0), the previous point along +x, the next along +y and radius 1,
            // this adds (1, 0), (0.3, 0.3) and (0, 1).
            out->push_back(p[i] + a * radius);
            out->push_back(p[i] + (a + b) * radius * 0.3f);
            out->push_back(p[i] + b * radius);
        } else {
            out->push_back(p[i]);
        }
    }
    return out;
}

std::shared_ptr<Mesh> CreateLineMeshInner(const std::vector<Vector3>& pos, float lineWidth, float uvScale,
                                          bool flipY, bool closed, LineOffset offset) {
    const std::int64_t n = static_cast<std::int64_t>(pos.size());
    TivraModule::Debugger::Assert(n > 1, "KVTool.CreateLineMesh pos lenth fail : " + std::to_string(n));
    if (n < 1) throw TivraModule::OverflowException();  // 6 * (n - 1) entries would be negative
    if (closed && n < 2) throw TivraModule::IndexOutOfRangeException();  // p[n - 2] does not exist
    std::vector<int> triangles(static_cast<std::size_t>(6 * (n - 1)));
    // Segment s joins vertex pairs 2s and 2s + 2. For s = 0 the triangles are 0, 3, 2 and 0, 1, 3,
    // both clockwise with y up and a positive width.
    for (std::int64_t s = 0; s + 1 < n; ++s) {
        int b = static_cast<int>(2 * s);
        std::size_t t = static_cast<std::size_t>(6 * s);
        triangles[t] = b;
        triangles[t + 1] = b + 3;
        triangles[t + 2] = b + 2;
        triangles[t + 3] = b;
        triangles[t + 4] = b + 1;
        triangles[t + 5] = b + 3;
    }
    std::vector<float> d(pos.size(), 0.0f);
    for (std::size_t k = 1; k < pos.size(); ++k) d[k] = d[k - 1] + (pos[k] - pos[k - 1]).magnitude();
    const float total = d.back();
    // Rounds to whole texture repeats. A length of 3.6 gives 4, and a point 1.8 along it gets u =
    // 2 at uvScale 1. A length under 0.5 gives 0 repeats, so u is 0 throughout.
    const float repeats = static_cast<float>(static_cast<std::int64_t>(total + 0.5f));
    std::vector<float> u(pos.size(), 0.0f);
    // A line of no length has no place along it: u stays 0 instead of dividing by zero.
    if (total != 0.0f) {
        for (std::size_t k = 0; k < pos.size(); ++k) u[k] = (repeats * uvScale * d[k]) / total;
    }
    std::vector<Vector3> vertices(pos.size() * 2);
    std::vector<Vector2> uv(pos.size() * 2);
    // A closed line treats its last segment as the one arriving at the first point. For an open
    // line the zero vector leaves the first segment's own normal.
    Vector3 previous = closed ? SegmentNormal(pos[pos.size() - 2], pos[pos.size() - 1]) : Vector3{};
    for (std::size_t i = 0; i + 1 < pos.size(); ++i) {
        Vector3 normal = SegmentNormal(pos[i], pos[i + 1]);
        // The unit bisector is not lengthened for the turn: at a right angle the strip measures
        // about 0.71 of lineWidth across each segment. Where the line doubles back, the sum is
        // zero and both vertices fall on the point.
        Vector3 m = Normalised(previous + normal);
        PlaceVertices(vertices, 2 * i, pos[i], m, lineWidth, offset);
        PlaceUvs(uv, 2 * i, u[i], flipY);
        previous = normal;
        // The last point has no following segment, so it takes the last segment's normal alone.
        if (i + 2 == pos.size()) {
            std::size_t last = pos.size() - 1;
            PlaceVertices(vertices, 2 * last, pos[last], normal, lineWidth, offset);
            PlaceUvs(uv, 2 * last, u[last], flipY);
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(vertices));
    mesh->SetUVs(std::move(uv));
    if (!mesh->SetTriangles(std::move(triangles), 0, false)) throw TivraModule::IndexOutOfRangeException();
    mesh->RecalculateBounds();
    return mesh;
}

// Walks the border of one label by marching squares and returns the lattice points passed, the
// first repeated at the end. Lattice point (x, y) is the corner shared by cells (x, y) to (x + 1,
// y + 1). The label's cells stay on the left, so the walk runs counter-clockwise. A single cell at
// (0, 0) gives (-1, -1), (0, -1), (0, 0), (-1, 0), (-1, -1).
std::shared_ptr<std::vector<Point>> TraceLabel(const ByteGrid& labels, std::uint8_t label) {
    Point f = FindFirstOccurance(&labels, label);
    if (f.x < 0) return nullptr;
    // The first hit has no cell of its label below or to its left, so for a non-zero label the
    // pattern here is 4. The contour passes such a corner once, which is why returning to it ends
    // the walk.
    Point start(f.x - 1, f.y - 1);
    std::int32_t initial = MarchingSquareVal(&labels, start.x, start.y, label);
    if (initial == 0 || initial == 15) {
        engine::Console::LogError("CreateBoundMeshFromBlocks initialVal(" + std::to_string(initial) +
                                  ") is out of range " + start.ToString());
        return nullptr;
    }
    enum class Move { None, Left, Down, Right, Up };
    auto points = std::make_shared<std::vector<Point>>();
    points->push_back(start);
    Point current = start;
    Move previous = Move::None;
    // A closed contour visits each lattice edge at most once per direction; more steps
    // than that means the walk cannot close.
    const std::int64_t cap = 4 * (static_cast<std::int64_t>(labels.width()) + 2) *
                                 (static_cast<std::int64_t>(labels.height()) + 2) +
                             4;
    for (std::int64_t step = 0; step < cap; ++step) {
        std::int32_t value = MarchingSquareVal(&labels, current.x, current.y, label);
        Move move = Move::None;
        // Each move follows the edge that has the label on its left. Value 4, upper-right cell
        // only, moves right beneath that cell; value 8, upper-left only, moves up along its right
        // side.
        switch (value) {
            case 1:
            case 3:
            case 7:
                move = Move::Left;
                break;
            case 2:
            case 6:
            case 14:
                move = Move::Down;
                break;
            case 4:
            case 12:
            case 13:
                move = Move::Right;
                break;
            case 8:
            case 9:
            case 11:
                move = Move::Up;
                break;
            // Only the lower-left and upper-right cells match, so two borders meet here. Arriving
            // upwards turns right and arriving downwards turns left, which crosses to the diagonal
            // cell and keeps both in one contour, as 8-way labelling does.
            case 5:
                move = previous == Move::Up ? Move::Right : Move::Left;
                break;
            // The mirrored case: arriving leftwards turns up, arriving rightwards turns down.
            case 10:
                move = previous == Move::Left ? Move::Up : Move::Down;
                break;
            default:
                engine::Console::LogError("CreateBoundMeshFromBlocks MarchingSquareVal for " +
                                          current.ToString() + " is " + std::to_string(value));
                return nullptr;
        }
        switch (move) {
            case Move::Left:
                current.x -= 1;
                break;
            case Move::Down:
                current.y -= 1;
                break;
            case Move::Right:
                current.x += 1;
                break;
            case Move::Up:
                current.y += 1;
                break;
            case Move::None:
                break;
        }
        previous = move;
        points->push_back(current);
        if (current == start) return points;
    }
    engine::Console::LogError("CreateBoundMeshFromBlocks trace of label " + std::to_string(label) +
                              " did not close within " + std::to_string(cap) + " steps");
    return nullptr;
}

// Each traced contour as a line strip: edge points to cell corners, rounded corners.
void AddStrips(std::vector<std::shared_ptr<Mesh>>& strips, const ByteGrid& labels,
               const std::vector<std::int32_t>& which, float bx, float by, float round, float lineWidth,
               float uvScale, bool flipY, LineOffset offset) {
    for (std::int32_t label : which) {
        auto edge = CreateEdgePointsForLabel(&labels, label);
        // A missing contour skips just this label. That is expected for numbers that merging left
        // without cells.
        if (!edge) continue;
        std::vector<Vector3> points;
        points.reserve(edge->size());
        for (const Point& e : *edge) {
            // The half-cell shift puts the centre of cell (x, y) at (x * bx, y * by): with bx = 1,
            // the cell at x = 0 runs from -0.5 to 0.5.
            points.push_back(
                {static_cast<float>(e.x) * bx + bx / 2, static_cast<float>(e.y) * by + by / 2, 0});
        }
        auto rounded = MakeRound(&points, round);
        if (!rounded) continue;
        auto strip = CreateLineMesh(rounded.get(), lineWidth, uvScale, flipY, true, offset);
        if (strip) strips.push_back(std::move(strip));
    }
}

}  // namespace

std::shared_ptr<Mesh> CreateLineMesh(const std::vector<Vector3>* pos, float lineWidth, float uvScale,
                                     bool flipY, bool closed, LineOffset Loffset) {
    return GuardRun(GuardStyle::Utility, "CreateLineMesh", [&]() -> std::shared_ptr<Mesh> {
        if (pos == nullptr) throw TivraModule::NullReferenceException();
        return CreateLineMeshInner(*pos, lineWidth, uvScale, flipY, closed, Loffset);
    });
}

std::shared_ptr<Mesh> CreateLineMesh(const std::vector<Vector3>& pos, float lineWidth, float uvScale,
                                     bool flipY, bool closed, LineOffset Loffset) {
    return CreateLineMesh(&pos, lineWidth, uvScale, flipY, closed, Loffset);
}

std::shared_ptr<Mesh> CreateBoundMeshFromRect(engine::Rect rc, float lineWidth, float radius, float uvScale,
                                              LineOffset Loffset) {
    return GuardRun(GuardStyle::Utility, "CreateBoundMeshFromRect", [&]() -> std::shared_ptr<Mesh> {
        // The first point is repeated, as the rounding and the closed line expect.
        std::vector<Vector3> outline{{rc.x, rc.y, 0},
                                     {rc.x, rc.y + rc.height, 0},
                                     {rc.x + rc.width, rc.y + rc.height, 0},
                                     {rc.x + rc.width, rc.y, 0},
                                     {rc.x, rc.y, 0}};
        // The inner versions throw, so a failure in either step ends the whole operation instead
        // of leaving a null result to dereference.
        auto rounded = MakeRoundInner(outline, radius);
        return CreateLineMeshInner(*rounded, lineWidth, uvScale, false, true, Loffset);
    });
}

std::shared_ptr<std::vector<Vector3>> MakeRound(const std::vector<Vector3>* vec, float radius) {
    return GuardRun(GuardStyle::Utility, "MakeRound", [&]() -> std::shared_ptr<std::vector<Vector3>> {
        if (vec == nullptr) throw TivraModule::NullReferenceException();
        return MakeRoundInner(*vec, radius);
    });
}

std::shared_ptr<std::vector<Vector3>> MakeRound(const std::vector<Vector3>& vec, float radius) {
    return MakeRound(&vec, radius);
}

// Outlines each connected group of blocks and each gap they enclose, in one mesh. Blocks need
// non-negative coordinates, because the grids start at (0, 0) and only the maxima are measured.
std::shared_ptr<Mesh> CreateBoundMeshFromBlocks(const std::vector<Point>* blks, float blockSizeX,
                                                float blockSizeY, float, float round, float lineWidth,
                                                float lineUVScale, LineOffset outsideLineOffset,
                                                LineOffset insideLineOffset) {
    return GuardRun(GuardStyle::Utility, "CreateBoundMeshFromBlocks", [&]() -> std::shared_ptr<Mesh> {
        if (blks == nullptr) throw TivraModule::NullReferenceException();
        if (blks->empty()) throw TivraModule::InvalidOperationException("Sequence contains no elements");
        std::int64_t maxX = blks->front().x, maxY = blks->front().y;
        for (const Point& b : *blks) {
            maxX = std::max<std::int64_t>(maxX, b.x);
            maxY = std::max<std::int64_t>(maxY, b.y);
        }
        if (maxX + 1 > INT32_MAX || maxY + 1 > INT32_MAX) throw TivraModule::OverflowException();
        const auto X = static_cast<std::int32_t>(maxX + 1), Y = static_cast<std::int32_t>(maxY + 1);
        if (X < 0 || Y < 0) throw TivraModule::OverflowException();
        std::vector<std::shared_ptr<Mesh>> strips;

        // Blocks are labelled 8-way, so pieces touching at a corner share an outline. The gaps
        // further down are labelled 4-way to match: a diagonal pair of blocks then separates the
        // gaps on either side of it.
        ByteGridPtr bitmap = CreateBitMapFromBlocks(blks, 1, 0, X, Y);
        ByteGrid labels(X, Y);
        std::int32_t count = ConnectedComponentLabeling(bitmap.get(), &labels, X, Y, true);
        std::vector<std::int32_t> outlines;
        // count is the highest label left, not the number of groups, so some numbers in this range
        // may have no cells.
        for (std::int32_t l = 1; l <= count; ++l) outlines.push_back(l);
        AddStrips(strips, labels, outlines, blockSizeX, blockSizeY, round, lineWidth, lineUVScale, false,
                  outsideLineOffset);

        ByteGridPtr inverse = CreateBitMapFromBlocks(blks, 0, 1, X, Y);
        ByteGrid labels2(X, Y);
        std::int32_t count2 = ConnectedComponentLabeling(inverse.get(), &labels2, X, Y, false);
        // A gap that reaches the grid's edge is open to the outside, so erasing the labels of the
        // edge cells leaves the holes. In a 3 x 3 ring of blocks the centre gets label 1, the edge
        // cells are 0, and label 1 stays.
        std::set<std::int32_t> holes;
        for (std::int32_t l = 1; l <= count2; ++l) holes.insert(l);
        for (std::int32_t y = 0; y < Y; ++y) {
            holes.erase(labels2.At(0, y));
            holes.erase(labels2.At(X - 1, y));
        }
        for (std::int32_t x = 0; x < X; ++x) {
            holes.erase(labels2.At(x, 0));
            holes.erase(labels2.At(x, Y - 1));
        }
        AddStrips(strips, labels2, std::vector<std::int32_t>(holes.begin(), holes.end()), blockSizeX,
                  blockSizeY, round, lineWidth, lineUVScale, true, insideLineOffset);

        std::vector<engine::CombineInstance> parts;
        for (auto& s : strips) parts.push_back({s, 0, engine::Matrix4x4::identity()});
        auto combined = std::make_shared<Mesh>();
        combined->CombineMeshes(parts, true, false);
        combined->RecalculateBounds();
        return combined;
    });
}

std::shared_ptr<Mesh> CreateBoundMeshFromBlocks(const std::vector<Point>* blks, float blockSize, float border,
                                                float round, float lineWidth, float lineUVScale,
                                                LineOffset outsideLineOffset, LineOffset insideLineOffset) {
    return CreateBoundMeshFromBlocks(blks, blockSize, blockSize, border, round, lineWidth, lineUVScale,
                                     outsideLineOffset, insideLineOffset);
}

// Fills the grid with negVal, then writes posVal at each block, so duplicates change nothing and
// swapping the two values gives the inverse bitmap. A block outside the grid throws.
ByteGridPtr CreateBitMapFromBlocks(const std::vector<Point>* blks, std::uint8_t posVal, std::uint8_t negVal,
                                   std::int32_t xmax, std::int32_t ymax) {
    return GuardRun(GuardStyle::Utility, "CreateBitMapFromBlocks", [&]() -> ByteGridPtr {
        if (blks == nullptr) throw TivraModule::NullReferenceException();
        if (xmax < 0 || ymax < 0) throw TivraModule::OverflowException();
        auto grid = std::make_shared<ByteGrid>(xmax, ymax);
        for (std::int32_t y = 0; y < ymax; ++y)
            for (std::int32_t x = 0; x < xmax; ++x) grid->At(x, y) = negVal;
        for (const Point& b : *blks) grid->At(b.x, b.y) = posVal;
        return grid;
    });
}

// The first pass hands out provisional numbers and records which ones touch; the last replaces
// each with the smallest of its group. labels must arrive zeroed, since a leftover value would be
// taken for a neighbour, and both grids must cover xmax by ymax. With no set cell the result is 0.
std::int32_t ConnectedComponentLabeling(const ByteGrid* data, ByteGrid* labels, std::int32_t xmax,
                                        std::int32_t ymax, bool use8Way) {
    return GuardRun(GuardStyle::Utility, "ConnectedComponentLabeling", TivraConstants::Fail, [&] {
        const ByteGrid& in = Need(data);
        ByteGrid& out = Need(labels);
        // Keys in ascending (insertion) order; members in insertion order.
        std::map<std::uint8_t, LabelSet> linked;
        int next = 1;
        // Going from the top row down and left to right means the left cell and the row above are
        // already labelled. The neighbour functions look at just those cells, so the order and
        // their offsets must change together.
        for (std::int32_t y = ymax - 1; y >= 0; --y) {
            for (std::int32_t x = 0; x < xmax; ++x) {
                if (in.At(x, y) == 0) continue;
                LabelSet neighbours =
                    use8Way ? Get5Neighbors(&out, Point(x, y)) : Get3Neighbors(&out, Point(x, y));
                std::uint8_t label;
                if (neighbours.empty()) {
                    // next is an int so that 256 is caught here; as a byte it would wrap to 0, the
                    // background.
                    if (next > 255) throw TivraModule::OverflowException();  // labels are single bytes
                    label = static_cast<std::uint8_t>(next++);
                    linked[label] = {label};
                } else {
                    // With rows 1 0 1 above 1 1 1, the top cells get labels 1 and 2. In 8-way mode
                    // the middle bottom cell sees both, takes 1, and links the sets of 1 and 2 to
                    // each other.
                    label = *std::min_element(neighbours.begin(), neighbours.end());
                    for (std::uint8_t l : neighbours) {
                        LabelSet& set = linked.at(l);
                        for (std::uint8_t m : neighbours) AddOnce(set, m);
                    }
                }
                out.At(x, y) = label;
            }
        }
        // Spreads the links through whole groups. They are mutual and keys go in ascending order,
        // so each label passes what it has gathered to higher ones, and the highest of a group
        // ends with the full set and hands it back. With 1-3 and 2-3 linked, all three sets end as
        // {1, 2, 3}, so 2 also resolves to 1.
        for (auto& [key, members] : linked) {
            // Only other keys' sets grow here, so this one can be walked as it is.
            for (std::uint8_t l : members) {
                if (l == key) continue;
                LabelSet& target = linked.at(l);
                for (std::uint8_t m : members) AddOnce(target, m);
            }
        }
        std::int32_t highest = 0;
        for (std::int32_t y = ymax - 1; y >= 0; --y) {
            for (std::int32_t x = 0; x < xmax; ++x) {
                std::uint8_t v = out.At(x, y);
                if (v == 0) continue;
                const LabelSet& set = linked.at(v);
                std::uint8_t final = *std::min_element(set.begin(), set.end());
                out.At(x, y) = final;
                // Merging leaves gaps: if 2 merges into 1 and 3 stays apart, the result is 3.
                highest = std::max<std::int32_t>(highest, final);
            }
        }
        return highest;
    });
}

// Collects the labels of the left cell and the three cells above, the part of the 8 neighbours
// already visited. Outside and unlabelled cells are skipped, so an empty set means a new label is
// due.
LabelSet Get5Neighbors(const ByteGrid* grid, Point cur) {
    return GuardRun(GuardStyle::Utility, "Get5Neighbors", [&] {
        const ByteGrid& g = Need(grid);
        LabelSet set;
        const Point around[] = {
            {cur.x - 1, cur.y}, {cur.x - 1, cur.y + 1}, {cur.x, cur.y + 1}, {cur.x + 1, cur.y + 1}};
        for (const Point& p : around) {
            if (g.Contains(p.x, p.y) && g.At(p.x, p.y) != 0) AddOnce(set, g.At(p.x, p.y));
        }
        return set;
    });
}

LabelSet Get3Neighbors(const ByteGrid* grid, Point cur) {
    return GuardRun(GuardStyle::Utility, "Get3Neighbors", [&] {
        const ByteGrid& g = Need(grid);
        LabelSet set;
        const Point around[] = {{cur.x - 1, cur.y}, {cur.x, cur.y + 1}};
        for (const Point& p : around) {
            if (g.Contains(p.x, p.y) && g.At(p.x, p.y) != 0) AddOnce(set, g.At(p.x, p.y));
        }
        return set;
    });
}

std::uint8_t Grid(const ByteGrid* grid, Point p) {
    return Grid(grid, p.x, p.y);
}

std::uint8_t Grid(const ByteGrid* grid, std::int32_t x, std::int32_t y) {
    return GuardRun(GuardStyle::Utility, "Grid", [&]() -> std::uint8_t {
        const ByteGrid& g = Need(grid);
        // Reading 0 outside lets a contour run round cells at the grid's edge.
        return g.Contains(x, y) ? g.At(x, y) : 0;
    });
}

// Builds a 4-bit pattern of the cells round a lattice point: 1 lower left, 2 lower right, 4 upper
// right, 8 upper left. If just the two right-hand cells hold v, the result is 2 + 4 = 6.
std::int32_t MarchingSquareVal(const ByteGrid* data, std::int32_t x, std::int32_t y, std::uint8_t v) {
    return GuardRun(GuardStyle::Utility, "MarchingSquareVal", TivraConstants::Fail, [&] {
        // Checked here because Grid has its own guard, which would swallow the exception and hide
        // the missing grid.
        Need(data);
        // Neighbours at x + 1 and y + 1 of the largest coordinates stay inside 64 bits.
        auto at = [&](std::int64_t px, std::int64_t py) -> std::uint8_t {
            if (px < 0 || py < 0 || px > INT32_MAX || py > INT32_MAX) return 0;
            return Grid(data, static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
        };
        std::int64_t X = x, Y = y;
        std::int32_t value = 0;
        if (at(X, Y) == v) value += 1;
        if (at(X + 1, Y) == v) value += 2;
        if (at(X + 1, Y + 1) == v) value += 4;
        if (at(X, Y + 1) == v) value += 8;
        return value;
    });
}

// Scans rows from y = 0 upwards, left to right; TraceLabel's starting corner depends on this
// order. Not found is (-1, -1), while a caught failure gives (0, 0), which looks like a hit.
Point FindFirstOccurance(const ByteGrid* grid, std::uint8_t val) {
    return GuardRun(GuardStyle::Utility, "FindFirstOccurance", Point(0, 0), [&] {
        const ByteGrid& g = Need(grid);
        for (std::int32_t y = 0; y < g.height(); ++y) {
            for (std::int32_t x = 0; x < g.width(); ++x) {
                if (g.At(x, y) == val) return Point(x, y);
            }
        }
        return Point(-1, -1);
    });
}

std::shared_ptr<std::vector<Point>> CreateEdgePointsForLabel(const ByteGrid* labels,
                                                             std::int32_t labelIndex) {
    return GuardRun(
        GuardStyle::Utility, "CreateEdgePointsForLabel", [&]() -> std::shared_ptr<std::vector<Point>> {
            // The index is used as a byte, wrapping as the cast would.
            return TraceLabel(Need(labels),
                              static_cast<std::uint8_t>(static_cast<std::uint32_t>(labelIndex) & 0xFFu));
        });
}

std::int32_t Print(const ByteGrid* board) {
    return GuardRun(GuardStyle::Utility, "Print", TivraConstants::Fail, [&] {
        const ByteGrid& g = Need(board);
        std::string text;
        // The highest row comes first so that y points up in the log. Numbers are not padded, so
        // labels above 9 shift the columns after them.
        for (std::int32_t y = g.height() - 1; y >= 0; --y) {
            for (std::int32_t x = 0; x < g.width(); ++x) text += std::to_string(g.At(x, y));
            text += '\n';
        }
        engine::Console::Log(text);
        return TivraConstants::Success;
    });
}

}  // namespace KVTool
}  // namespace KVCommon
