// Textures in memory: pixel order, blocks, PNG encode and decode; meshes: triangle checks,
// bounds and combining.
#include <gtest/gtest.h>

#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/support/CapturingConsole.h"

using namespace engine;

namespace {

// Exercises Texture2D, Sprite and Mesh purely in memory, without a render device. Textures are
// written pixel by pixel, taken through PNG and back, and offered bad blocks and images; sprites
// are cut from a shared texture; meshes get good and bad triangle lists and are then merged. Tests
// that provoke refusals open a CapturingConsole first, then check the failing result and, for
// textures and meshes, that the earlier state still stands.
TEST(TextureTest, RowZeroIsTheBottomAndPngKeepsTheOrientation) {
    Texture2D texture(3, 2);
    texture.SetPixel32(0, 0, {255, 0, 0, 255});  // lower-left
    texture.SetPixel32(2, 1, {0, 0, 255, 128});  // upper-right, half transparent
    texture.SetPixel32(5, 5, {1, 2, 3, 4});      // outside: ignored
    auto pixels = texture.GetPixels32();
    ASSERT_EQ(pixels.size(), 6u);
    EXPECT_EQ(pixels[0], (Color32{255, 0, 0, 255}));
    // The index is y * width + x: (2, 1) in a texture 3 wide is 1 * 3 + 2 = 5, the last of the
    // six.
    EXPECT_EQ(pixels[1 * 3 + 2], (Color32{0, 0, 255, 128}));
    // Reads clamp where writes outside are dropped: x -4 becomes 0 and y 9 becomes 1, a pixel
    // nobody wrote.
    EXPECT_EQ(texture.GetPixel32(-4, 9), (Color32{0, 0, 0, 0})) << "clamped to the upper-left corner";

    auto png = texture.EncodeToPNG();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    // Starts at 1 x 1, so the size checks below show that loading resizes the texture.
    Texture2D decoded(1, 1);
    ASSERT_TRUE(decoded.LoadImage(png));
    EXPECT_EQ(decoded.width(), 3);
    EXPECT_EQ(decoded.height(), 2);
    EXPECT_EQ(decoded.GetPixels32(), pixels);
}

TEST(TextureTest, RefusesBadBlocksAndBadImagesWithoutChanging) {
    testing_support::CapturingConsole console;
    Texture2D texture(4, 4);
    texture.SetPixel(1, 1, Color::green());
    // A 2 x 2 block from (3, 3) would reach column and row 4, one past the last, so the whole
    // block is refused rather than cut.
    EXPECT_TRUE(texture.GetPixels(3, 3, 2, 2).empty());
    EXPECT_EQ(texture.GetPixels(1, 1, 2, 2).size(), 4u);
    // A 4 x 4 texture needs 16 pixels; 3 must not be written in part.
    std::vector<Color32> wrong(3);
    EXPECT_FALSE(texture.SetPixels32(wrong));
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(texture.LoadImage(garbage));
    EXPECT_EQ(texture.width(), 4);
    EXPECT_EQ(texture.GetPixel(1, 1), Color::green());
    // One error at least for each of the three refusals above: block, pixel count and image.
    EXPECT_GE(console.Count(LogType::Error), 3u);

    auto before = texture.appliedVersion();
    texture.Apply();
    EXPECT_GT(texture.appliedVersion(), before);
    EXPECT_TRUE(texture.Reinitialize(2, 5));
    EXPECT_EQ(texture.GetPixels32().size(), 10u);
    EXPECT_EQ(texture.GetPixel(0, 0), Color::clear());
    EXPECT_FALSE(texture.Reinitialize(0, 5));
}

TEST(TextureTest, AlphaOnlyTexturesReadWhite) {
    Texture2D mask(2, 2, TextureFormat::Alpha8);
    // Only the alpha is kept; the 10, 20, 30 are lost and read back as 255.
    mask.SetPixel32(0, 0, {10, 20, 30, 200});
    EXPECT_EQ(mask.GetPixel32(0, 0), (Color32{255, 255, 255, 200}));
}

TEST(SpriteTest, CutsARectWithPivotAndPixelsPerUnit) {
    testing_support::CapturingConsole console;
    auto texture = std::make_shared<Texture2D>(64, 32);
    // U runs from 16 / 64 = 0.25 to 48 / 64 = 0.75, V up to 16 / 32 = 0.5. At 16 pixels per unit
    // the rect is 2 x 1 units, and pivot (0, 0) puts its lower-left corner at the origin.
    auto sprite = Sprite::Create(texture, Rect{16, 0, 32, 16}, {0, 0}, 16);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->uvMin(), (Vector2{0.25f, 0}));
    EXPECT_EQ(sprite->uvMax(), (Vector2{0.75f, 0.5f}));
    EXPECT_EQ(sprite->bounds().min(), (Vector3{0, 0, 0}));
    EXPECT_EQ(sprite->bounds().max(), (Vector3{2, 1, 0}));
    // 40 + 32 = 72 runs past the texture's width of 64.
    EXPECT_FALSE(Sprite::Create(texture, Rect{40, 0, 32, 16}, {0, 0}));
    EXPECT_FALSE(Sprite::Create(nullptr, Rect{0, 0, 1, 1}, {0, 0}));
    EXPECT_FALSE(Sprite::Create(texture, Rect{0, 0, 8, 8}, {0, 0}, 0));
}

