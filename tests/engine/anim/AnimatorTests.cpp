// Animators on a driven clock: triggers and exit times, playing a state on the first
// layer that has it, normalized time, frame events at their frames, and keyframed
// properties of children.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenTargets.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

namespace fs = std::filesystem;
using engine::Animator;
using engine::AnimatorController;
using engine::GameObject;
using Json = nlohmann::ordered_json;

// Records the frame events it receives with the game time they came at.
class EventRecorder : public engine::Behaviour {
  public:
    std::vector<std::pair<int, double>> got;
    // Runs after the event has been recorded, so a handler that changes the animator's state still
    // leaves its own event in the list.
    std::function<void(int)> onEvent;

  protected:
    void Awake() override {
        // The name must match the "function" of the events in MergeEvents. The argument has to be
        // an int holding the event's frame, as any_cast throws on any other type.
        RegisterMessage("OnMergeAniTrigger", [this](const std::any& arg) {
            const int frame = std::any_cast<int>(arg);
            got.emplace_back(frame, engine::Time::time());
            if (onEvent) onEvent(frame);
        });
    }
};

// A bare colour target that lets curves such as "color.a" be checked without a real renderer. It
// starts white, so its alpha of 1 differs from the 0 that the clip test expects as the first pose.
class Tint : public engine::Component, public engine::IColorTarget {
  public:
    engine::Color color() const override { return color_; }
    void SetColor(engine::Color color) override { color_ = color; }

  private:
    engine::Color color_ = engine::Color::white();
};

// Builds a clip whose length is in frames at 60 per second, so 30 frames last 0.5 s. That matches
// the pump's default frame of 1/60 s: at speed 1, one pumped frame is one clip frame.
Json Clip(int frames, bool loop, Json events = Json::array(), Json curves = Json::array()) {
    return {{"frameRate", 60}, {"length", frames}, {"loop", loop}, {"curves", curves}, {"events", events}};
}

Json MergeEvents() {
    return Json::array({{{"frame", 6}, {"function", "OnMergeAniTrigger"}},
                        {{"frame", 15}, {"function", "OnMergeAniTrigger"}}});
}

class AnimatorTest : public ::testing::Test {
  protected:
    // Puts the recorder and the animator on the same object, and points recorder at the newest
    // one; a second call in a test leaves the earlier recorder unreachable through the fixture.
    // The parse is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    Animator* Make(const Json& controller) {
        GameObject* go = GameObject::Create("Tile");
        recorder = go->AddComponent<EventRecorder>();
        auto* animator = go->AddComponent<Animator>();
        auto parsed = AnimatorController::FromJson("test", controller);
        EXPECT_NE(parsed, nullptr);
        animator->SetController(parsed);
        return animator;
    }

    testing_support::FramePump pump;
    EventRecorder* recorder = nullptr;
};

// Idle loops; the trigger "Merge" plays Merge2 (20 frames), which goes back at its end.
Json TileController() {
    // The exit time is a normalized time, so 1 means the whole of Merge2, 20 frames or a third of
    // a second. The "Any" transition needs the trigger, while the way back needs only the time.
    return {{"layers",
             Json::array(
                 {{{"name", "Base"},
                   {"states", Json::array({{{"name", "Idle"}, {"clip", Clip(30, true)}},
                                           {{"name", "Merge2"}, {"clip", Clip(20, false, MergeEvents())}}})},
                   {"transitions", Json::array({{{"from", "Any"}, {"to", "Merge2"}, {"trigger", "Merge"}},
                                                {{"from", "Merge2"}, {"to", "Idle"}, {"exitTime", 1}}})}}})}};
}

TEST_F(AnimatorTest, FrameEventsFireInTheFirstFrameThatReachesThem) {
    // Frames 6 and 15 of a 60 fps clip are at 0.1 s and 0.25 s.
    for (double delta : {1.0 / 60, 0.05, 1.0 / 30, 0.3}) {
        Animator* animator = Make(TileController());
        animator->Play("Merge2");
        // Long enough to pass both events and the end of the 20 frame clip, so an event fired
        // twice would show in the count.
        pump.Seconds(0.4, delta);
        ASSERT_EQ(recorder->got.size(), 2u) << "delta " << delta;
        // Works back to the start of the play from the first event, which comes after 0.1 s
        // rounded up to whole steps. At 0.05 that is 2 steps. At 1/30 the second event needs 7.5
        // steps, so it comes at the 8th. At 0.3 both events come in the first step. Subtracting
        // 1e-6 keeps a quotient that is a hair above a whole number from being rounded up to one
        // step too many.
        const double start = recorder->got[0].second - std::ceil(0.1 / delta - 1e-6) * delta;
        EXPECT_EQ(recorder->got[0].first, 6);
        EXPECT_EQ(recorder->got[1].first, 15);
        EXPECT_NEAR(recorder->got[1].second - start, std::ceil(0.25 / delta - 1e-6) * delta, 1e-9) << delta;
        engine::Destroy(animator->gameObject());
        // Gives the destroy a frame to go through before the next step size builds a new tile.
        pump.Frame();
    }
}

