/*
 * Checks how outlines become strip meshes, both step by step and through the combined builders.
 * Blocks turn into a bitmap, the bitmap into labels, a label into closed edge points, and those,
 * once rounded, into a strip with two vertices for each point. Trace runs the steps up to the edge
 * points, so a test can compare the contour itself before looking at a mesh. The log fixture
 * supplies the warnings and assertion lines that bad input leaves behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Console.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/graphics/KVToolMesh.h"
#include "tests/foundation/collections/LogCapture.h"
#include "tests/support/CapturingConsole.h"

using engine::Vector2;
using engine::Vector3;
using KVCommon::ByteGrid;
using KVCommon::KVTool::LineOffset;
using TivraModule::TivraConstants;
namespace KV = KVCommon::KVTool;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The traced contour of one label of a block set, as the builder traces it.
std::vector<Point> Trace(const std::vector<Point>& blocks, bool use8Way, std::int32_t label) {
    // The grid ends one past the largest coordinate: blocks (0,0) and (1,1) give 2 x 2. Starting
    // from 0 means an empty list gives a 0 x 0 grid.
    std::int32_t X = 0, Y = 0;
    for (const Point& b : blocks) {
        X = std::max(X, b.x + 1);
        Y = std::max(Y, b.y + 1);
    }
    auto bitmap = KV::CreateBitMapFromBlocks(&blocks, 1, 0, X, Y);
    ByteGrid labels(X, Y);
    KV::ConnectedComponentLabeling(bitmap.get(), &labels, X, Y, use8Way);
    auto edge = KV::CreateEdgePointsForLabel(&labels, label);
    // A label without edge points comes back as an empty list, so callers can compare without a
    // null check.
    return edge ? *edge : std::vector<Point>{};
}

}  // namespace

class KVToolMeshTest : public LogCaptureTest {};

TEST_F(KVToolMeshTest, AStraightLineStripFollowsTheWorkedExample) {
    auto mesh = KV::CreateLineMesh(std::vector<Vector3>{{0, 0, 0}, {2, 0, 0}}, 1, 1, false, false,
                                   LineOffset::Centered);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertexCount(), 4);
    // Vertices come in pairs, 2i and 2i+1 for point i. Centered puts half the width on either side
    // of the line, here -0.5 and 0.5.
    ExpectNear(mesh->vertices()[0], {0, -0.5f, 0});
    ExpectNear(mesh->vertices()[1], {0, 0.5f, 0});
    ExpectNear(mesh->vertices()[2], {2, -0.5f, 0});
    ExpectNear(mesh->vertices()[3], {2, 0.5f, 0});
    // u runs along the line, 0 to 2 for a length of 2, and v runs across the width.
    EXPECT_EQ(mesh->uv(), (std::vector<Vector2>{{0, 0}, {0, 1}, {2, 0}, {2, 1}}));
    // The two triangles of a segment share the diagonal from vertex 0 to vertex 3.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int>{0, 3, 2, 0, 1, 3}));

    auto flipped =
        KV::CreateLineMesh(std::vector<Vector3>{{0, 0, 0}, {2, 0, 0}}, 1, 1, true, false, LineOffset::Outer);
    // Outer keeps the first vertex of a pair on the line and moves the second by the full width,
    // to the left of the direction of travel. Flipping swaps v, so the first vertex now has 1.
    ExpectNear(flipped->vertices()[0], {0, 0, 0});
    ExpectNear(flipped->vertices()[1], {0, 1, 0});
    EXPECT_EQ(flipped->uv()[0], (Vector2{0, 1}));
}

TEST_F(KVToolMeshTest, TheTextureRepeatsAWholeNumberOfTimesAlongTheLine) {
    struct Case {
        float length, uvScale, lastU;
    };
    // The length is rounded before it is scaled: 2.4 becomes 2, and 2 * 0.5 is 1. The last case
    // shows the order, since 0.2 rounds to 0 and stays 0 after * 3, while rounding 0.6 would give
    // 1. The half in 2.5 goes up.
    const Case cases[] = {{2.4f, 1, 2}, {2.5f, 1, 3}, {2.4f, 0.5f, 1}, {0.2f, 3, 0}};
    for (const Case& c : cases) {
        auto mesh = KV::CreateLineMesh(std::vector<Vector3>{{0, 0, 0}, {c.length, 0, 0}}, 1, c.uvScale, false,
                                       false, LineOffset::Inner);
        ASSERT_TRUE(mesh);
        EXPECT_FLOAT_EQ(mesh->uv().back().x, c.lastU) << c.length;
    }
}

TEST_F(KVToolMeshTest, ASingleBlockRoundsItsFourCornersIntoFifteenPoints) {
    const std::vector<Point> block{{0, 0}};
    // The contour is closed by repeating its first point, so four corners take five entries. An
    // edge point p stands for the cell corner at p + 0.5, as cells are centred on whole
    // coordinates.
    EXPECT_EQ(Trace(block, true, 1), (std::vector<Point>{{-1, -1}, {0, -1}, {0, 0}, {-1, 0}, {-1, -1}}));

    const float r = 0.1f;
    std::vector<Vector3> square{
        {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}};
    auto rounded = KV::MakeRound(square, r);
    ASSERT_TRUE(rounded);
    // The repeated closing point is rounded like the others, so 5 entries * 3 make 15.
    ASSERT_EQ(rounded->size(), 15u);
    // The first corner: toward the previous corner (up), between, toward the next (right).
    ExpectNear((*rounded)[0], {-0.5f, -0.4f, 0});
    // The middle point sits 0.3 * r in from the corner on both axes: -0.5 + 0.03 = -0.47. That is
    // between the corner and the middle of the straight cut at -0.45.
    ExpectNear((*rounded)[1], {-0.47f, -0.47f, 0});
    ExpectNear((*rounded)[2], {-0.4f, -0.5f, 0});
    ExpectNear((*rounded)[14], {-0.4f, -0.5f, 0});  // closed again: the last corner is the first

    auto mesh =
        KV::CreateBoundMeshFromBlocks(&block, 1, 0, r, 0.05f, 1, LineOffset::Centered, LineOffset::Centered);
    ASSERT_TRUE(mesh);
    // 15 points give 30 vertices, and the 14 segments between them take 6 indices each, which
    // makes 84.
    EXPECT_EQ(mesh->vertexCount(), 30);
    EXPECT_EQ(mesh->triangles().size(), 84u);
    EXPECT_EQ(mesh->subMeshCount(), 1);
}

TEST_F(KVToolMeshTest, BlocksTouchingAtACornerAreOneOutlineThroughTheSharedCorner) {
    const std::vector<Point> blocks{{0, 0}, {1, 1}};
    EXPECT_EQ(
        Trace(blocks, true, 1),
        (std::vector<Point>{{-1, -1}, {0, -1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {-1, 0}, {-1, -1}}));
    auto bitmap = KV::CreateBitMapFromBlocks(&blocks, 1, 0, 2, 2);
    ByteGrid labels(2, 2);
    // Diagonal neighbours share a label only in the 8-way search; 4-way labelling of the same
    // bitmap finds two separate parts.
    EXPECT_EQ(KV::ConnectedComponentLabeling(bitmap.get(), &labels, 2, 2, true), 1);
    ByteGrid fourWay(2, 2);
    EXPECT_EQ(KV::ConnectedComponentLabeling(bitmap.get(), &fourWay, 2, 2, false), 2);

    // One strip only: the empty cells touch the grid's sides, so there is no hole.
    std::vector<Vector3> points;
    // Adding half a cell turns edge points into mesh positions, so this strip is built from the
    // same outline as the mesh below.
    for (const Point& p : Trace(blocks, true, 1)) points.push_back({p.x + 0.5f, p.y + 0.5f, 0});
    auto strip = KV::CreateLineMesh(*KV::MakeRound(points, 0.1f), 0.1f, 1, false, true, LineOffset::Centered);
    auto mesh = KV::CreateBoundMeshFromBlocks(&blocks, 1, 0, 0.1f, 0.1f, 1, LineOffset::Centered,
                                              LineOffset::Centered);
    ASSERT_TRUE(mesh && strip);
    EXPECT_EQ(mesh->vertexCount(), strip->vertexCount());
}

TEST_F(KVToolMeshTest, ARingGetsAnOutlineAndAHoleStripFlipped) {
    std::vector<Point> ring;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || y != 1) ring.push_back({x, y});
    // The outline strip comes first, the hole strip after it. Of the 13 outline entries 8 are
    // straight and stay single; the other 5 are corners, counting the repeated start, and give 15,
    // so 23 points make 46 vertices.
    auto mesh =
        KV::CreateBoundMeshFromBlocks(&ring, 1, 0, 0.1f, 0.1f, 1, LineOffset::Outer, LineOffset::Inner);
    ASSERT_TRUE(mesh);
    // Outline: 13 edge points round the ring, 4 corners tripled (23 points); hole: the
    // centre cell's square (15 points).
    ASSERT_EQ(mesh->vertexCount(), 46 + 30);
    // Even indices are the first vertex of each pair. Their v is 0 in the outline and 1 in the
    // hole, which shows that only the hole strip is flipped.
    for (int i = 0; i < 46; i += 2) EXPECT_EQ(mesh->uv()[static_cast<std::size_t>(i)].y, 0) << i;
    for (int i = 46; i < 76; i += 2) EXPECT_EQ(mesh->uv()[static_cast<std::size_t>(i)].y, 1) << i;
    // The hole strip follows the centre cell's edge and its width lies away from the
    // hole (inner offset: opposite the normal, which points into the traced hole).
    const Vector3 centre{1, 1, 0};
    for (int i = 46; i < 76; i += 2) {
        Vector3 offset = mesh->vertices()[static_cast<std::size_t>(i)];
        Vector3 onEdge = mesh->vertices()[static_cast<std::size_t>(i + 1)];
        // The centre cell reaches half a unit from (1,1), so the odd vertices must stay within 0.5
        // on both axes, plus a small tolerance.
        EXPECT_LE(std::abs(onEdge.x - 1), 0.5f + 1e-4f) << i;
        EXPECT_LE(std::abs(onEdge.y - 1), 0.5f + 1e-4f) << i;
        EXPECT_GT(Vector3::Distance(offset, centre), Vector3::Distance(onEdge, centre)) << i;
    }
    // Each strip has one segment fewer than points, 22 and 14. No segment joins the outline to the
    // hole.
    EXPECT_EQ(mesh->triangles().size(), 6u * 22u + 84u);
}

TEST_F(KVToolMeshTest, GridReadsAndLookupsAnswerTheirDefaults) {
    ByteGrid g(2, 2);
    g.At(0, 0) = 1;
    g.At(1, 0) = 2;
    g.At(0, 1) = 3;
    g.At(1, 1) = 4;
    // Reads beyond either side answer 0, the value of an empty cell, so neighbour lookups need no
    // bounds check at the border.
    EXPECT_EQ(KV::Grid(&g, -1, 0), 0);
    EXPECT_EQ(KV::Grid(&g, 2, 0), 0);
    EXPECT_EQ(KV::Grid(&g, Point(1, 1)), 4);
    // A label that is not found gives (-1,-1), while a null grid gives (0,0).
    EXPECT_EQ(KV::FindFirstOccurance(&g, 9), Point(-1, -1));
    EXPECT_EQ(KV::FindFirstOccurance(&g, 3), Point(0, 1));
    EXPECT_EQ(KV::MarchingSquareVal(&g, 0, 0, 4), 4);
    // The cell's own label and the zeros read outside the grid are left out. From (1,0) the
    // diagonal 3 is not seen, and from (0,0) the diagonal 4 is, but the 2 to the right is not.
    EXPECT_EQ(KV::Get3Neighbors(&g, Point(1, 0)), (KVCommon::LabelSet{1, 4}));
    EXPECT_EQ(KV::Get5Neighbors(&g, Point(0, 0)), (KVCommon::LabelSet{3, 4}));

    testing_support::CapturingConsole console;
    EXPECT_EQ(KV::Print(&g), TivraConstants::Success);
    // The highest row is printed first, so y = 1 comes out as 34 above 12.
    EXPECT_EQ(console.Messages(engine::LogType::Log), (std::vector<std::string>{"34\n12\n"}));
    EXPECT_EQ(KV::Print(nullptr), TivraConstants::Fail);
    EXPECT_EQ(KV::FindFirstOccurance(nullptr, 1), Point(0, 0));
}

TEST_F(KVToolMeshTest, TheLabellerFailsPastTwoHundredFiftyFiveLabels) {
    // 255 labels are the most that succeed; one more turns the whole call into Fail.
    for (int cells : {255, 256}) {
        std::vector<Point> isolated;
        // Steps of 2 leave an empty cell between blocks, so none touch even diagonally. The last
        // one, i = 255, lands on (62, 14), inside 64 x 16.
        for (int i = 0; i < cells; ++i) isolated.push_back({(i % 32) * 2, (i / 32) * 2});
        auto bitmap = KV::CreateBitMapFromBlocks(&isolated, 1, 0, 64, 16);
        ByteGrid labels(64, 16);
        std::int32_t count = KV::ConnectedComponentLabeling(bitmap.get(), &labels, 64, 16, true);
        EXPECT_EQ(count, cells == 255 ? 255 : TivraConstants::Fail) << cells;
    }
}

TEST_F(KVToolMeshTest, BadInputsFailCleanly) {
    testing_support::CapturingConsole console;
    const std::vector<Point> none;
    EXPECT_EQ(
        KV::CreateBoundMeshFromBlocks(&none, 1, 0, 0.1f, 0.1f, 1, LineOffset::Centered, LineOffset::Centered),
        nullptr);
    EXPECT_EQ(KV::CreateBoundMeshFromBlocks(nullptr, 1, 0, 0.1f, 0.1f, 1, LineOffset::Centered,
                                            LineOffset::Centered),
              nullptr);
    // The empty list and the null list leave one warning each.
    EXPECT_EQ(Warnings().size(), 2u);

    // A negative block spoils both bitmaps: nothing is traced, an empty mesh results.
    const std::vector<Point> negative{{-1, 0}, {2, 2}};
    auto empty = KV::CreateBoundMeshFromBlocks(&negative, 1, 0, 0.1f, 0.1f, 1, LineOffset::Centered,
                                               LineOffset::Centered);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->vertexCount(), 0);

    // One point on an open line still yields a mesh, with a single vertex pair at the origin
    // rather than at the point, and one assertion line.
    auto single =
        KV::CreateLineMesh(std::vector<Vector3>{{3, 4, 5}}, 1, 1, false, false, LineOffset::Centered);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->vertexCount(), 2);
    EXPECT_EQ(single->vertices()[0], (Vector3{0, 0, 0}));
    EXPECT_TRUE(single->triangles().empty());
    auto asserts = Lines(TivraModule::LogLevel::Assert);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and the text after the first newline is free.
    ASSERT_EQ(asserts.size(), 1u);
    // The assertion line as the loggers forward it (blanks become underscores).
    EXPECT_EQ(asserts[0].rfind("[WARNING]_KVTool.CreateLineMesh_pos_lenth_fail_:_1\n", 0), 0u) << asserts[0];
    EXPECT_EQ(KV::CreateLineMesh(std::vector<Vector3>{{3, 4, 5}}, 1, 1, false, true, LineOffset::Centered),
              nullptr);
    EXPECT_EQ(KV::CreateLineMesh(std::vector<Vector3>{}, 1, 1, false, false, LineOffset::Centered), nullptr);
    asserts = Lines(TivraModule::LogLevel::Assert);
    // The closed single point and the empty list return null and add one assertion each. The
    // number at the end of the message is the count of positions.
    ASSERT_EQ(asserts.size(), 3u);
    EXPECT_EQ(asserts[2].rfind("[WARNING]_KVTool.CreateLineMesh_pos_lenth_fail_:_0\n", 0), 0u) << asserts[2];

    // No points give an empty list, but a lone point gives null.
    EXPECT_TRUE(KV::MakeRound(std::vector<Vector3>{}, 1)->empty());
    EXPECT_EQ(KV::MakeRound(std::vector<Vector3>{{1, 1, 1}}, 1), nullptr);
    EXPECT_EQ(KV::CreateBitMapFromBlocks(&negative, 1, 0, 3, 3), nullptr);
    EXPECT_EQ(KV::ConnectedComponentLabeling(nullptr, nullptr, 3, 3, true), TivraConstants::Fail);

    // A straight run keeps its points; a round of 0 still triples each right angle.
    auto straight = KV::MakeRound(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}}, 0.2f);
    // Index 1 also shows that the start point stayed single, as its neighbours lie on the same
    // line too.
    EXPECT_EQ((*straight)[1], (Vector3{1, 0, 0}));
    std::vector<Vector3> square{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    auto sharp = KV::MakeRound(square, 0);
    ASSERT_EQ(sharp->size(), 15u);
    // Indices 3 to 5 belong to the second corner; with a radius of 0 all three fall on the corner
    // itself.
    EXPECT_EQ((*sharp)[3], (*sharp)[5]);
}

TEST_F(KVToolMeshTest, ARectangleOutlineRunsClockwiseWithTheNormalOutward) {
    // Outer lies to the left of travel, so the loop has to run clockwise for the strip to end up
    // outside. The contours from Trace run the other way round.
    auto mesh = KV::CreateBoundMeshFromRect({0, 0, 4, 2}, 0.5f, 0.2f, 1, LineOffset::Outer);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount(), 30);
    // Outer strips lie outside the rectangle.
    EXPECT_LT(mesh->bounds().min().x, 0);
    EXPECT_GT(mesh->bounds().max().y, 2);
}
