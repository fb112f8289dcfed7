// The core UI utilities: the GUI fader's ramp, the recycler's counts, the flat meshes,
// the handler and camera lookups, and the forwarded texture helpers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/gui/GUI.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "foundation/graphics/KVToolTexture.h"
#include "navigation/periphery/GUISceneFader.h"
#include "navigation/periphery/ObjectRecycler.h"
#include "navigation/periphery/PlaneMeshObject.h"
#include "navigation/periphery/SceneObjectExtension.h"
#include "tests/navigation/NavigationTestSupport.h"

using namespace TivraModule::Core;
using TivraModule::TivraConstants;

namespace {

// Checks small UI helpers mostly through their visible results: the fader through its colour and
// drawn GUI elements, the recycler through its change events, and the mesh objects through the
// mesh they put in the MeshFilter beside them. The fixture steps frames of 0.1 s, on which the
// fader's expected alphas depend, and finds the fader's drawing by its depth value. Mesh objects
// build when they start, so those tests set fields first and then step a frame. A changed mesh
// pointer shows a rebuild.
class CoreUiTest : public nav_test::NavigationTest {
  protected:
    void Step(int frames) { driver.Frames(frames, 0.1); }
    bool FaderDrawn() {
        for (const engine::GUIElement& element : engine::GUI::Elements())
            if (element.depth == GUISceneFader::kDepth) return true;
        return false;
    }
};

TEST_F(CoreUiTest, FaderRampsToBlackAtTheTargetAndStopsDrawingAtZero) {
    GUISceneFader* fader = engine::GameObject::Create("Fader")->AddComponent<GUISceneFader>();
    // The colour is neither black nor opaque, so the test can see that red and green drop to 0 at
    // once while alpha goes down in steps.
    fader->fadeColor = {1, 0.5f, 0.5f, 0.3f};
    Step(1);
    EXPECT_TRUE(FaderDrawn());
    ASSERT_TRUE(fader->backgroundStyle.normal.background);
    EXPECT_EQ(fader->backgroundStyle.normal.background->width(), 32);

    EXPECT_EQ(fader->FadeIn(0.5f), TivraConstants::Success);
    // The first step runs in the call, with this frame's 0.1 s.
    EXPECT_NEAR(fader->fadeColor.a, 0.3f * 0.8f, 1e-5f);
    EXPECT_EQ(fader->fadeColor.r, 0.0f);
    EXPECT_EQ(fader->fadeColor.g, 0.0f);
    // Each 0.1 s frame of a 0.5 s fade takes a fifth of the starting alpha. After three steps 0.3
    // * (1 - 3/5) = 0.12 is left; taking a fifth of the remainder each time would leave 0.1536.
    Step(2);
    EXPECT_NEAR(fader->fadeColor.a, 0.3f * 0.4f, 1e-5f);
    Step(2);
    EXPECT_FLOAT_EQ(fader->fadeColor.a, 0.0f);
    Step(1);
    EXPECT_FALSE(FaderDrawn());

    // Zero time: the routine ends at once and the colour stays.
    fader->fadeColor = {0.2f, 0.2f, 0.2f, 0.6f};
    // Even one step would turn red to 0, as seen above, so the unchanged colour shows that no step
    // ran. Both calls still report Success.
    EXPECT_EQ(fader->FadeOut(0.0f, 0.1f), TivraConstants::Success);
    EXPECT_EQ(fader->FadeIn(0.0f), TivraConstants::Success);
    Step(2);
    EXPECT_FLOAT_EQ(fader->fadeColor.a, 0.6f);
    EXPECT_FLOAT_EQ(fader->fadeColor.r, 0.2f);
}

TEST_F(CoreUiTest, RecyclerReusesFreeClonesAndGrowsWhenAllAreInUse) {
    engine::GameObject* item = engine::GameObject::Create("Item");
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    ObjectRecycler recycler(item, 2);
    ASSERT_EQ(recycler.objectList.size(), 2u);
    EXPECT_FALSE(recycler.objectList[0].Get()->activeSelf());
    // A second Init on a filled recycler does not add to the count: the first event below still
    // reports a total of 2. The clones now hang under the holder.
    EXPECT_EQ(recycler.Init(item, 2, holder), TivraConstants::Success);
    EXPECT_EQ(recycler.objectList[1].Get()->transform()->parent(), holder->transform());

    std::vector<std::pair<int, int>> seen;
    // Subscribed after Init, so the list holds just the counts caused by the calls below.
    recycler.onObjectRecyclerChanged.Add([&](std::int32_t available, std::int32_t total) {
        seen.push_back({available, total});
    });
    engine::GameObject* first = recycler.nextFree();
    engine::GameObject* second = recycler.nextFree();
    // Both clones are in use, so this call makes a third, already active, and the total rises from
    // 2 to 3.
    engine::GameObject* third = recycler.nextFree();
    EXPECT_EQ(first, recycler.objectList[0].Get());
    EXPECT_EQ(second, recycler.objectList[1].Get());
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->activeSelf());
    EXPECT_EQ(recycler.freeObject(third), TivraConstants::Success);
    EXPECT_EQ(recycler.nextFree(), third);  // reused, not a fourth
    EXPECT_EQ(recycler.freeAll(), TivraConstants::Success);
    // Three takes give {1, 2}, {0, 2} and {0, 3}; freeing the third gives {1, 3} and taking it
    // again {0, 3}. The list ends there, so freeAll raises no event.
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {0, 2}, {0, 3}, {1, 3}, {0, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(first->activeSelf());

    ObjectRecycler empty;
    EXPECT_EQ(empty.objectList.size(), 0u);
    EXPECT_EQ(empty.nextFree(), nullptr);  // no template: a logged failure
}

TEST_F(CoreUiTest, RoundSpotIsADiscOrARingWithTheirColours) {
    engine::GameObject* go = engine::GameObject::Create("Spot");
    auto* filter = go->AddComponent<engine::MeshFilter>();
    auto* spot = go->AddComponent<PlaneRoundSpotObject>();
    Step(1);  // built when it starts
    ASSERT_TRUE(filter->sharedMesh());
    std::shared_ptr<engine::Mesh> disc = filter->sharedMesh();
    // 36 rim vertices plus the centre, stored last at index 36. One triangle per rim step gives 36
    // * 3 = 108 indices.
    EXPECT_EQ(disc->vertexCount(), 37);
    EXPECT_EQ(disc->triangles().size(), 108u);
    EXPECT_FLOAT_EQ(disc->vertices()[36].x, 0.0f);
    // The first rim vertex is half a step, 5 degrees, away from the top, at radius 1.
    EXPECT_NEAR(disc->vertices()[0].x, std::sin(0.5f * 6.2831855f / 36), 1e-6f);
    EXPECT_EQ(disc->colors()[36].r, 1.0f);
    EXPECT_EQ(disc->colors()[0].r, 0.0f);
    EXPECT_EQ(disc->colors()[0].a, 1.0f);
    // Kept in a local vector because the two iterators below must come from the same container.
    const std::vector<int> discIndices = disc->triangles();
    const std::vector<int> lastDisc(discIndices.end() - 3, discIndices.end());
    // The last triangle wraps from rim vertex 35 back to 0; without it the disc would have a gap.
    EXPECT_EQ(lastDisc, (std::vector<int>{36, 35, 0}));
    EXPECT_FLOAT_EQ(disc->bounds().size.x, 1.0f);

    spot->SetColorOuterBlur({1, 0, 0, 1});
    std::shared_ptr<engine::Mesh> blurred = filter->sharedMesh();
    // The local pointer keeps the old mesh alive, so a new mesh cannot reuse its address and the
    // comparison is reliable.
    EXPECT_NE(blurred, disc);
    EXPECT_EQ(blurred->colors()[36].a, 1.0f);
    EXPECT_EQ(blurred->colors()[0].r, 1.0f);
    EXPECT_EQ(blurred->colors()[0].a, 0.0f);

    // An inner radius above zero turns the disc into a ring, and BuildMesh is called here to apply
    // it.
    spot->innerRadius = 0.5f;
    EXPECT_EQ(spot->BuildMesh(), TivraConstants::Success);
    std::shared_ptr<engine::Mesh> ring = filter->sharedMesh();
    // A ring has no centre but two vertices per step, 36 * 2 = 72, and a quad of six indices per
    // step, 36 * 6 = 216. The closing quad joins the last pair, 70 and 71, to the first, 0 and 1.
    EXPECT_EQ(ring->vertexCount(), 72);
    const std::vector<int> ringIndices = ring->triangles();
    ASSERT_EQ(ringIndices.size(), 216u);
    const std::vector<int> closing(ringIndices.end() - 6, ringIndices.end());
    EXPECT_EQ(closing, (std::vector<int>{70, 71, 1, 70, 1, 0}));
    EXPECT_NEAR(ring->vertices()[0].y, 0.5f * std::cos(0.5f * 6.2831855f / 36), 1e-6f);
}

TEST_F(CoreUiTest, PlaneMeshBuildsAQuadAndRebuildsOnlyForANewColour) {
    engine::GameObject* go = engine::GameObject::Create("Plane");
    auto* filter = go->AddComponent<engine::MeshFilter>();
    auto* plane = go->AddComponent<PlaneMeshObject>();
    plane->scale = {2, 3, 1};
    plane->colors = std::vector<engine::Color>(4, engine::Color{0, 1, 0, 1});
    Step(1);
    std::shared_ptr<engine::Mesh> built = filter->sharedMesh();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->vertexCount(), 4);
    EXPECT_EQ(built->triangles(), (std::vector<int>{0, 1, 3, 0, 3, 2}));
    // Corner 1 lies at (-2, 3) for a scale of (2, 3), so scale is a distance from the origin, not
    // a full width.
    EXPECT_FLOAT_EQ(built->vertices()[1].x, -2.0f);
    EXPECT_FLOAT_EQ(built->vertices()[1].y, 3.0f);
    EXPECT_FLOAT_EQ(built->uv()[2].x, 1.0f);
    EXPECT_EQ(built->colors().size(), 4u);

