// TextSplitter: the row of one-character texts that takes the source's place, repeated
// splits, no source, characters outside the 16-bit range; TextMeshExtension's sorting
// order with and without a mesh renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/widgets/ContentSizeFitter.h"
#include "engine/ui/widgets/LayoutGroup.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/texteffects/TextMeshExtension.h"
#include "presentation/texteffects/TextSplitter.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using namespace engine;
using TivraModule::TextMeshExtension;
using TivraModule::TextSplitter;
using TivraModule::TivraConstants;

namespace {

// Builds a canvas with a panel holding Before, Title and After. The splitter sits under the
// canvas, not in the panel, so PanelOrder shows just the source, its two neighbours and what Split
// adds. The three pointers are plain references; the pump is a member, so it exists before SetUp
// creates the objects and is still there when the test body ends.
class Split : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject* root = GameObject::Create("Canvas");
        root->AddComponent<RectTransform>()->SetSizeDelta({720, 1280});
        panel = GameObject::Create("Panel", root->transform())->AddComponent<RectTransform>();
        panel->SetSizeDelta({600, 600});
        GameObject::Create("Before", panel)->AddComponent<RectTransform>();
        auto* rt = GameObject::Create("Title", panel)->AddComponent<RectTransform>();
        rt->SetSizeDelta({300, 80});
        // Away from the panel's centre, so the position check in the first test cannot pass with a
        // root left at a default place.
        rt->SetAnchoredPosition({40, -120});
        GameObject::Create("After", panel)->AddComponent<RectTransform>();
        source = rt->gameObject()->AddComponent<Text>();
        // The size and colour are read back from each letter in the first test, so both are set
        // here before the split.
        source->SetFontSize(54);
        source->SetColor({0.9f, 0.3f, 0.2f, 1});
        splitter = GameObject::Create("Splitter", root->transform())->AddComponent<TextSplitter>();
        splitter->originalText = source;
    }

    // Walks the children by index, so the result shows their order as well as their number, and
    // equal names stay as separate entries.
    std::vector<std::string> PanelOrder() const {
        std::vector<std::string> names;
        for (int i = 0; i < panel->childCount(); ++i)
            names.push_back(panel->GetChild(i)->gameObject()->GetName());
        return names;
    }

    testing_support::FramePump pump;
    RectTransform* panel = nullptr;
    Text* source = nullptr;
    TextSplitter* splitter = nullptr;
};

TEST_F(Split, ARowOfOneLetterTextsTakesTheSourcesPlace) {
    source->SetText("AB");
    ASSERT_EQ(splitter->Split(), TivraConstants::Success);

    // The source stood at index 1. The root takes that index and pushes Title to 2, which is why
    // GetChild(1) below is the root.
    EXPECT_EQ(PanelOrder(), (std::vector<std::string>{"Before", "SplitRoot", "Title", "After"}));
    Transform* root = panel->GetChild(1);
    EXPECT_EQ(root->position(), source->transform()->position());
    auto* row = root->gameObject()->GetComponent<HorizontalLayoutGroup>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->childAlignment, TextAnchor::MiddleCenter);
    // The source is hidden, not destroyed: it stays in the panel and can be split again.
    EXPECT_FALSE(source->gameObject()->activeSelf());

    const char* letters[] = {"A", "B"};
    ASSERT_EQ(root->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        GameObject* go = root->GetChild(i)->gameObject();
        EXPECT_EQ(go->GetName(), std::string("Char_") + letters[i]);
        // The row and the fitter work on rectangles, so the letter needs a RectTransform and not a
        // plain Transform.
        EXPECT_NE(dynamic_cast<RectTransform*>(go->transform()), nullptr);
        auto* letter = go->GetComponent<Text>();
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->text(), letters[i]);
        EXPECT_EQ(letter->font(), source->font());
        EXPECT_EQ(letter->fontSize(), 54);
        EXPECT_EQ(letter->color(), source->color());
        EXPECT_EQ(letter->alignment(), TextAlignmentOptions::Center);
        auto* fitter = go->GetComponent<ContentSizeFitter>();
        ASSERT_NE(fitter, nullptr);
        // The width follows the letter while the height is left alone, so a narrow letter takes
        // less of the row than a wide one.
        EXPECT_EQ(fitter->horizontalFit, ContentSizeFitter::FitMode::PreferredSize);
        EXPECT_EQ(fitter->verticalFit, ContentSizeFitter::FitMode::Unconstrained);
    }
    // Laid out side by side on the next frame, A left of B.
    pump.Frame();
    auto* a = dynamic_cast<RectTransform*>(root->GetChild(0));
    auto* b = dynamic_cast<RectTransform*>(root->GetChild(1));
    // A width above zero shows that the fitter had sized the letter before the two positions are
    // compared.
    EXPECT_GT(a->rect().width, 0);
    EXPECT_LT(a->position().x, b->position().x);
}