TEST_F(AnimatorTest, EventsOfAOneSixtiethFrameClockComeAtTheirExactTimes) {
    Animator* animator = Make(TileController());
    pump.Frame();  // time 1/60 when the play starts
    const double start = engine::Time::time();
    animator->Play("Merge2");
    // Five frames are 0.083 s, still short of the event at 0.1 s; the sixth reaches it.
    pump.Frames(5);
    EXPECT_TRUE(recorder->got.empty());
    pump.Frame();
    ASSERT_EQ(recorder->got.size(), 1u);
    EXPECT_NEAR(recorder->got[0].second - start, 0.1, 1e-9);
    // Six frames have passed, so nine more reach frame 15, at 0.25 s.
    pump.Frames(9);
    ASSERT_EQ(recorder->got.size(), 2u);
    EXPECT_NEAR(recorder->got[1].second - start, 0.25, 1e-9);
}

TEST_F(AnimatorTest, ATriggerMovesToItsStateAndTheExitTimeBack) {
    testing_support::CapturingConsole console;
    Animator* animator = Make(TileController());
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");

    animator->SetTrigger("Merge");
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");  // transitions run in the animator's update
    pump.Frame();
    EXPECT_EQ(animator->GetCurrentStateName(), "Merge2");
    EXPECT_FALSE(animator->IsTriggerSet("Merge"));  // used up

    // The frame that took the trigger has already stepped Merge2 once, so this makes 19 of its 20
    // frames, the last at which it must still be playing.
    pump.Frames(18);
    EXPECT_EQ(animator->GetCurrentStateName(), "Merge2");
    pump.Frame();  // 20 frames in Merge2
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");

    // A trigger nothing listens for stays set; a reset one does nothing.
    animator->SetTrigger("Nobody");
    pump.Frame();
    EXPECT_TRUE(animator->IsTriggerSet("Nobody"));
    animator->SetTrigger("Merge");
    animator->ResetTrigger("Merge");
    pump.Frame();
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
    // Setting a trigger that no transition uses is allowed and must not warn.
    EXPECT_EQ(console.Count(engine::LogType::Warning), 0u);
}

// Layers without transitions are not checked: a layer after them still transitions, and a
// controller swapped in later brings its own transitions.
TEST_F(AnimatorTest, TransitionsRunOnTheLayersThatHaveThemAfterLayersWithout) {
    // A layer with one clipless state and no "transitions" key. Its state shares the name Idle
    // with the tile's layer, so the checks below have to name the layer they mean.
    Json still = {{"name", "Still"}, {"states", Json::array({{{"name", "Idle"}}})}};
    Json twoLayers = TileController();
    // Goes in front, which moves the tile's layer from index 0 to index 1.
    twoLayers["layers"].insert(twoLayers["layers"].begin(), still);
    Animator* animator = Make(twoLayers);
    animator->SetTrigger("Merge");
    pump.Frame();
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
    EXPECT_EQ(animator->GetCurrentStateName(1), "Merge2");
    // With the frame that took the trigger this makes 20 frames, the full length of Merge2.
    pump.Frames(19);
    EXPECT_EQ(animator->GetCurrentStateName(1), "Idle");

    Animator* swapped = Make({{"layers", Json::array({still})}});
    swapped->SetTrigger("Merge");
    pump.Frame();
    EXPECT_EQ(swapped->GetCurrentStateName(), "Idle");
    EXPECT_TRUE(swapped->IsTriggerSet("Merge"));
    swapped->SetController(AnimatorController::FromJson("tile", TileController()));
    // Set again after the swap, so the test does not depend on whether a trigger outlives a change
    // of controller.
    swapped->SetTrigger("Merge");
    pump.Frame();
    EXPECT_EQ(swapped->GetCurrentStateName(), "Merge2");
    EXPECT_FALSE(swapped->IsTriggerSet("Merge"));
    swapped->SetController(AnimatorController::FromJson("still", {{"layers", Json::array({still})}}));
    swapped->SetTrigger("Merge");
    // Nothing on this controller can use the trigger up, so it must still be set after several
    // updates. Transitions left over from the previous controller would clear it and move to
    // Merge2.
    pump.Frames(3);
    EXPECT_EQ(swapped->GetCurrentStateName(), "Idle");
    EXPECT_TRUE(swapped->IsTriggerSet("Merge"));
}