TEST(MeshTest, RefusesTrianglesThatNameNoVertex) {
    testing_support::CapturingConsole console;
    Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});
    // Three vertices allow indices 0 to 2. The next two calls fail on an incomplete triangle and a
    // negative submesh.
    EXPECT_FALSE(mesh.SetTriangles({0, 1, 3}, 0));
    EXPECT_FALSE(mesh.SetTriangles({0, 1}, 0));
    EXPECT_FALSE(mesh.SetTriangles({0, 1, 2}, -1));
    EXPECT_EQ(mesh.subMeshCount(), 0);
    // Filling submesh 1 first also brings submesh 0 into being, hence a count of 2.
    ASSERT_TRUE(mesh.SetTriangles({0, 1, 2}, 1));
    EXPECT_EQ(mesh.subMeshCount(), 2);
    EXPECT_EQ(mesh.bounds().max(), (Vector3{1, 2, 0}));
}

TEST(MeshTest, CombinesMeshesWithOffsetIndices) {
    auto a = std::make_shared<Mesh>();
    a->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    a->SetUVs({{0, 0}, {1, 0}, {0, 1}});
    a->SetTriangles({0, 1, 2}, 0);
    auto b = std::make_shared<Mesh>();
    b->SetVertices({{5, 5, 0}, {6, 5, 0}, {5, 6, 0}});
    b->SetUVs({{0, 0}, {1, 0}, {0, 1}});
    b->SetTriangles({2, 1, 0}, 0);
    CombineInstance parts[] = {{a, 0, Matrix4x4::identity()},
                               {b, 0, Matrix4x4::TRS({10, 0, 0}, Quaternion::identity(), {1, 1, 1})}};
    Mesh merged;
    merged.CombineMeshes(parts, true, false);
    EXPECT_EQ(merged.vertexCount(), 6);
    EXPECT_EQ(merged.subMeshCount(), 1);
    // The second mesh's indices move up by the first's 3 vertices, so {2, 1, 0} becomes {5, 4, 3}
    // with its winding kept.
    EXPECT_EQ(merged.GetTriangles(0), (std::vector<int>{0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(merged.uv().size(), 6u);
    // The last argument is false, so the 10-unit shift is ignored and x ends at 6, not 16.
    EXPECT_EQ(merged.bounds().max(), (Vector3{6, 6, 0}));

    Mesh moved;
    moved.CombineMeshes(parts, false, true);
    EXPECT_EQ(moved.subMeshCount(), 2);
    // Vertex 3 is the second mesh's first: 5 + 10 = 15 now that the matrices apply.
    EXPECT_EQ(moved.vertices()[3], (Vector3{15, 5, 0}));
}

}  // namespace