    plane->SetColor({0, 1, 0, 1});
    EXPECT_EQ(filter->sharedMesh(), built);  // same colour: no rebuild
    plane->SetColor({1, 0, 0, 1});
    EXPECT_NE(filter->sharedMesh(), built);
    EXPECT_EQ(filter->sharedMesh()->colors()[3].r, 1.0f);

    // Three colours do not fit four vertices, so the rebuilt mesh carries none, while color()
    // still takes the new value.
    plane->colors = std::vector<engine::Color>(3, engine::Color{0, 0, 1, 1});
    plane->SetColor({1, 1, 0, 1});
    EXPECT_TRUE(filter->sharedMesh()->colors().empty());
    EXPECT_EQ(plane->color().g, 1.0f);

    engine::GameObject* bare = engine::GameObject::Create("Bare");
    auto* lonely = bare->AddComponent<PlaneRoundSpotObject>();
    // There is no MeshFilter on this object to receive a mesh, so building reports Fail.
    EXPECT_EQ(lonely->BuildMesh(), TivraConstants::Fail);
}

// A behaviour so that it can be attached to an object, and an IHandlerBase so that the lookups
// recognise it.
class Handler : public engine::Behaviour, public IHandlerBase {
  public:
    std::int32_t DoDataExchange() override { return TivraConstants::Success; }
};