// A state's own speed times the animator's, for the state entered by Play or by a
// transition, and a clipless state in between that does not carry its speed over.
TEST_F(AnimatorTest, StateSpeedsScaleTheirClipsWhicheverWayTheStateIsEntered) {
    Json controller = {
        {"layers",
         Json::array(
             {{{"name", "Base"},
               {"states", Json::array({{{"name", "Rest"}, {"speed", 4}},
                                       {{"name", "Fast"}, {"speed", 2}, {"clip", Clip(60, false)}},
                                       {{"name", "Slow"}, {"speed", 0.5}, {"clip", Clip(60, false)}}})},
               {"transitions", Json::array({{{"from", "Rest"}, {"to", "Slow"}, {"trigger", "Go"}}})}}})}};
    Animator* animator = Make(controller);
    pump.Frames(6);
    EXPECT_DOUBLE_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0);  // clipless
    ASSERT_TRUE(animator->Play("Fast"));
    // At the state's speed of 2, 15 frames advance the clip by 30 of its 60 frames.
    pump.Frames(15);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5, 1e-9);
    // The animator's 0.5 times the state's 2 gives 1, so the next 15 frames add 15/60 to the 0.5
    // already played.
    animator->SetSpeed(0.5f);
    pump.Frames(15);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75, 1e-9);
    ASSERT_TRUE(animator->Play("Rest"));
    animator->SetTrigger("Go");
    // Slow's own 0.5 times the animator's 0.5 advances a quarter of a frame each time, so 24
    // frames make 6 of 60, or 0.1. If Rest's speed of 4 were carried over in place of Slow's, the
    // result would be 0.8.
    pump.Frames(24);  // the transition's frame steps Slow too
    EXPECT_EQ(animator->GetCurrentStateName(), "Slow");
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1, 1e-9);
}

TEST_F(AnimatorTest, NormalizedTimeGrowsPastOneWhileTheClipEndsOrLoops) {
    // Keys are pairs of frame and value. The value rises by one per frame, so x reads directly as
    // the frame being shown.
    const Json curve =
        Json::array({{{"property", "localPosition.x"}, {"keys", Json::array({{0, 0}, {30, 30}})}}});
    struct Case {
        bool loop;
        float xAfter45;
    };
    // After 45 frames the clip that ends holds its last key, 30, while the looping one is 15
    // frames into its second round.
    for (const Case c : {Case{false, 30}, Case{true, 15}}) {
        Json controller = {
            {"layers",
             Json::array({{{"states", Json::array({{{"name", "Move"},
                                                    {"clip", Clip(30, c.loop, Json::array(), curve)}}})}}})}};
        Animator* animator = Make(controller);
        pump.Frames(15);
        auto info = animator->GetCurrentAnimatorStateInfo(0);
        EXPECT_TRUE(info.IsName("Move"));
        EXPECT_NEAR(info.normalizedTime, 0.5, 1e-6);
        // The length is in seconds: 30 frames at 60 per second.
        EXPECT_NEAR(info.length, 0.5, 1e-9);
        EXPECT_EQ(info.loop, c.loop);
        // Makes 45 frames in all, and 45/30 is 1.5. Normalized time is neither clamped at the end
        // of a clip nor wrapped by a loop, so its whole part tells how many rounds have passed.
        pump.Frames(30);
        EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5, 1e-6);
        EXPECT_NEAR(animator->transform()->localPosition().x, c.xAfter45, 1e-3) << "loop " << c.loop;
        engine::Destroy(animator->gameObject());
        pump.Frame();
    }
}

