/*
 * Runs frames one at a time and checks how objects and behaviours are created, switched, moved,
 * found and destroyed, often by comparing a log of hook calls with the exact expected order.
 * LifecycleTest's Make puts a Recorder on a new object; it writes lines such as "A.Awake" to the
 * fixture's log, and the pump drives each frame with a chosen time step. Clearing the log limits
 * the next comparison to what follows. Ref handles turn false when their target is destroyed, so a
 * test can watch a destruction without touching a dead pointer. Small probe and hook classes serve
 * the lookup and dispatch tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Template.h"
#include "tests/engine/objects/ObjectTestSupport.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using engine::Behaviour;
using engine::GameObject;
using engine::Ref;
using objects_test::Log;
using objects_test::Recorder;

namespace {

class LifecycleTest : public ::testing::Test {
  protected:
    testing_support::FramePump pump;
    Log log;

    // With no parent the object becomes a root. If it is active in the hierarchy, Awake and
    // OnEnable run inside AddComponent, so Make has already logged two lines when it returns. The
    // returned pointer does not own the object.
    Recorder* Make(const std::string& id, engine::Transform* parent = nullptr) {
        return GameObject::Create(id, parent)->AddComponent<Recorder>(&log, id);
    }
};

TEST_F(LifecycleTest, StartRunsOnceBeforeTheFirstUpdateAndHooksFollowTheFrameOrder) {
    Recorder* a = Make("A");
    a->recordFixed = true;
    EXPECT_EQ(log, (Log{"A.Awake", "A.OnEnable"}));  // inside AddComponent
    log.clear();
    pump.Frame(0.02);  // one fixed step
    EXPECT_EQ(log, (Log{"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
    log.clear();
    pump.Frame(0.01);  // no fixed step this time
    EXPECT_EQ(log, (Log{"A.Update", "A.LateUpdate"}));

    log.clear();
    // The frame of 0.01 before and the one below add up to the 0.02 of a fixed step, so
    // FixedUpdate is kept out of the log here.
    a->recordFixed = false;
    // Switched off and on between frames, the behaviour gets OnDisable and OnEnable inside these
    // calls. Its Start has been used up, so the next frame goes straight to Update.
    a->SetEnabled(false);
    a->SetEnabled(true);
    pump.Frame(0.01);
    EXPECT_EQ(log, (Log{"A.OnDisable", "A.OnEnable", "A.Update", "A.LateUpdate"}));  // no second Start
}

TEST_F(LifecycleTest, ObjectMadeEnabledDisabledAndDestroyedInsideOneFrame) {
    Recorder* driver = Make("Driver");
    driver->recordFrames = false;
    Ref<Recorder> made;
    Ref<GameObject> madeObject;
    driver->onUpdate = [&] {
        if (made) return;
        made = Make("B");
        madeObject = made->gameObject();
    };
    driver->onLateUpdate = [&] {
        if (!made) return;
        made->SetEnabled(false);
        made->SetEnabled(true);
        // Only marks the object. The Ref stays true through the rest of LateUpdate, and OnDisable
        // and OnDestroy follow when the frame ends.
        engine::Destroy(madeObject);
        EXPECT_TRUE(madeObject) << "destruction waits for the end of the frame";
    };
    pump.Frame(0.01);
    // Added during Update: no Start, Update or LateUpdate in that frame.
    EXPECT_EQ(log, (Log{"Driver.Awake", "Driver.OnEnable", "Driver.Start", "B.Awake", "B.OnEnable",
                        "B.OnDisable", "B.OnEnable", "B.OnDisable", "B.OnDestroy"}));
    EXPECT_FALSE(made);
    EXPECT_FALSE(madeObject);
}

TEST_F(LifecycleTest, InactiveObjectsAndDisabledBehavioursWaitForActivation) {
    GameObject* go = GameObject::Create("Sleeper");
    // The object is switched off before the component is added, so Awake has to wait for the first
    // activation.
    go->SetActive(false);
    go->AddComponent<Recorder>(&log, "S");
    EXPECT_TRUE(log.empty()) << "no Awake while inactive";

    auto* off = GameObject::Create("Off")->AddComponent<Recorder>(&log, "Off");
    off->SetEnabled(false);
    log.clear();
    pump.Frame(0.01);
    EXPECT_TRUE(log.empty()) << "a disabled behaviour gets no Start or Update";

    // For S this is the first activation and brings Awake and OnEnable; Off has had its Awake and
    // gets only OnEnable. Both still lack a Start, and the frame below runs the two Starts before
    // either Update.
    go->SetActive(true);
    off->SetEnabled(true);
    pump.Frame(0.01);
    EXPECT_EQ(log, (Log{"S.Awake", "S.OnEnable", "Off.OnEnable", "S.Start", "Off.Start", "S.Update",
                        "Off.Update", "S.LateUpdate", "Off.LateUpdate"}));
}

TEST_F(LifecycleTest, ChangesMidUpdateAreSafeAndNewComponentsStartNextFrame) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    Recorder* c = Make("C");
    Ref<Recorder> bRef = b;
    Ref<Recorder> d;
    pump.Frame(0.01);
    log.clear();
    // A joined first, so its Update runs while B and C are still ahead in the same pass. It
    // removes one and disables the other; neither may be updated afterwards.
    a->onUpdate = [&] {
        if (d) return;
        engine::DestroyImmediate(b->gameObject());  // later in the same update pass
        c->SetEnabled(false);
        d = a->gameObject()->AddComponent<Recorder>(&log, "D");
    };
    pump.Frame(0.01);
    // D gets Awake and OnEnable at once but no LateUpdate, since it has not started yet. In the
    // next frame its Start comes before the updates.
    EXPECT_EQ(log, (Log{"A.Update", "B.OnDisable", "B.OnDestroy", "C.OnDisable", "D.Awake", "D.OnEnable",
                        "A.LateUpdate"}));
    EXPECT_FALSE(bRef);
    log.clear();
    pump.Frame(0.01);
    EXPECT_EQ(log, (Log{"D.Start", "A.Update", "D.Update", "A.LateUpdate", "D.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyTakesChildrenAndComponentsAtTheEndOfTheFrame) {
    Recorder* parent = Make("P");
    Recorder* child = Make("C", parent->transform());
    Recorder* extra = parent->gameObject()->AddComponent<Recorder>(&log, "P2");
    Ref<GameObject> childObject = child->gameObject();
    Ref<engine::Transform> childTransform = child->transform();
    Ref<Recorder> extraRef = extra;
    pump.Frame(0.01);
    log.clear();
    for (auto* r : {parent, child, extra}) r->recordFrames = false;

    engine::Destroy(parent->gameObject());
    EXPECT_TRUE(childObject);
    pump.Frame(0.01);
    // OnDisable runs through the whole tree first, then OnDestroy. Both go parent before child,
    // and on one object in the order the components were added.
    EXPECT_EQ(log, (Log{"P.OnDisable", "P2.OnDisable", "C.OnDisable", "P.OnDestroy", "P2.OnDestroy",
                        "C.OnDestroy"}));
    EXPECT_FALSE(childObject);
    EXPECT_FALSE(childTransform);
    EXPECT_FALSE(extraRef);
    EXPECT_EQ(engine::FindObjectOfType<Recorder>(true), nullptr);
}

TEST_F(LifecycleTest, DestroyingOneComponentAndDelayedDestroy) {
    Recorder* keep = Make("Keep");
    Recorder* drop = keep->gameObject()->AddComponent<Recorder>(&log, "Drop");
    keep->recordFrames = drop->recordFrames = false;
    Ref<Recorder> dropRef = drop;
    engine::Destroy(drop);
    pump.Frame(0.01);
    EXPECT_FALSE(dropRef);
    EXPECT_EQ(keep->gameObject()->GetComponents<Recorder>().size(), 1u);

    testing_support::CapturingConsole console;
    // A Transform cannot be removed from its object by itself: the call logs an error, and the
    // object lives on for the checks below.
    engine::Destroy(keep->transform());
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "Transform"));

    Ref<GameObject> later = keep->gameObject();
    // The delay is 0.5 seconds. After 0.4 seconds of frames the object must still be there; 0.2
    // more make 0.6, and it must be gone.
    engine::Destroy(later, 0.5);
    pump.Seconds(0.4, 0.1);
    EXPECT_TRUE(later);
    pump.Seconds(0.2, 0.1);
    EXPECT_FALSE(later);
}

TEST_F(LifecycleTest, DestroyIsImmediateWhenNotPlaying) {
    // Outside play there is no end of frame to wait for, so Destroy acts at once and no frame is
    // pumped.
    engine::Application::SetPlaying(false);
    Ref<GameObject> go = GameObject::Create("Tool");
    engine::Destroy(go);
    EXPECT_FALSE(go);
}

TEST_F(LifecycleTest, ActiveStateFollowsTheHierarchyAndHooksRunOnIt) {
    Recorder* root = Make("R");
    Recorder* child = Make("C", root->transform());
    pump.Frame(0.01);
    log.clear();
    root->recordFrames = child->recordFrames = false;

    // C goes off and logs OnDisable, then R does. C's own flag is set again under the inactive
    // parent, which logs nothing; R's activation then enables R first and C after it.
    child->gameObject()->SetActive(false);
    root->gameObject()->SetActive(false);
    child->gameObject()->SetActive(true);  // still inactive: its parent is
    EXPECT_TRUE(child->gameObject()->activeSelf());
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_FALSE(child->isActiveAndEnabled());
    root->gameObject()->SetActive(true);
    EXPECT_EQ(log, (Log{"C.OnDisable", "R.OnDisable", "R.OnEnable", "C.OnEnable"}));
    EXPECT_TRUE(child->IsRoutineHostActive());
}

TEST_F(LifecycleTest, APooledTreeSwitchedWhileInactiveGetsItsHooksOnlyWhenItTurnsOn) {
    // A pooled cell: children switched one by one while it is off call nothing; turning it
    // on and off then reaches the active ones in tree order, Awake only for the first time.
    Recorder* cell = Make("R");
    Recorder* a = Make("A", cell->transform());
    Recorder* b = Make("B", cell->transform());
    Recorder* c = Make("C", cell->transform());
    Recorder* c1 = Make("C1", c->transform());
    Recorder* d = Make("D", cell->transform());
    for (Recorder* r : {cell, a, b, c, c1, d}) r->recordFrames = false;
    b->gameObject()->SetActive(false);
    pump.Frame(0.01);
    cell->gameObject()->SetActive(false);
    log.clear();

    // Both rounds end with the same switches set, so the second must log exactly what the first
    // did.
    for (int round = 0; round < 2; ++round) {
        a->gameObject()->SetActive(false);
        b->gameObject()->SetActive(true);
        d->gameObject()->SetActive(false);
        a->gameObject()->SetActive(true);
        b->gameObject()->SetActive(false);
        c1->gameObject()->SetActive(true);  // already on
        // D moves below C and back. It returns as the last child, where it was, and neither move
        // may enable or disable anything.
        d->transform()->SetParent(c->transform(), true);
        d->transform()->SetParent(cell->transform(), true);
        EXPECT_EQ(log, Log{}) << "hooks ran on a tree that is off, round " << round;
        cell->gameObject()->SetActive(true);
        // B and D are off and are passed over; C1 comes right after C because the walk goes down
        // before it goes on to the next sibling.
        EXPECT_EQ(log, (Log{"R.OnEnable", "A.OnEnable", "C.OnEnable", "C1.OnEnable"})) << round;
        EXPECT_FALSE(b->gameObject()->activeInHierarchy());
        EXPECT_FALSE(d->gameObject()->activeInHierarchy());
        log.clear();
        cell->gameObject()->SetActive(false);
        EXPECT_EQ(log, (Log{"R.OnDisable", "A.OnDisable", "C.OnDisable", "C1.OnDisable"})) << round;
        log.clear();
    }
    // A child made while the tree is off gets its Awake when the tree shows it, in its place.
    Recorder* e = Make("E", cell->transform());
    e->recordFrames = false;
    b->gameObject()->SetActive(true);
    EXPECT_EQ(log, Log{});
    cell->gameObject()->SetActive(true);
    // B was awake before and gets only OnEnable. E was made while the tree was off, so its Awake
    // falls right before its own OnEnable, not ahead of the whole walk. D is still off.
    EXPECT_EQ(log, (Log{"R.OnEnable", "A.OnEnable", "B.OnEnable", "C.OnEnable", "C1.OnEnable", "E.Awake",
                        "E.OnEnable"}));
}

TEST_F(LifecycleTest, FindLooksThroughInactiveChildrenButStaticFindOnlyAtActiveObjects) {
    GameObject* root = GameObject::Create("Root");
    GameObject* body = GameObject::Create("Body", root->transform());
    GameObject::Create("Icon", body->transform());
    GameObject* other = GameObject::Create("Body", root->transform());  // a namesake after the first
    GameObject* label = GameObject::Create("Label", other->transform());
    body->SetActive(false);

    EXPECT_EQ(root->transform()->Find("Body/Icon")->gameObject()->GetName(), "Icon");
    EXPECT_EQ(root->transform()->Find("Body/Label")->gameObject(), label) << "tries every child of the name";
    EXPECT_EQ(root->transform()->Find("Body/Nope"), nullptr);
    EXPECT_EQ(root->transform()->Find(""), nullptr);

    // Icon's own flag is on, yet the static Find skips it, for it goes by the state in the
    // hierarchy.
    EXPECT_EQ(GameObject::Find("Icon"), nullptr);
    EXPECT_EQ(GameObject::Find("Label"), label);
    EXPECT_EQ(GameObject::Find("Root/Body/Label"), label);
    EXPECT_EQ(GameObject::Find("/Root/Body/Icon"), nullptr);
}

TEST_F(LifecycleTest, SiblingOrderComponentOrderAndParentChanges) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", root->transform());
    GameObject* c = GameObject::Create("C", root->transform());
    // Joins the child names in sibling order, so the order can be compared as one word such as
    // "CAB".
    auto names = [&] {
        std::string out;
        for (int i = 0; i < root->transform()->childCount(); ++i)
            out += root->transform()->GetChild(i)->GetName();
        return out;
    };
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(names(), "CAB");
    c->transform()->SetSiblingIndex(99);
    EXPECT_EQ(names(), "ABC");
    // The index counts after A is taken out: "ABC" becomes "BC", and A goes in at 1, giving "BAC".
    a->transform()->SetSiblingIndex(1);
    EXPECT_EQ(names(), "BAC");
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    EXPECT_EQ(root->transform()->GetChild(3), nullptr);

    testing_support::CapturingConsole console;
    EXPECT_FALSE(root->transform()->SetParent(a->transform()));  // a cycle
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "descendant"));

    // Hierarchy order: depth-first, self first; inactive only when asked.
    Recorder* r0 = root->AddComponent<Recorder>(&log, "r0");
    Recorder* rb = b->AddComponent<Recorder>(&log, "rb");
    Recorder* rb2 = b->AddComponent<Recorder>(&log, "rb2");
    Recorder* rc = GameObject::Create("D", c->transform())->AddComponent<Recorder>(&log, "rd");
    c->SetActive(false);
    // The siblings now stand as B, A, C. A has no Recorder, and the one on D is left out because
    // its parent C is off.
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{r0, rb, rb2}));
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true), (std::vector<Recorder*>{r0, rb, rb2, rc}));
    EXPECT_EQ(b->GetComponents<Behaviour>(), (std::vector<Behaviour*>{rb, rb2}));
    EXPECT_EQ(rc->GetComponentInParent<Recorder>(true), rc);
    // The search starts on the object itself and takes its first match, rb; A has none of its own
    // and goes up to r0 on the root.
    EXPECT_EQ(b->GetComponentInParent<Recorder>(), rb);
    EXPECT_EQ(a->GetComponentInParent<Recorder>(), r0);

    b->transform()->SetParent(nullptr);
    EXPECT_EQ(names(), "AC");
    EXPECT_EQ(b->transform()->parent(), nullptr);
    EXPECT_EQ(b->scene(), root->scene());
}

// The flags kept beside each child list against the children themselves, for every object
// under `root`.
void ExpectChildFlagsInStep(const GameObject* root, const std::string& step) {
    SCOPED_TRACE(step);
    // Objects still to visit, root first. Each is checked on its own, so the order of the walk
    // does not matter.
    std::vector<const GameObject*> pending{root};
    while (!pending.empty()) {
        const GameObject* go = pending.back();
        pending.pop_back();
        // The counts must agree before the loop may index both lists. ASSERT leaves just this
        // function; the test goes on with its next step.
        ASSERT_EQ(go->childObjectCount(), go->transform()->childCount()) << go->GetName();
        for (int i = 0; i < go->childObjectCount(); ++i) {
            const GameObject* child = go->childObjectAt(i);
            ASSERT_EQ(child, go->transform()->GetChild(i)->gameObject()) << go->GetName() << " #" << i;
            // Compared with the child's own flag, not with its state in the hierarchy, so an on
            // child under an off parent must read as on.
            EXPECT_EQ(go->childActiveSelf(i), child->activeSelf()) << child->GetName();
            pending.push_back(child);
        }
    }
}

TEST_F(LifecycleTest, ChildListFlagsFollowEveryChangeOfTheChildren) {
    GameObject* root = GameObject::Create("Root");
    GameObject* other = GameObject::Create("Other", root->transform());
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", root->transform());
    GameObject* c = GameObject::Create("C", root->transform());
    GameObject::Create("C1", c->transform())->SetActive(false);
    Ref<GameObject> loose(GameObject::Create("Loose"));
    // The steps build on one another: each starts from the tree the one before it left, so moving
    // or removing one changes what the later ones test.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"created", [] {}},
        {"b off", [&] { b->SetActive(false); }},
        {"b off again", [&] { b->SetActive(false); }},
        {"a off, c off",
         [&] {
             a->SetActive(false);
             c->SetActive(false);
         }},
        {"b first", [&] { b->transform()->SetAsFirstSibling(); }},
        {"a last", [&] { a->transform()->SetAsLastSibling(); }},
        {"c to index 1", [&] { c->transform()->SetSiblingIndex(1); }},
        {"b on", [&] { b->SetActive(true); }},
        {"off one under another parent", [&] { a->transform()->SetParent(other->transform()); }},
        {"a root off", [&] { loose->SetActive(false); }},
        {"an off child under an off root",
         [&] { GameObject::Create("L1", loose->transform())->SetActive(false); }},
        {"an inactive root under root", [&] { loose->transform()->SetParent(root->transform()); }},
        {"back to a root", [&] { c->transform()->SetParent(nullptr); }},
        {"and under a again", [&] { c->transform()->SetParent(a->transform()); }},
        {"c on under an off parent", [&] { c->SetActive(true); }},
        {"destroyed at once", [&] { engine::DestroyImmediate(b); }},
        {"a copy with off children", [&] { engine::Instantiate(a, root->transform()); }},
        {"destroyed at the end of the frame",
         [&] {
             engine::Destroy(other);
             pump.Frames(1);
         }},
    };
    for (const auto& [name, change] : steps) {
        change();
        ExpectChildFlagsInStep(root, name);
        if (loose) ExpectChildFlagsInStep(loose.Get(), name);  // off, with off parts when copied
    }
    // B was destroyed on its own, and Other took A with it, along with C, which had moved below A.
    EXPECT_EQ(root->childObjectCount(), 2);  // Loose and the copy of A
}

// Lookups answer from a table per class once asked: the casts must stay those of
// dynamic_cast, also where the component part does not start the object.
struct IProbe {
    virtual ~IProbe() = default;
    virtual int Probe() const = 0;
};
// Implemented by ProbeLast but not by ProbeFirst, so a cast to it has both hits and misses.
struct IOther {
    virtual ~IOther() = default;
};
// With IProbe in front, a cast from the Component part has to adjust the pointer and may not
// merely reinterpret it.
class ProbeFirst : public IProbe, public Behaviour {  // the Component part is not first
  public:
    int Probe() const override { return 1; }
};
class ProbeLast : public Behaviour, public IOther, public IProbe {
  public:
    int Probe() const override { return 2; }
};
// Must be found as a ProbeLast as well, which comparing exact types would miss.
class DerivedProbe : public ProbeLast {};
class NoProbe : public engine::Component {};

TEST_F(LifecycleTest, ComponentLookupsCastAsDynamicCastDoesFromAnyThread) {
    GameObject* go = GameObject::Create("Probes");
    go->AddComponent<NoProbe>();
    auto* first = go->AddComponent<ProbeFirst>();
    auto* last = go->AddComponent<ProbeLast>();
    auto* derived = go->AddComponent<DerivedProbe>();
    ProbeFirst unattached;  // never joined an object: cast as usual
    // Takes a Component pointer, so each line casts from the common base, and dynamic_cast serves
    // as the reference for the address as well as for hit or miss.
    auto expectSame = [](engine::Component* c) {
        SCOPED_TRACE(c->GetName());
        for (int pass = 0; pass < 2; ++pass) {  // the second from the table
            EXPECT_EQ(engine::ComponentCast<IProbe>(c), dynamic_cast<IProbe*>(c));
            EXPECT_EQ(engine::ComponentCast<IOther>(c), dynamic_cast<IOther*>(c));
            EXPECT_EQ(engine::ComponentCast<Behaviour>(c), dynamic_cast<Behaviour*>(c));
            EXPECT_EQ(engine::ComponentCast<ProbeLast>(c), dynamic_cast<ProbeLast*>(c));
            EXPECT_EQ(engine::ComponentCast<const DerivedProbe>(c), dynamic_cast<const DerivedProbe*>(c));
            EXPECT_EQ(engine::ComponentCast<engine::Transform>(c), dynamic_cast<engine::Transform*>(c));
        }
    };
    for (int i = 0; i < go->componentCount(); ++i) expectSame(go->GetComponentAt(i));
    expectSame(&unattached);
    EXPECT_EQ(engine::ComponentCast<IProbe>(static_cast<engine::Component*>(nullptr)), nullptr);

    EXPECT_EQ(go->GetComponent<IProbe>(), static_cast<IProbe*>(first));
    EXPECT_EQ(go->GetComponent<IProbe>()->Probe(), 1);
    EXPECT_EQ(go->GetComponents<IProbe>(), (std::vector<IProbe*>{first, last, derived}));
    EXPECT_EQ(go->GetComponent<IOther>(), static_cast<IOther*>(last));
    EXPECT_EQ(go->GetComponentInChildren<ProbeLast>(), last);
    EXPECT_EQ(GameObject::Create("Child", go->transform())->GetComponentInParent<DerivedProbe>(), derived);
    EXPECT_EQ(engine::FindObjectsOfType<IProbe>(), (std::vector<IProbe*>{first, last, derived}));

    // A class asked about for the first time by several threads at once.
    class Fresh : public Behaviour, public IProbe {
      public:
        int Probe() const override { return 3; }
    };
    // Made before the threads start, which then only read it. Fresh is local to this test, so no
    // earlier lookup has asked about it.
    auto* fresh = GameObject::Create("Fresh")->AddComponent<Fresh>();
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write to the same element and no lock is needed;
    // they are read after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                IProbe* probe = fresh->GetComponent<IProbe>();
                // One lookup must hit and the other must miss, so both kinds of answer are asked
                // for by several threads at once.
                if (probe != static_cast<IProbe*>(fresh) || fresh->GetComponent<ProbeFirst>() != nullptr)
                    ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(LifecycleTest, FindObjectsOfTypeLayersAndTags) {
    Recorder* on = Make("On");
    Recorder* off = Make("Off");
    off->gameObject()->SetActive(false);
    EXPECT_EQ(engine::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{on}));
    EXPECT_EQ(engine::FindObjectsOfType<Recorder>(true), (std::vector<Recorder*>{on, off}));
    EXPECT_EQ(engine::FindObjectsOfType<GameObject>().size(), 1u);

    EXPECT_EQ(engine::LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(engine::LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(engine::LayerMask::NameToLayer("Board"), -1);
    EXPECT_EQ(engine::LayerMask::LayerToName(31), "");
    EXPECT_TRUE(engine::LayerMask::SetLayerName(8, "Board"));
    // Layers run from 0 to 31. Index 31 above is valid but has no name, while 32 is out of range
    // and refused.
    EXPECT_FALSE(engine::LayerMask::SetLayerName(32, "Nope"));
    EXPECT_EQ(engine::LayerMask::NameToLayer("Board"), 8);
    EXPECT_TRUE(engine::LayerMask::GetMask({"UI", "Board", "Nope"}).Contains(8));

    testing_support::CapturingConsole console;
    on->gameObject()->SetLayer(32);
    EXPECT_EQ(on->gameObject()->layer(), 0);
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "layer 32"));

    on->gameObject()->SetTag("Player");
    EXPECT_EQ(GameObject::FindWithTag("Player"), on->gameObject());
    EXPECT_TRUE(on->CompareTag("Player"));
}

// Classes that implement the per-frame and transform hooks at every access, beside ones
// that leave them empty: the engine skips the empty ones, never one that implements them.
class PublicHooks : public Behaviour {
  public:
    PublicHooks(Log* log, std::string id) : log_(log), id_(std::move(id)) {}
    void Update() override { log_->push_back(id_ + ".Update"); }

  protected:
    Log* log_;
    std::string id_;
};

// The overrides are private here, which does not hinder a virtual call through the base class. A
// check for implemented hooks must find them all the same.
class PrivateHooks : public Behaviour {
  public:
    PrivateHooks(Log* log, std::string id) : log_(log), id_(std::move(id)) {}
    std::function<void()> onParentChanged;

  protected:
    Log* log_;
    std::string id_;

  private:
    void FixedUpdate() override { log_->push_back(id_ + ".FixedUpdate"); }
    void Update() override { log_->push_back(id_ + ".Update"); }
    void LateUpdate() override { log_->push_back(id_ + ".LateUpdate"); }
    void OnGUI() override { log_->push_back(id_ + ".OnGUI"); }
    void OnTransformParentChanged() override {
        // Logged before the callback runs, so whatever the callback sets off appears after this
        // line.
        log_->push_back(id_ + ".ParentChanged");
        if (onParentChanged) onParentChanged();
    }
    void OnTransformChildrenChanged() override { log_->push_back(id_ + ".ChildrenChanged"); }
};

class InheritedHooks : public PrivateHooks {  // implements them through its base
  public:
    using PrivateHooks::PrivateHooks;
};

class LateOnly : public InheritedHooks {  // one hook of its own over inherited ones
  public:
    using InheritedHooks::InheritedHooks;

  private:
    void LateUpdate() override { log_->push_back(id_ + ".OwnLateUpdate"); }
};

class NoHooks : public Behaviour {};
class PlainComponent : public engine::Component {};

TEST_F(LifecycleTest, EveryClassThatImplementsAHookGetsItInJoiningOrder) {
    // Empty ones between and before them, so their skipping cannot shift anyone.
    GameObject::Create("E0")->AddComponent<NoHooks>();
    auto* a = GameObject::Create("A")->AddComponent<PublicHooks>(&log, "A");
    GameObject::Create("E1")->AddComponent<NoHooks>();
    auto* b = GameObject::Create("B")->AddComponent<PrivateHooks>(&log, "B");
    b->gameObject()->AddComponent<PlainComponent>();
    GameObject::Create("C")->AddComponent<InheritedHooks>(&log, "C");
    GameObject::Create("D")->AddComponent<LateOnly>(&log, "D");
    GameObject::Create("E2")->AddComponent<NoHooks>();
    pump.Frame(0.02);                                                       // one fixed step
    // One kind of hook runs through all objects before the next kind begins. A implements only
    // Update and appears only there.
    EXPECT_EQ(log, (Log{"B.FixedUpdate", "C.FixedUpdate", "D.FixedUpdate",  //
                        "A.Update", "B.Update", "C.Update", "D.Update",     //
                        "B.LateUpdate", "C.LateUpdate", "D.OwnLateUpdate",  //
                        "B.OnGUI", "C.OnGUI", "D.OnGUI"}));
    // Switched off and on again, a behaviour joins at the end of every list it is in.
    a->SetEnabled(false);
    b->SetEnabled(false);
    // B is switched on again before A, so the two end up behind C and D in the order B, A.
    b->SetEnabled(true);
    a->SetEnabled(true);
    log.clear();
    pump.Frame(0.01);                                                    // no fixed step
    EXPECT_EQ(log, (Log{"C.Update", "D.Update", "B.Update", "A.Update",  //
                        "C.LateUpdate", "D.OwnLateUpdate", "B.LateUpdate", "C.OnGUI", "D.OnGUI", "B.OnGUI"}));
}

TEST_F(LifecycleTest, ParentAndChildrenChangesReachTheComponentsThatImplementThem) {
    GameObject* from = GameObject::Create("From");
    GameObject* to = GameObject::Create("To");
    from->AddComponent<PrivateHooks>(&log, "from");
    to->AddComponent<NoHooks>();
    to->AddComponent<InheritedHooks>(&log, "to");
    GameObject* moved = GameObject::Create("Moved", from->transform());
    moved->AddComponent<PlainComponent>();
    auto* top = moved->AddComponent<PrivateHooks>(&log, "moved");
    GameObject* child = GameObject::Create("Child", moved->transform());
    child->AddComponent<NoHooks>();
    child->AddComponent<LateOnly>(&log, "child");
    // A hook that moves another subtree: that notification runs inside this one.
    GameObject* other = GameObject::Create("Other");
    other->AddComponent<InheritedHooks>(&log, "other");
    bool moveOther = true;
    top->onParentChanged = [&] {
        if (!moveOther) return;
        moveOther = false;
        other->transform()->SetParent(to->transform());
    };
    // The setup itself has changed parents and children, so its notifications are dropped.
    log.clear();
    moved->transform()->SetParent(to->transform());
    // The nested move is reported in full, to.ChildrenChanged included, before the outer one goes
    // on with child and the two parents. Other was a root, so no old parent is told.
    EXPECT_EQ(log, (Log{"moved.ParentChanged", "other.ParentChanged", "to.ChildrenChanged",
                        "child.ParentChanged", "from.ChildrenChanged", "to.ChildrenChanged"}));
    // A component destroyed by an earlier one's hook is not called.
    log.clear();
    top->onParentChanged = [&] { engine::DestroyImmediate(child); };
    moved->transform()->SetParent(from->transform());
    // Destroying child inside the hook tells moved that its children changed; child itself, next
    // in turn, gets no ParentChanged. The old parent is told before the new one.
    EXPECT_EQ(log, (Log{"moved.ParentChanged", "moved.ChildrenChanged", "to.ChildrenChanged",
                        "from.ChildrenChanged"}));
}

TEST_F(LifecycleTest, AHookThatThrowsIsLoggedAndTheOthersStillRun) {
    testing_support::CapturingConsole console;
    // Bad is made first, so its exception comes before Good's turn in the same pass.
    Recorder* bad = Make("Bad");
    Make("Good");
    bad->recordFrames = false;
    bad->onUpdate = [] { throw std::runtime_error("boom"); };
    pump.Frame(0.01);
    EXPECT_TRUE(console.Contains(engine::LogType::Exception, "boom"));
    EXPECT_NE(std::find(log.begin(), log.end(), "Good.Update"), log.end());
}

}  // namespace
