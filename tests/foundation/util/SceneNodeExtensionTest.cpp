/*
 * Tests operations on a small scene tree: setting a layer on a whole subtree, building a node's
 * path name and resetting local transform values. The fixture builds Root with the children Panel
 * and Sibling, and Button under Panel, so a test can tell a subtree from its neighbour. Layer
 * names are global state that the destructor restores. Invalid layers and null nodes give Fail and
 * a warning.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/util/SceneNodeExtension.h"
#include "tests/foundation/collections/LogCapture.h"
#include "tests/support/FramePump.h"

using engine::GameObject;
using TivraModule::TivraConstants;
using TivraModule::Utility::SceneNodeExtension;

class SceneNodeExtensionTest : public LogCaptureTest {
  protected:
    // Members are initialised before this body runs, so the pump is ready when the nodes are
    // created. Parents come first because each child needs its parent's transform.
    SceneNodeExtensionTest() {
        root = GameObject::Create("Root");
        panel = GameObject::Create("Panel", root->transform());
        button = GameObject::Create("Button", panel->transform());
        sibling = GameObject::Create("Sibling", root->transform());
    }
    // The name given to layer 9 is shared by the whole process and would otherwise be visible to
    // later tests.
    ~SceneNodeExtensionTest() override { engine::LayerMask::ResetNames(); }
    testing_support::FramePump pump;
    GameObject *root, *panel, *button, *sibling;
};

TEST_F(SceneNodeExtensionTest, ChangesLayersDownToTheGrandchildren) {
    EXPECT_EQ(SceneNodeExtension::ChangeLayersRecursively(root->transform(), 5), TivraConstants::Success);
    for (GameObject* go : {root, panel, button, sibling}) EXPECT_EQ(go->layer(), 5) << go->GetName();
    // The name has to be assigned before it can be resolved to a number in the next call.
    engine::LayerMask::SetLayerName(9, "Board");
    EXPECT_EQ(SceneNodeExtension::ChangeLayersRecursively(panel->transform(), "Board"),
              TivraConstants::Success);
    EXPECT_EQ(button->layer(), 9);
    // Sibling lies outside Panel's subtree, so it keeps 5 from the first call.
    EXPECT_EQ(sibling->layer(), 5);

    EXPECT_EQ(SceneNodeExtension::ChangeLayersRecursively(root->transform(), "Nowhere"),
              TivraConstants::Fail);
    // Layers are bits of a 32-bit mask, so 31 is the highest and 32 is refused.
    EXPECT_EQ(SceneNodeExtension::ChangeLayersRecursively(root->transform(), 32), TivraConstants::Fail);
    EXPECT_EQ(root->layer(), 5) << "nothing changed";
    EXPECT_EQ(SceneNodeExtension::ChangeLayersRecursively(nullptr, 1), TivraConstants::Fail);
    EXPECT_EQ(Warnings().size(), 3u);
}

TEST_F(SceneNodeExtensionTest, NamesNodesByTheirPathFromTheRoot) {
    EXPECT_EQ(SceneNodeExtension::GetFullName(button->transform()), "Root/Panel/Button");
    EXPECT_EQ(SceneNodeExtension::GetFullName(root->transform()), "Root");
    EXPECT_EQ(SceneNodeExtension::GetFullName(nullptr), "");
}

TEST_F(SceneNodeExtensionTest, SetsTheLocalValuesBackToDefault) {
    // All three values are moved away from their defaults first, otherwise a reset that skipped
    // one would go unnoticed.
    panel->transform()->SetLocalPosition({1, 2, 3});
    panel->transform()->SetLocalScale({2, 2, 2});
    panel->transform()->SetLocalEulerAngles({0, 0, 45});
    EXPECT_EQ(SceneNodeExtension::SetDefault(panel->transform()), TivraConstants::Success);
    EXPECT_EQ(panel->transform()->localPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(panel->transform()->localScale(), (engine::Vector3{1, 1, 1}));
    EXPECT_EQ(panel->transform()->localRotation(), engine::Quaternion::identity());
    // The reference is made before the node is destroyed, so SetDefault receives a stale node and
    // not a plain null.
    engine::Ref<engine::Transform> gone(button->transform());
    engine::DestroyImmediate(button);
    EXPECT_EQ(SceneNodeExtension::SetDefault(gone), TivraConstants::Fail);
}