TEST_F(AnimatorTest, PlayStartsTheStateOnTheFirstLayerThatHasIt) {
    // Hammer is on layers 1 and 2, so a search that did not stop at the first match would show. On
    // layer 2 it is the only state and therefore already running.
    Json controller = {
        {"layers",
         Json::array(
             {{{"name", "Base"}, {"states", Json::array({{{"name", "Idle"}, {"clip", Clip(30, true)}}})}},
              {{"name", "Smash"},
               {"states",
                Json::array({{{"name", "Rest"}}, {{"name", "Hammer"}, {"clip", Clip(40, false)}}})}},
              {{"name", "Other"},
               {"states", Json::array({{{"name", "Hammer"}, {"clip", Clip(10, false)}}})}}})}};
    Animator* animator = Make(controller);
    EXPECT_EQ(animator->GetLayerIndex("Smash"), 1);
    pump.Frames(10);

    EXPECT_TRUE(animator->Play("Hammer"));
    // Read without a frame in between: Play changes the state at once, unlike a trigger, which
    // waits for the next update.
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
    EXPECT_EQ(animator->GetCurrentStateName(1), "Hammer");
    EXPECT_EQ(animator->GetCurrentStateName(2), "Hammer");  // untouched: its default
    EXPECT_DOUBLE_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0);

    // The last argument is a normalized start time, here frame 20 of 40. Playing the state that is
    // already current moves it to that point.
    EXPECT_TRUE(animator->Play("Hammer", 1, 0.5f));
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5, 1e-9);

    // Created only now, so the count covers just the three calls below.
    testing_support::CapturingConsole console;
    // Three ways to fail: a name on no layer, a name that is on another layer than the one asked
    // for, and a layer index past the last. Each returns false with one warning and leaves the
    // current states alone.
    EXPECT_FALSE(animator->Play("Missing"));
    EXPECT_FALSE(animator->Play("Idle", 1));
    EXPECT_FALSE(animator->Play("Idle", 7));
    EXPECT_EQ(console.Count(engine::LogType::Warning), 3u);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
}

TEST_F(AnimatorTest, ClipsDriveTheirChildrensProperties) {
    // Paths lead from the animator's own object down through its children. "Gone" matches no
    // child, and a curve without a target must not keep the others from working.
    const Json curves = Json::array({
        {{"path", "Body/Image"}, {"property", "localScale.y"}, {"keys", Json::array({{0, 1}, {30, 2}})}},
        {{"path", "Body/Image"}, {"property", "color.a"}, {"keys", Json::array({{0, 0}, {10, 1}})}},
        {{"path", "Body"}, {"property", "active"}, {"keys", Json::array({{0, 1}, {20, 0}})}},
        {{"path", "Gone"}, {"property", "localPosition.x"}, {"keys", Json::array({{0, 5}})}},
    });
    Json controller = {
        {"layers",
         Json::array({{{"states", Json::array({{{"name", "Pop"},
                                                {"clip", Clip(30, false, Json::array(), curves)}}})}}})}};
    GameObject* root = GameObject::Create("Tile");
    GameObject* body = GameObject::Create("Body", root->transform());
    GameObject* image = GameObject::Create("Image", body->transform());
    auto* tint = image->AddComponent<Tint>();
    auto* animator = root->AddComponent<Animator>();
    // The children and the Tint have to exist before this call, because the next check reads the
    // first pose without a frame in between.
    animator->SetController(AnimatorController::FromJson("pop", controller));

    EXPECT_FLOAT_EQ(tint->color().a, 0);  // the first pose is set at once
    // Halfway to the alpha key at frame 10, and a sixth of the way through the scale curve. A
    // blended "active" would be 0.75 here; it has to hold its first key until frame 20.
    pump.Frames(5);
    EXPECT_NEAR(tint->color().a, 0.5f, 1e-4);
    EXPECT_NEAR(image->transform()->localScale().y, 1 + 5.0f / 30, 1e-4);
    EXPECT_FLOAT_EQ(image->transform()->localScale().x, 1);  // other axes kept
    EXPECT_TRUE(body->activeSelf());
    // Reaches frame 20, where "active" steps to 0. The alpha curve ended at frame 10 and holds its
    // last value.
    pump.Frames(15);
    EXPECT_FALSE(body->activeSelf());  // constant steps, no blending
    EXPECT_FLOAT_EQ(tint->color().a, 1);
}

TEST_F(AnimatorTest, AnEventHandlerThatChangesTheStateStopsTheOldStatesEvents) {
    Animator* animator = Make(TileController());
    // Changes the state from inside the event call, while the animator is still working through
    // the events of the same step.
    recorder->onEvent = [animator](int frame) {
        if (frame == 6) animator->Play("Idle");
    };
    animator->Play("Merge2");
    // Half a second passes both 0.1 s and 0.25 s, so the event at frame 15 is already due when the
    // handler leaves Merge2, and it must be dropped.
    pump.Frame(0.5);  // one step over both events
    ASSERT_EQ(recorder->got.size(), 1u);
    EXPECT_EQ(recorder->got[0].first, 6);
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
    // The rest of the long step is not spent on the new state, which starts at its beginning.
    EXPECT_DOUBLE_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
}