TEST_F(CoreUiTest, CameraForAnObjectComesFromTheNearestHandlerLevelThatHasOne) {
    engine::GameObject* root = engine::GameObject::Create("Root");
    engine::GameObject* middle = engine::GameObject::Create("Middle", root->transform());
    engine::GameObject* leaf = engine::GameObject::Create("Leaf", middle->transform());
    Handler* handler = root->AddComponent<Handler>();
    middle->AddComponent<Handler>();  // a handler level without a camera
    engine::GameObject* eye = engine::GameObject::Create("Eye", root->transform());
    auto* camera = eye->AddComponent<engine::Camera>();
    EXPECT_EQ(SceneObjectExtension::GetHandler(root), handler);
    // GetHandler looks at the object itself and not at its parents, although two of them have
    // handlers.
    EXPECT_EQ(SceneObjectExtension::GetHandler(leaf), nullptr);
    // The search goes up from Leaf. Middle has a handler but no camera below it, so the search
    // continues to Root, whose child Eye has one.
    EXPECT_EQ(SceneObjectExtension::FindCameraForObject(leaf), camera);
    // A camera on an inactive object does not count, so the lookup ends with null.
    eye->SetActive(false);
    EXPECT_EQ(SceneObjectExtension::FindCameraForObject(leaf), nullptr);
}

TEST(CoreKVTool, ColoursRoundTripThroughTheForwardedHelpers) {
    // The bytes are alpha, red, green, blue from high to low. All four differ, so swapped channels
    // would show.
    engine::Color32 color = KVTool::UIntToColor(0xFF112233u);
    EXPECT_EQ(color.a, 0xFF);
    EXPECT_EQ(color.r, 0x11);
    EXPECT_EQ(color.g, 0x22);
    EXPECT_EQ(color.b, 0x33);
    EXPECT_EQ(KVTool::ColorToUInt(color), 0xFF112233u);
}

}  // namespace
