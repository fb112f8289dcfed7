/*
 * Checks rotation maths and the transform hierarchy by comparing computed values with ones worked
 * out by hand. The rotation test needs no scene. The fixture tests build small parent and child
 * pairs, set local values and read world values back, and also set world values and read the local
 * ones. The last test swaps an object's transform for a derived one and checks that its values,
 * its child and its lookups follow the swap.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "tests/support/FramePump.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

namespace {

// Compares each component by absolute difference, so angles don't wrap: 359.9999 against 0 fails
// although the two turns are nearly equal.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MathTest, EulerAnglesApplyZThenXThenYAndReadBackInRange) {
    // Order shows: x then y moves "up" to "right"; y then x would give "forward".
    ExpectNear(Quaternion::Euler(90, 90, 0) * Vector3::up(), Vector3::right());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::up(), Vector3::forward());

    // These cover angles outside 0 to 360, a pitch close to the pole (89.9) and pitches on it (90
    // and 270), where y and z turn about the same axis and many triples give one rotation.
    const Vector3 cases[] = {{10, 20, 30},    {350, 10, 200}, {-30, 400, 0},
                             {89.9f, 45, 45}, {90, 30, 0},    {270, 0, 15}};
    for (Vector3 e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.eulerAngles();
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        // Rotations are compared, not triples, because several triples can describe one turn:
        // {-30, 400, 0} and {330, 40, 0} are equal.
        EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(back)), 0.05f);
    }
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(0, 0, 0), Quaternion::identity()), 1e-3f);
    // Dividing by zero has to give the zero vector, where plain float division would give
    // infinities.
    EXPECT_EQ((Vector3{1, 2, 3} / 0.0f), Vector3::zero());
    EXPECT_EQ((Vector2{3, 4}.magnitude()), 5.0f);
}

class TransformTest : public ::testing::Test {
  protected:
    testing_support::FramePump pump;
};

TEST_F(TransformTest, WorldValuesComposeTranslationRotationAndScale) {
    Transform* parent = GameObject::Create("Parent")->transform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalEulerAngles({0, 0, 90});
    parent->SetLocalScale({2, 2, 2});
    Transform* child = GameObject::Create("Child", parent)->transform();
    child->SetLocalPosition({1, 0, 0});
    child->SetLocalEulerAngles({0, 0, 45});
    child->SetLocalScale({1, 3, 1});

    // The child's offset (1, 0, 0) is scaled by 2, turned 90 degrees about z to (0, 2, 0), then
    // moved by 10 along x. The angles add up to 90 + 45, and the scales multiply per axis: 2 * 1,
    // 2 * 3, 2 * 1.
    ExpectNear(child->position(), {10, 2, 0});
    ExpectNear(child->eulerAngles(), {0, 0, 135});
    ExpectNear(child->lossyScale(), {2, 6, 2});
    ExpectNear(child->TransformPoint({0, 1, 0}), child->localToWorldMatrix().MultiplyPoint({0, 1, 0}));
    ExpectNear(child->InverseTransformPoint(child->TransformPoint({3, -2, 5})), {3, -2, 5});
    ExpectNear(child->worldToLocalMatrix().MultiplyPoint(child->position()), {0, 0, 0});
    ExpectNear(parent->InverseTransformDirection(parent->TransformDirection({0, 0, 1})), {0, 0, 1});

    // Setting a world position has to solve for the local one, here (0, 5, 0): scaled it is (0,
    // 10, 0), turned it is (-10, 0, 0), and the parent's 10 brings it to the origin.
    child->SetPosition({0, 0, 0});
    ExpectNear(child->position(), {0, 0, 0});
    child->SetEulerAngles({0, 0, 0});
    // To face the world's zero rotation under a parent turned by 90, the child needs -90, which
    // reads back as 270.
    ExpectNear(child->localEulerAngles(), {0, 0, 270});
}

TEST_F(TransformTest, SetParentKeepsTheWorldPlaceOnlyWhenAsked) {
    Transform* parent = GameObject::Create("Parent")->transform();
    parent->SetLocalPosition({5, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});
    parent->SetLocalScale({2, 2, 2});
    Transform* kept = GameObject::Create("Kept")->transform();
    kept->SetLocalPosition({1, 2, 3});
    kept->SetLocalEulerAngles({10, 0, 0});
    Transform* moved = GameObject::Create("Moved")->transform();
    moved->SetLocalPosition({1, 2, 3});

    // Keeping the world place means rewriting the local values; the local scale, for one, must
    // become 0.5 to cancel the parent's 2.
    kept->SetParent(parent, true);
    ExpectNear(kept->position(), {1, 2, 3});
    ExpectNear(kept->eulerAngles(), {10, 0, 0});
    ExpectNear(kept->lossyScale(), {1, 1, 1});

    moved->SetParent(parent, false);
    ExpectNear(moved->localPosition(), {1, 2, 3});
    // The local values stay, so the world place changes: (1, 2, 3) doubles to (2, 4, 6), turns
    // about y to (6, 4, -2) and lands at (11, 4, -2).
    ExpectNear(moved->position(), parent->TransformPoint({1, 2, 3}));
    EXPECT_TRUE(moved->IsChildOf(parent));
    EXPECT_EQ(moved->root(), parent);
}

// Stands in for the UI's rect transform: a derived transform with its own fields.
class SizedTransform : public Transform {
  public:
    Vector2 size;
};

TEST_F(TransformTest, ADerivedTransformReplacesTheTransformAndKeepsItsPlace) {
    GameObject* go = GameObject::Create("Panel");
    GameObject* child = GameObject::Create("Child", go->transform());
    go->transform()->SetLocalPosition({4, 5, 6});
    go->transform()->SetLocalScale({2, 1, 1});
    // Taken before the swap, so that the test can see this reference turn false once the transform
    // it names has been replaced.
    Ref<Transform> old = go->transform();

    auto* sized = go->AddComponent<SizedTransform>();
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(go->transform(), sized);
    EXPECT_EQ(go->GetComponent<Transform>(), sized);
    EXPECT_FALSE(old);
    ExpectNear(sized->localPosition(), {4, 5, 6});
    ExpectNear(sized->localScale(), {2, 1, 1});
    // The child was attached to the old transform, so the swap has to repoint the children's
    // parent as well as copy the local values.
    EXPECT_EQ(child->transform()->parent(), sized);
    EXPECT_EQ(go->AddComponent<SizedTransform>(), sized) << "one transform per object";
    // The transform counts as a component, so 1 shows that the new one took the old one's slot and
    // that the second AddComponent added nothing.
    EXPECT_EQ(go->componentCount(), 1);
}

}  // namespace
