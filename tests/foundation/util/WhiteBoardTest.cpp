/*
 * Checks the WhiteBoard, a shared table from case-sensitive names to game objects, and
 * WhiteBoardBehaviour, which enters its own object there under its type name. Reading by component
 * type looks the object up by name and then asks it for that component. Because the board is one
 * instance for the process, the fixture empties it before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/util/WhiteBoard.h"
#include "tests/foundation/collections/LogCapture.h"
#include "tests/support/FramePump.h"

using TivraModule::TivraConstants;
using TivraModule::Utility::WhiteBoard;
using TivraModule::Utility::WhiteBoardBehaviour;

namespace {

struct Label : engine::Component {};

class Hud : public WhiteBoardBehaviour<Hud> {};

namespace first {
// This class and the one in namespace second differ only by namespace, to show what happens when
// two types claim the same entry.
class Panel : public WhiteBoardBehaviour<Panel> {};
}  // namespace first
namespace second {
class Panel : public WhiteBoardBehaviour<Panel> {};
}  // namespace second

}  // namespace

class WhiteBoardTest : public LogCaptureTest {
  protected:
    // As a member it is built before SetUp and destroyed after TearDown, so both board resets run
    // while the scene exists.
    testing_support::FramePump pump_;  // a fresh scene for every test
    void SetUp() override {
        LogCaptureTest::SetUp();
        WhiteBoard::Instance().ResetForTests();
    }
    void TearDown() override {
        WhiteBoard::Instance().ResetForTests();
        LogCaptureTest::TearDown();
    }
};

TEST_F(WhiteBoardTest, WriteReadErase) {
    auto& board = WhiteBoard::Instance();
    auto* object = engine::GameObject::Create("shown");
    auto* label = object->AddComponent<Label>();
    EXPECT_EQ(TivraConstants::Success, board.Write("main", object));
    EXPECT_EQ(object, board.Read("main").Get());
    EXPECT_EQ(label, board.Read<Label>("main"));
    EXPECT_EQ(nullptr, board.Read<Hud>("main")) << "no component of that type";
    EXPECT_FALSE(board.Read("Main")) << "names are case-sensitive";

    auto* other = engine::GameObject::Create("other");
    // Writing to a name already in use replaces its object; there is no need to erase first.
    board.Write("main", other);
    EXPECT_EQ(other, board.Read("main").Get());
    EXPECT_EQ(TivraConstants::Success, board.Erase("main"));
    // Erasing an unknown name still counts as success, so callers need not check that it exists.
    EXPECT_EQ(TivraConstants::Success, board.Erase("never there"));
    EXPECT_FALSE(board.Read("main"));
    EXPECT_EQ(0u, LineCount());
}

TEST_F(WhiteBoardTest, ADestroyedObjectReadsAsNone) {
    auto& board = WhiteBoard::Instance();
    auto* object = engine::GameObject::Create("doomed");
    object->AddComponent<Label>();
    board.Write("doomed", object);
    engine::DestroyImmediate(object);
    EXPECT_EQ(nullptr, board.Read<Label>("doomed"));
    // The destroyed object's entry was never erased. Callers must test the handle before use
    // rather than rely on the name being gone.
    engine::Ref<engine::GameObject> stored = board.Read("doomed");
    EXPECT_FALSE(stored) << "the stored handle tests as none";
}

TEST_F(WhiteBoardTest, BehavioursPublishThemselvesUnderTheirTypeName) {
    EXPECT_EQ("Hud", Hud::Name());
    auto* a = engine::GameObject::Create("a");
    auto* hudA = a->AddComponent<Hud>();
    EXPECT_EQ(hudA, Hud::Instance());
    auto* b = engine::GameObject::Create("b");
    auto* hudB = b->AddComponent<Hud>();
    EXPECT_EQ(hudB, Hud::Instance()) << "the last one made owns the name";
    engine::DestroyImmediate(a);
    // The object a no longer owned the name, yet its destruction removes the entry that pointed to
    // b. Instance is then null although hudB still lives.
    EXPECT_EQ(nullptr, Hud::Instance()) << "destroying either erases the name";
    (void)hudB;
}

TEST_F(WhiteBoardTest, SameSimpleNameSharesOneEntry) {
    EXPECT_EQ(first::Panel::Name(), second::Panel::Name());
    auto* a = engine::GameObject::Create("a");
    a->AddComponent<first::Panel>();
    auto* b = engine::GameObject::Create("b");
    auto* panel = b->AddComponent<second::Panel>();
    EXPECT_EQ(panel, second::Panel::Instance());
    // Both types look up the same name and find object b. It has no first::Panel component, so the
    // typed read gives null even though a is alive and has one.
    EXPECT_EQ(nullptr, first::Panel::Instance()) << "the entry now holds the other type's object";
}