TEST_F(AnimatorTest, ALoopingClipFiresItsEventsOnEveryLoop) {
    Json controller = {
        {"layers",
         Json::array(
             {{{"states", Json::array({{{"name", "Spin"}, {"clip", Clip(20, true, MergeEvents())}}})}}})}};
    // The returned animator is not needed, since Make also sets the recorder that is read below.
    Make(controller);
    pump.Frames(60);  // three loops
    std::vector<int> frames;
    for (auto& [frame, at] : recorder->got) frames.push_back(frame);
    // Besides the count, the order matters: the event at 15 must come before the next round's
    // event at 6, and none may be lost or doubled where the clip wraps.
    EXPECT_EQ(frames, (std::vector<int>{6, 15, 6, 15, 6, 15}));
}

TEST_F(AnimatorTest, ControllersAndClipsLoadByNameAndBadOnesAreReported) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tivra_anim_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Anim");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(dir / "Anim" / "Merge2.json") << Clip(20, false, MergeEvents()).dump();
    // Here the clip is a string, a resource name loaded from its own file, where the other tests
    // put the clip object inline.
    std::ofstream(dir / "Anim" / "Tile.json")
        << R"({"layers": [{"states": [{"name": "Merge2", "clip": "Anim/Merge2"}]}]})";
    std::ofstream(dir / "Anim" / "Broken.json") << R"({"layers": [{"states": [{"name": "A"}],
        "transitions": [{"from": "A", "to": "Nowhere", "trigger": "t"}]}]})";
    engine::Resources::SetRoot(dir);

    auto controller = AnimatorController::Load("Anim/Tile");
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->layers()[0].states[0].clip, nullptr);
    // The clip is named after the last part of its path, without the folder.
    EXPECT_EQ(controller->layers()[0].states[0].clip->GetName(), "Merge2");
    EXPECT_EQ(controller->layers()[0].states[0].clip->events().size(), 2u);

    testing_support::CapturingConsole console;
    // One transition to an unknown state rejects the whole controller, and the error names that
    // state.
    EXPECT_EQ(AnimatorController::Load("Anim/Broken"), nullptr);
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "Nowhere"));
    struct Bad {
        const char* json;
        const char* says;
    };
    // Each text breaks one rule, and the error must contain the word beside it, so a rejection for
    // some other reason does not pass. The last one lacks its closing brace.
    for (const Bad& bad : {Bad{R"({"frameRate": 0})", "frameRate"},
                           Bad{R"({"curves": [{"property": "wobble", "keys": [[0, 1]]}]})", "wobble"},
                           Bad{R"({"curves": [{"property": "alpha", "keys": []}]})", "no keys"},
                           Bad{R"({"events": [{"frame": 2.5, "function": "f"}]})", "whole frame"},
                           Bad{R"({"frameRate": 60,)", "not valid JSON"}}) {
        EXPECT_EQ(engine::AnimationClip::Parse("bad", bad.json), nullptr) << bad.json;
        EXPECT_TRUE(console.Contains(engine::LogType::Error, bad.says)) << bad.says;
    }
    // The root is shared by the whole process, so it is cleared before the folder it points to
    // goes away.
    engine::Resources::SetRoot({});
    fs::remove_all(dir);
}

TEST_F(AnimatorTest, ATemplateCarriesItsAnimatorWithAnInlineController) {
    // Comes before the template is registered, so that the component type "Animator" is known when
    // it is needed.
    Animator::Install();
    auto tile = engine::TemplateRegistry::RegisterTemplate("HammerTile", R"({
        "name": "HammerTile",
        "components": [{"type": "Animator", "properties": {"controller": {"layers": [{"states": [
            {"name": "Rest"},
            {"name": "Hammer", "clip": {"length": 12, "curves": [
                {"path": "Image", "property": "localScale.x", "keys": [[0, 1], [12, 3]]}]}}]}]}}}],
        "children": [{"name": "Image"}]
    })");
    ASSERT_NE(tile, nullptr);
    GameObject* copy = engine::Instantiate(*tile);
    ASSERT_NE(copy, nullptr);
    auto* animator = copy->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetCurrentStateName(), "Rest");
    ASSERT_TRUE(animator->Play("Hammer"));
    // The clip gives no frame rate, so this also pins the default of 60: 6 of 12 frames take the
    // scale halfway from 1 to 3.
    pump.Frames(6);
    EXPECT_NEAR(copy->transform()->Find("Image")->localScale().x, 2, 1e-4);
}

}  // namespace
