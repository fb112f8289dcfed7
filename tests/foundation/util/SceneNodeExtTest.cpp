/*
 * Checks helpers that change single coordinates of a scene node and find a component on a named
 * descendant. The setters are table-driven: each row holds a callable and the full position and
 * scale expected after it, so an unwanted change on another axis is caught too. The remaining
 * tests cover null and destroyed nodes, which must fail with an error line, and path lookup, where
 * not finding something is a normal, silent result.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/util/SceneNodeExt.h"
#include "tests/foundation/collections/LogCapture.h"
#include "tests/support/FramePump.h"

using Korvane::SceneNodeExt;
using TivraModule::TivraConstants;

namespace {

// An empty component whose address alone identifies the node it was added to.
struct Marker : engine::Component {};

}  // namespace

class SceneNodeExtTest : public LogCaptureTest {
  protected:
    testing_support::FramePump pump_;  // a fresh scene for every test
};

TEST_F(SceneNodeExtTest, SettersChangeOnlyTheNamedCoordinates) {
    struct Case {
        const char* name;
        // Wrapping each call in a function with one signature lets setters with different
        // parameters share the loop.
        std::function<std::int32_t(const SceneNodeExt::Node&)> change;
        engine::Vector3 position;
        engine::Vector3 scale;
    };
    // Every row starts from position (1, 2, 3) and scale (1, 1, 1). The three position values
    // differ, so mixed-up axes would show. The Add rows are relative: x becomes 1 + 0.5 = 1.5 and
    // y becomes 2 - 2 = 0.
    const Case cases[] = {
        {"SetLocalPositionXY",
         [](auto& n) { return SceneNodeExt::SetLocalPositionXY(n, 7, 8); },
         {7, 8, 3},
         {1, 1, 1}},
        {"SetLocalPositionX",
         [](auto& n) { return SceneNodeExt::SetLocalPositionX(n, 7); },
         {7, 2, 3},
         {1, 1, 1}},
        {"SetLocalPositionY",
         [](auto& n) { return SceneNodeExt::SetLocalPositionY(n, 7); },
         {1, 7, 3},
         {1, 1, 1}},
        {"SetLocalPositionZ",
         [](auto& n) { return SceneNodeExt::SetLocalPositionZ(n, 7); },
         {1, 2, 7},
         {1, 1, 1}},
        {"AddLocalPositionX",
         [](auto& n) { return SceneNodeExt::AddLocalPositionX(n, 0.5f); },
         {1.5f, 2, 3},
         {1, 1, 1}},
        {"AddLocalPositionX 0",
         [](auto& n) { return SceneNodeExt::AddLocalPositionX(n, 0); },
         {1, 2, 3},
         {1, 1, 1}},
        {"AddLocalPositionY",
         [](auto& n) { return SceneNodeExt::AddLocalPositionY(n, -2); },
         {1, 0, 3},
         {1, 1, 1}},
        {"AddLocalPositionZ",
         [](auto& n) { return SceneNodeExt::AddLocalPositionZ(n, 1); },
         {1, 2, 4},
         {1, 1, 1}},
        {"SetLocalScaleXY",
         [](auto& n) { return SceneNodeExt::SetLocalScaleXY(n, 2, 3); },
         {1, 2, 3},
         {2, 3, 1}},
    };
    for (const auto& c : cases) {
        // A new node per row keeps one change from leaking into the next.
        auto* node = engine::GameObject::Create("node");
        node->transform()->SetLocalPosition({1, 2, 3});
        EXPECT_EQ(TivraConstants::Success, c.change(node->transform())) << c.name;
        auto p = node->transform()->localPosition();
        auto s = node->transform()->localScale();
        // Exact comparison is fine here because all these values, 1.5 included, have exact binary
        // floating-point forms.
        EXPECT_TRUE(p.x == c.position.x && p.y == c.position.y && p.z == c.position.z) << c.name;
        EXPECT_TRUE(s.x == c.scale.x && s.y == c.scale.y && s.z == c.scale.z) << c.name;
    }
    EXPECT_EQ(0u, LineCount());
}

TEST_F(SceneNodeExtTest, AbsentOrDestroyedNodesFail) {
    EXPECT_EQ(TivraConstants::Fail, SceneNodeExt::SetLocalPositionX(nullptr, 1));
    auto* node = engine::GameObject::Create("gone");
    // The handle is taken while the node is alive, so after the destruction it refers to a dead
    // node rather than being null from the start.
    SceneNodeExt::Node handle = node->transform();
    engine::DestroyImmediate(node);
    EXPECT_EQ(TivraConstants::Fail, SceneNodeExt::SetLocalScaleXY(handle, 1, 1));
    // One error comes from the null node and one from the destroyed node.
    EXPECT_EQ(2u, Lines(TivraModule::LogLevel::Error).size());
}

TEST_F(SceneNodeExtTest, GetChildComponentNamedFollowsThePath) {
    auto* root = engine::GameObject::Create("root");
    auto* a = engine::GameObject::Create("A", root->transform());
    auto* b = engine::GameObject::Create("B", a->transform());
    auto* marker = b->AddComponent<Marker>();
    b->SetActive(false);  // inactive children are found too

    EXPECT_EQ(marker, SceneNodeExt::GetChildComponentNamed<Marker>(root->transform(), "A/B"));
    // B is a grandchild of root, and the path is followed from the given node without a deep
    // search, so the bare name finds nothing.
    EXPECT_EQ(nullptr, SceneNodeExt::GetChildComponentNamed<Marker>(root->transform(), "B"));
    // A exists but has no Marker, and the one on its child B does not count.
    EXPECT_EQ(nullptr, SceneNodeExt::GetChildComponentNamed<Marker>(root->transform(), "A"));
    EXPECT_EQ(0u, LineCount());
    // A missing starting node is an error and is logged, unlike a path that leads nowhere.
    EXPECT_EQ(nullptr, SceneNodeExt::GetChildComponentNamed<Marker>(nullptr, "A"));
    EXPECT_EQ(1u, Lines(TivraModule::LogLevel::Error).size());
}