// Split does not look for an earlier root and does not mind that the source is already inactive.
// Title moves from index 1 to 2 with the first split and to 3 with the second.
TEST_F(Split, ASecondSplitMakesASecondRootFromTheHiddenSource) {
    source->SetText("AB");
    ASSERT_EQ(splitter->Split(), TivraConstants::Success);
    ASSERT_EQ(splitter->Split(), TivraConstants::Success);
    // Each root takes the source's index, so the newer one stands right before it.
    EXPECT_EQ(PanelOrder(), (std::vector<std::string>{"Before", "SplitRoot", "SplitRoot", "Title", "After"}));
    // Two letters under both roots: the second split neither adds to the first row nor takes
    // letters from it.
    EXPECT_EQ(panel->GetChild(2)->childCount(), 2);
    EXPECT_EQ(panel->GetChild(1)->childCount(), 2);
}

TEST_F(Split, CharactersAreSplitOneObjectEach) {
    // Text and the expected pieces, as UTF-8 bytes. The literal with a letter after the four-byte
    // character is broken before B, because B is a hex digit and would otherwise be read as part
    // of the escape.
    const struct {
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"", {}},
        {"A B", {"A", " ", "B"}},
        {"\xC3\xA9t\xC3\xA9", {"\xC3\xA9", "t", "\xC3\xA9"}},  // two-byte letters are one unit
        {"\xED\x95\x9C\xEA\xB8\x80", {"\xED\x95\x9C", "\xEA\xB8\x80"}},
        // Outside the 16-bit range: one object with the whole character, not two halves.
        {"A\xF0\x9F\x98\x80"
         "B",
         {"A", "\xF0\x9F\x98\x80", "B"}},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
    };
    for (const auto& c : cases) {
        // The split of the case before left the source inactive, so it is switched on again to
        // give each case the same start.
        source->gameObject()->SetActive(true);
        source->SetText(c.text);
        ASSERT_EQ(splitter->Split(), TivraConstants::Success) << c.text;
        // The root took the source's index and moved the source up by one: Title goes from 1 to 2
        // and the root is at 2 - 1 = 1.
        Transform* root =
            panel->GetChild(source->transform()->GetSiblingIndex() - 1);  // right before the source
        ASSERT_EQ(root->gameObject()->GetName(), "SplitRoot");
        // For the empty text this expects a root with no children: Split still succeeds and makes
        // the row.
        ASSERT_EQ(root->childCount(), static_cast<int>(c.parts.size())) << c.text;
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            GameObject* go = root->GetChild(static_cast<int>(i))->gameObject();
            EXPECT_EQ(go->GetName(), "Char_" + c.parts[i]) << c.text;
            EXPECT_EQ(go->GetComponent<Text>()->text(), c.parts[i]) << c.text;
        }
        // Removes the row at once, so the next case starts again with Before, Title and After.
        DestroyImmediate(root->gameObject());
        pump.Frame();
    }
}

