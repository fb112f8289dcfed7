/*
 * Checks that JSON templates turn into object trees with their components, properties and
 * references in place. Component types are registered under the names the JSON uses, a template is
 * registered or found through Resources, and Instantiate builds a copy from it. References are
 * bound to objects of that copy before Awake runs. Later tests cover cloning live objects,
 * including one template in another with overrides, and placing extra children with "into". Faulty
 * templates are expected to log an error by name, and mostly still give an object.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using engine::Behaviour;
using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::TemplateProperties;
using engine::TemplateRegistry;

namespace {

// The target of most references in these tests. Its tint shows whether the properties reached the
// right copy.
class IconView : public Behaviour {
  public:
    Color tint;
    void ReadProperties(const TemplateProperties& p) override { tint = p.GetColor("tint"); }
};

// Takes in a number, a text and two kinds of reference, one to an object and one to a component,
// so one template can exercise all of them.
class CellView : public Behaviour {
  public:
    int value = 0;
    std::string label;
    Ref<GameObject> body;
    Ref<IconView> icon;
    bool iconBoundBeforeAwake = false;

    void ReadProperties(const TemplateProperties& p) override {
        // The fallback of -1 is visible in the tests: it stands for a value that was missing or of
        // the wrong type.
        value = p.Get<int>("value", -1);
        label = p.GetString("label");
        body = p.GetReference<GameObject>("body");
        icon = p.GetReference<IconView>("icon");
    }

  protected:
    // Records whether ReadProperties had already bound the icon when Awake ran. A behaviour may
    // use its references in Awake only if this holds.
    void Awake() override { iconBoundBeforeAwake = static_cast<bool>(icon); }
};

// Made in code, with no clone hook: a clone leaves it out.
class Scratch : public engine::Component {};

class TemplateTest : public ::testing::Test {
  protected:
    // The names given here are the "type" strings in the JSON and need not match the C++ class
    // names. They must be known before a template using them is instantiated.
    TemplateTest() {
        TemplateRegistry::RegisterComponent<CellView>("CellView");
        TemplateRegistry::RegisterComponent<IconView>("IconView");
        engine::Resources::SetRoot(OBJECTS_TEST_ASSETS);
    }
    testing_support::FramePump pump;
};

// Checks one copy of the "Cell" template, whether made from the template or cloned from a live
// object. The references must lead to this copy's own children, which is why they are compared
// with what Find gives below it. A failed ASSERT leaves only this helper, and the calling test
// goes on.
void ExpectBoundCopy(GameObject* copy) {
    ASSERT_NE(copy, nullptr);
    auto* cell = copy->GetComponent<CellView>();
    ASSERT_NE(cell, nullptr);
    GameObject* icon = copy->transform()->Find("Body/Icon")->gameObject();
    EXPECT_EQ(cell->value, 8);
    EXPECT_EQ(cell->label, "eight");
    EXPECT_EQ(cell->body.Get(), copy->transform()->Find("Body")->gameObject());
    EXPECT_EQ(cell->icon.Get(), icon->GetComponent<IconView>());
    EXPECT_TRUE(cell->iconBoundBeforeAwake);
    EXPECT_TRUE(cell->isActiveAndEnabled());
    EXPECT_FLOAT_EQ(cell->icon->tint.r, 1.0f);
    // The alpha was given as a byte: 128 of 255 is about 0.502, hence the comparison with a small
    // tolerance.
    EXPECT_NEAR(cell->icon->tint.a, 128.0f / 255.0f, 1e-6);
}

TEST_F(TemplateTest, ATemplateFromResourcesInstantiatedTwiceGivesBoundCopies) {
    GameObject* board = GameObject::Create("Board");
    GameObject* first = engine::Instantiate("Cell", board->transform());
    GameObject* second = engine::Instantiate("Cell", board->transform());
    ExpectBoundCopy(first);
    ExpectBoundCopy(second);
    EXPECT_EQ(first->GetName(), "Cell(Clone)");
    EXPECT_EQ(second->GetName(), "Cell(Clone)");
    // The two copies must not share children: each icon reference leads into its own tree.
    EXPECT_NE(first->GetComponent<CellView>()->icon.Get(), second->GetComponent<CellView>()->icon.Get());
    EXPECT_EQ(first->layer(), 5);
    EXPECT_EQ(first->tag(), "Board");
    EXPECT_EQ(first->transform()->parent(), board->transform());
    EXPECT_NEAR(first->transform()->localPosition().y, 2.0f, 1e-6);
    // The angle is allowed a wider error than the position, since it is read back as Euler
    // degrees.
    EXPECT_NEAR(first->transform()->localEulerAngles().z, 90.0f, 1e-3);
    // Find must reach inactive children too, as the shadow is switched off in the template.
    EXPECT_FALSE(first->transform()->Find("Body/Shadow")->gameObject()->activeSelf());
}

TEST_F(TemplateTest, ABrokenReferenceIsReportedByNameAndLeftNull) {
    testing_support::CapturingConsole console;
    // Several faults in one template: a text where a number belongs, a path to no object, an
    // unregistered type, and in the child a reference to an object without the wanted component.
    // Registering still succeeds, since the JSON itself is well formed.
    auto broken = TemplateRegistry::RegisterTemplate("BrokenCell", R"({
        "name": "BrokenCell",
        "components": [
            {"type": "CellView", "properties": {
                "value": "eight",
                "icon": {"$ref": "Body/Missing", "component": "IconView"}}},
            {"type": "NoSuchView"}
        ],
        "children": [{"name": "Body", "components": [
            {"type": "CellView", "properties": {"icon": {"$ref": "", "component": "IconView"}}}]}]
    })");
    ASSERT_NE(broken, nullptr);
    GameObject* copy = engine::Instantiate(*broken);
    ASSERT_NE(copy, nullptr);
    auto* cell = copy->GetComponent<CellView>();
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->icon);
    // The text "eight" does not convert to int, so the fallback is used and the property is named
    // in an error.
    EXPECT_EQ(cell->value, -1);
    EXPECT_TRUE(cell->isActiveAndEnabled()) << "the copy is still made";
    // The message leads from the template to the component, the property and the path, so the
    // faulty line can be found from the log alone.
    EXPECT_TRUE(console.Contains(engine::LogType::Error,
                                 "Template 'BrokenCell': CellView.icon: no object at path 'Body/Missing'"));
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "CellView.value"));
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "unknown component type 'NoSuchView'"));
    // A path that exists but lacks the named component fails by name too.
    auto* inner = copy->transform()->Find("Body")->GetComponent<CellView>();
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->icon);
    EXPECT_TRUE(
        console.Contains(engine::LogType::Error, "CellView.icon: no IconView on the object at path ''"));

    // Unlike a broken reference, an unknown template leaves nothing to build, so the result is
    // null. Text that is not JSON is turned down on registering.
    EXPECT_EQ(engine::Instantiate("NoTemplateAnywhere"), nullptr);
    EXPECT_EQ(TemplateRegistry::RegisterTemplate("Bad", "{not json"), nullptr);
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "Template 'Bad': not valid JSON"));
}

TEST_F(TemplateTest, CloningAnObjectTreeRebuildsItsTemplateComponentsAndMapsReferences) {
    GameObject* original = engine::Instantiate("Cell");
    ASSERT_NE(original, nullptr);
    // Added after the template was built and without a way to clone it, so the copy must lack it
    // and the console must name it.
    original->AddComponent<Scratch>();
    // Moves the original away from the template's own position, which shows whether the clone
    // reads the live object or the template.
    original->transform()->SetLocalPosition({7, 7, 0});

    testing_support::CapturingConsole console;
    GameObject* copy = engine::Instantiate(original);
    // The same checks as for a fresh copy: the references must have been mapped from the
    // original's children to the clone's.
    ExpectBoundCopy(copy);
    EXPECT_EQ(copy->GetName(), "Cell(Clone)(Clone)");
    EXPECT_NEAR(copy->transform()->localPosition().x, 7.0f, 1e-6) << "transforms copy their current values";
    EXPECT_EQ(copy->GetComponent<Scratch>(), nullptr);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "Scratch"));

    // A child cloned alone: references into it map to the copy, ones outside stay.
    auto* body = original->transform()->Find("Body")->gameObject();
    GameObject* bodyCopy = engine::Instantiate(body);
    ASSERT_NE(bodyCopy, nullptr);
    EXPECT_EQ(bodyCopy->transform()->Find("Icon")->GetComponent<IconView>()->tint.r, 1.0f);

    // Instantiating a component clones its whole object and returns the matching component of the
    // clone, not the original's.
    auto* cellCopy = engine::Instantiate(original->GetComponent<CellView>());
    ASSERT_NE(cellCopy, nullptr);
    EXPECT_NE(cellCopy, original->GetComponent<CellView>());
    // The icon's topmost ancestor is the clone itself, so the reference was mapped and does not
    // lead back into the original.
    EXPECT_EQ(cellCopy->icon->gameObject()->transform()->root(), cellCopy->transform());
}

TEST_F(TemplateTest, FactoriesWithLambdasAndTransformTypes) {
    int made = 0;
    // The type is registered as two functions, one to create the component and one to read its
    // properties. The name "Counter" has no class of its own: it makes an IconView.
    TemplateRegistry::RegisterComponent(
        "Counter",
        [&made](GameObject& target) -> engine::Component* {
            ++made;
            return target.AddComponent<IconView>();
        },
        [](engine::Component& c, const TemplateProperties& p) {
            // The cast holds because the factory above makes an IconView and nothing else.
            static_cast<IconView&>(c).tint = p.GetColor("tint", Color::black());
        });
    // The template has two points to test: a component that starts disabled, and a transform type
    // naming something that is no transform.
    auto t = TemplateRegistry::RegisterTemplate("Counted", R"({
        "components": [{"type": "Counter", "enabled": false, "properties": {"tint": [0, 1, 0]}}],
        "transform": {"type": "IconView"}
    })");
    testing_support::CapturingConsole console;
    GameObject* copy = engine::Instantiate(*t);
    ASSERT_NE(copy, nullptr);
    // Registering the template does not run the factory; one Instantiate runs it once.
    EXPECT_EQ(made, 1);
    auto* icon = copy->GetComponent<IconView>();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->enabled());
    EXPECT_FLOAT_EQ(icon->tint.g, 1.0f);
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "'IconView' is not a transform type"));
    EXPECT_EQ(copy->GetComponents<IconView>().size(), 1u) << "the stray component was removed";
}

}  // namespace

// A template naming another one: each use overrides what it needs, references are bound
// once the whole tree is expanded, and bad includes stop instead of expanding forever.
TEST_F(TemplateTest, IncludedTemplatesAreOverriddenPerUseAndBoundAfterExpansion) {
    testing_support::CapturingConsole console;
    // Must be known before the template is instantiated, since the templates below give their tint
    // by this name.
    engine::RegisterNamedColor("Gold", Color{0.92f, 0.69f, 0.25f, 1});
    // The reference gives no component name. The property is read as a reference to an IconView,
    // so the one on "Face" is found by its type.
    TemplateRegistry::RegisterTemplate("IncButton", R"({"name": "Button",
        "components": [{"type": "CellView", "properties": {"value": 1, "label": "plain", "icon": {"$ref": "Face"}}}],
        "children": [{"name": "Face", "components": [{"type": "IconView", "properties": {"tint": "Gold"}}]}]})");
    // The outer references go through the names given at each use, "OK" and "Close", not through
    // the included template's own name "Button". Overrides are keyed by the path inside the
    // included tree, then by component and property.
    TemplateRegistry::RegisterTemplate("IncPanel", R"({"name": "Panel",
        "components": [{"type": "CellView", "properties": {"value": 0, "body": {"$ref": "OK/Face"},
                                                             "icon": {"$ref": "Close/Face"}}}],
        "children": [
          {"include": "IncButton", "name": "OK", "overrides": {".": {"CellView": {"label": "ok"}},
                                                               "Face": {"IconView": {"tint": "Gold@0.5"}}}},
          {"include": "IncButton", "name": "Close", "active": false, "overrides": {"": {"CellView": {"value": 7}}}}
        ]})");
    GameObject* panel = engine::Instantiate("IncPanel");
    ASSERT_NE(panel, nullptr);
    auto* ok = engine::ResolveTemplatePath(panel, "OK");
    auto* close = engine::ResolveTemplatePath(panel, "Close");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(ok->GetComponent<CellView>()->label, "ok");
    // The override of OK set only the label, so the value 1 from the included template stays.
    // Close shows the reverse: its value becomes 7 and its label stays "plain".
    EXPECT_EQ(ok->GetComponent<CellView>()->value, 1);
    EXPECT_EQ(close->GetComponent<CellView>()->label, "plain") << "an override touches only its own use";
    EXPECT_EQ(close->GetComponent<CellView>()->value, 7);
    EXPECT_FALSE(close->activeSelf());
    // Each use's own reference finds its own child; the outer one reaches into both.
    EXPECT_EQ(ok->GetComponent<CellView>()->icon.Get(),
              engine::ResolveTemplatePath(ok, "Face")->GetComponent<IconView>());
    EXPECT_EQ(close->GetComponent<CellView>()->icon.Get(),
              engine::ResolveTemplatePath(close, "Face")->GetComponent<IconView>());
    auto* outer = panel->GetComponent<CellView>();
    EXPECT_EQ(outer->body.Get(), engine::ResolveTemplatePath(panel, "OK/Face"));
    EXPECT_EQ(outer->icon.Get(), engine::ResolveTemplatePath(panel, "Close/Face")->GetComponent<IconView>());
    EXPECT_FLOAT_EQ(engine::ResolveTemplatePath(ok, "Face")->GetComponent<IconView>()->tint.a, 0.5f);
    EXPECT_FLOAT_EQ(engine::ResolveTemplatePath(close, "Face")->GetComponent<IconView>()->tint.r, 0.92f);
    // Checked at the end, so that an error from registering, expanding or binding would fail the
    // test.
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
}

// An override may rename an object of the included tree; references use the new name.
TEST_F(TemplateTest, AnOverrideRenamesAnIncludedObject) {
    testing_support::CapturingConsole console;
    TemplateRegistry::RegisterTemplate("RenamedPart", R"({"name": "Part",
        "children": [{"name": "Face", "components": [{"type": "IconView"}]}]})");
    // The override is addressed by the old name "Face", but the reference has to use "Badge". This
    // works only if renaming comes before references are bound.
    TemplateRegistry::RegisterTemplate("RenamedPanel", R"({"name": "Panel",
        "components": [{"type": "CellView", "properties": {"body": {"$ref": "One/Badge"}}}],
        "children": [{"include": "RenamedPart", "name": "One", "overrides": {"Face": {"name": "Badge"}}},
                     {"include": "RenamedPart", "name": "Two"}]})");
    GameObject* panel = engine::Instantiate("RenamedPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(engine::ResolveTemplatePath(panel, "One/Badge"), nullptr);
    // The old name must be gone from this use, or a stale path would still seem to work.
    EXPECT_EQ(engine::ResolveTemplatePath(panel, "One/Face"), nullptr);
    EXPECT_NE(engine::ResolveTemplatePath(panel, "Two/Face"), nullptr) << "only its own use is renamed";
    EXPECT_EQ(panel->GetComponent<CellView>()->body.Get(), engine::ResolveTemplatePath(panel, "One/Badge"));
    EXPECT_EQ(console.Count(engine::LogType::Error), 0u);
}

TEST_F(TemplateTest, AnIncludeCycleOrAMissingTemplateIsLoggedAndNotExpanded) {
    struct Case {
        const char* name;
        const char* json;
        const char* error;
    };
    // CycleA is registered while CycleB does not exist yet. That is allowed, since includes are
    // looked up when the template is instantiated.
    TemplateRegistry::RegisterTemplate("CycleA",
                                       R"({"name": "A", "children": [{"include": "CycleB", "name": "B"}]})");
    TemplateRegistry::RegisterTemplate("CycleB",
                                       R"({"name": "B", "children": [{"include": "CycleA", "name": "A"}]})");
    // The first case has no JSON because both halves of the cycle are registered above. Its error
    // shows the chain: CycleA includes CycleB, which includes CycleA again, and there the
    // expansion stops. The last case includes CycleB and so meets that cycle as well, but only the
    // override error is looked for.
    const Case cases[] = {
        {"CycleA", nullptr, "include cycle CycleA > CycleB > CycleA: not expanded"},
        {"SelfInclude", R"({"name": "S", "children": [{"include": "SelfInclude", "name": "Again"}]})",
         "include cycle SelfInclude > SelfInclude"},
        {"MissingInclude", R"({"name": "M", "children": [{"include": "NoSuchPart", "name": "Gone"}]})",
         "included template 'NoSuchPart' not found"},
        {"BadOverride", R"({"name": "O", "children": [{"include": "CycleB", "name": "X",
                            "overrides": {"Nowhere": {"CellView": {"value": 1}}}}]})",
         "override target 'Nowhere' not found"},
    };
    for (const Case& c : cases) {
        // A fresh console for each case, so an error logged by an earlier case cannot satisfy a
        // later one.
        testing_support::CapturingConsole console;
        if (c.json != nullptr) TemplateRegistry::RegisterTemplate(c.name, c.json);
        GameObject* made = engine::Instantiate(c.name);
        // Only the faulty include is dropped. The object that holds it is still returned, so the
        // caller cannot detect the fault from a null.
        ASSERT_NE(made, nullptr) << c.name << ": the rest of the template is still made";
        EXPECT_TRUE(console.Contains(engine::LogType::Error, c.error)) << c.name;
    }
}

TEST_F(TemplateTest, IntoPlacesChildrenOnAnIncludeAndIsAnErrorOnAPlainNode) {
    // An included tree two levels deep, so that "into" has to follow a path and not just a child's
    // name.
    TemplateRegistry::RegisterTemplate("IntoFrame", R"({"name": "Frame",
        "children": [{"name": "Panel", "children": [{"name": "Body"}]}]})");
    struct Case {
        const char* name;
        const char* json;
        const char* childPath;  // where "Extra" must end up
        const char* error;      // nullptr: no error line
    };
    // In the first case "Extra" goes below the included tree's Panel/Body. With a path that does
    // not exist it falls back to the include's root, giving "F/Extra". On a plain node "into" is
    // reported and ignored: "Extra" stays directly under P, although P does have a child called
    // Body.
    const Case cases[] = {
        {"IntoOnInclude", R"({"name": "R", "children": [{"include": "IntoFrame", "name": "F",
                            "into": "Panel/Body", "children": [{"name": "Extra"}]}]})",
         "F/Panel/Body/Extra", nullptr},
        {"IntoMissing", R"({"name": "R", "children": [{"include": "IntoFrame", "name": "F",
                          "into": "Panel/Nowhere", "children": [{"name": "Extra"}]}]})",
         "F/Extra", "\"into\" names no object of 'IntoFrame'"},
        {"IntoOnPlainNode", R"({"name": "R", "children": [{"name": "P", "into": "Body",
                              "children": [{"name": "Body"}, {"name": "Extra"}]}]})",
         "P/Extra", "\"into\" belongs to a node that includes a template"},
    };
    for (const Case& c : cases) {
        testing_support::CapturingConsole console;
        TemplateRegistry::RegisterTemplate(c.name, c.json);
        GameObject* made = engine::Instantiate(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        // Checked in the faulty cases too: a bad "into" may change where the child goes but must
        // not lose it.
        EXPECT_NE(engine::ResolveTemplatePath(made, c.childPath), nullptr) << c.name;
        // A good template must log no error whatever, while a faulty one has to log the expected
        // text.
        if (c.error == nullptr)
            EXPECT_EQ(console.Count(engine::LogType::Error), 0u) << c.name;
        else
            EXPECT_TRUE(console.Contains(engine::LogType::Error, c.error)) << c.name;
    }
}