// Covers two ways of having no source: a null pointer and an object that is gone. Both must end in
// Fail with one error line.
TEST_F(Split, WithoutASourceTheConsoleGetsAnErrorAndNothingIsMade) {
    testing_support::CapturingConsole console;
    splitter->originalText = nullptr;
    EXPECT_EQ(splitter->Split(), TivraConstants::Fail);
    // Compares the whole list, so a second error line would fail as well as a different text.
    EXPECT_EQ(console.Messages(LogType::Error),
              (std::vector<std::string>{"OriginalText reference not set."}));
    EXPECT_EQ(PanelOrder(), (std::vector<std::string>{"Before", "Title", "After"}));
    // The failure comes before the step that hides the source, so a failed call leaves the panel
    // as it was.
    EXPECT_TRUE(source->gameObject()->activeSelf());

    // A source destroyed since it was set counts as not set.
    console.Clear();
    // Set again because the first half cleared it. The object is destroyed after this, so the
    // fixture's source pointer must not be used below.
    splitter->originalText = source;
    DestroyImmediate(source->gameObject());
    EXPECT_EQ(splitter->Split(), TivraConstants::Fail);
    EXPECT_EQ(console.Count(LogType::Error), 1u);
}

// --- TextMeshExtension ---

constexpr const char* kNoRenderer = "Meshtext.SetSortingOrder : Could not found 'MeshRenderer'.";

// The order is stored in the renderer on the same object as the text mesh, so it is checked both
// there and through the getter.
TEST(TextMeshExtension, SetsAndReadsTheMeshRenderersSortingOrder) {
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    GameObject* go = GameObject::Create("Label3D");
    auto* renderer = go->AddComponent<MeshRenderer>();
    auto* mesh = go->AddComponent<TextMesh>();
    // Positive, negative, zero and the largest signed 16-bit value; each one overwrites the order
    // set before it.
    for (int order : {7, -3, 0, 32767}) {
        EXPECT_EQ(TextMeshExtension::SetSortingOrder(mesh, order), TivraConstants::Success);
        EXPECT_EQ(renderer->sortingOrder(), order);
        EXPECT_EQ(TextMeshExtension::GetSortingOrder(mesh, 12345), order);  // the argument is not used
    }
    EXPECT_TRUE(console.Lines().empty());
}

TEST(TextMeshExtension, WithoutAMeshRendererOneErrorLineEachAndNothingChanges) {
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    GameObject* go = GameObject::Create("Label3D");
    auto* mesh = go->AddComponent<TextMesh>();
    // Guards the premise of the test: adding a TextMesh must not bring a renderer with it.
    ASSERT_EQ(go->GetComponent<MeshRenderer>(), nullptr);

    // The getter answers 0 and not the 5 passed in, so its argument is no fallback value.
    EXPECT_EQ(TextMeshExtension::GetSortingOrder(mesh, 5), 0);
    EXPECT_EQ(console.Messages(LogType::Error), (std::vector<std::string>{kNoRenderer}));
    console.Clear();
    // The setter reports Success although there was nothing to set; the console line is the one
    // sign of it.
    EXPECT_EQ(TextMeshExtension::SetSortingOrder(mesh, 5), TivraConstants::Success);
    EXPECT_EQ(console.Messages(LogType::Error), (std::vector<std::string>{kNoRenderer}));
    EXPECT_EQ(go->GetComponent<MeshRenderer>(), nullptr);

    // No text mesh at all: a failure under the guard, not a crash.
    console.Clear();
    // Unlike a missing renderer, a null mesh gives Fail from the setter and leaves no error line
    // from either call.
    EXPECT_EQ(TextMeshExtension::SetSortingOrder(nullptr, 5), TivraConstants::Fail);
    EXPECT_EQ(TextMeshExtension::GetSortingOrder(nullptr, 5), 0);
    EXPECT_EQ(console.Count(LogType::Error), 0u);
}

}  // namespace
