// InputManager's per-frame callbacks of the first touch and the back key (none while time
// stands still, back keys too close together counted once), and InputPatternManager's
// keypad strokes, registrations and zone rule.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"
#include "engine/render/Camera.h"
#include "foundation/diagnostics/Debugger.h"
#include "presentation/legacy/InputManager.h"
#include "presentation/legacy/InputPatternManager.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/InputDriver.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using TivraModule::InputManager;
using TivraModule::InputPatternManager;

// Drops z and relies on fmt printing a whole float without decimals, so expected events can be
// written as "down 100,200".
std::string Text(const char* kind, Vector3 p) {
    return fmt::format("{} {},{}", kind, p.x, p.y);
}

// Callbacks append to one list in the order they fire, so a test checks order and position
// together. The driver turns touches into frames of the pump, and InputManager raises its
// callbacks during those frames.
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        engine::InputModule::Install();
        engine::Screen::SetSize(600, 600);
        engine::GameObject::Create("Input")->AddComponent<InputManager>();
        InputManager::onMouseDown.Add([this](Vector3 p) { events_.push_back(Text("down", p)); });
        InputManager::onMouseUp.Add([this](Vector3 p) { events_.push_back(Text("up", p)); });
        InputManager::onMousePress.Add([this](Vector3 p) { events_.push_back(Text("press", p)); });
        InputManager::onMouseDrag.Add([this](Vector3 p) { events_.push_back(Text("drag", p)); });
        InputManager::onEscape.Add([this] { ++escapes_; });
    }
    void TearDown() override {
        // Managers are looked up by type because the fixture keeps no pointer to the input
        // manager. PatternTest has no TearDown of its own and relies on the second loop to remove
        // its pattern manager.
        for (auto* m : engine::FindObjectsOfType<InputManager>(true))
            engine::DestroyImmediate(m->gameObject());
        for (auto* m : engine::FindObjectsOfType<InputPatternManager>(true))
            engine::DestroyImmediate(m->gameObject());
        // The time scale is global, and a test that stops time would otherwise freeze the ones
        // after it.
        engine::Time::SetTimeScale(1.0);
    }
    // The back key goes down and is released `seconds` after the last frame.
    void BackReleasedAfter(double seconds) {
        // The press goes in before the first frame and the release before the tenth, so they never
        // share a frame. As the ten frames add up to `seconds`, calling this twice in a row puts
        // exactly that time between the two releases.
        constexpr int steps = 10;
        for (int i = 0; i < steps; ++i) {
            if (i == 0) engine::Input::QueueKey(engine::KeyCode::Escape, true);
            if (i == steps - 1) engine::Input::QueueKey(engine::KeyCode::Escape, false);
            pump_.Frame(seconds / steps);
        }
    }

    // Must stay declared before input_, which is constructed from it; members are initialised in
    // declaration order.
    testing_support::FramePump pump_;
    testing_support::InputDriver input_{pump_};
    testing_support::CapturingConsole console_;
    std::vector<std::string> events_;
    int escapes_ = 0;
};

// The first frame already has a drag, since the touch is not where the last known position was.
// When the finger moves, the press callback comes first and still carries 100,200, and the drag
// then carries 150,220. The frame of the release reports only the up.
TEST_F(InputTest, TheFirstTouchIsReportedEachFrame) {
    input_.Down({100, 200});
    input_.Move({150, 220});
    input_.Up({150, 220});
    EXPECT_EQ(events_, (std::vector<std::string>{"down 100,200", "press 100,200", "drag 100,200",
                                                 "press 100,200", "drag 150,220", "up 150,220"}));
    events_.clear();
    input_.Down({150, 220});  // where the last touch ended: no drag
    input_.Up({150, 220});
    input_.Down({300, 400});  // elsewhere: a drag in the frame of the press
    EXPECT_EQ(events_, (std::vector<std::string>{"down 150,220", "press 150,220", "up 150,220",
                                                 "down 300,400", "press 300,400", "drag 300,400"}));
}

// Touches and the back key are both driven here, so a stopped clock has to silence all five
// callbacks.
TEST_F(InputTest, NothingIsReportedWhileTimeStandsStill) {
    engine::Time::SetTimeScale(0.0);
    pump_.Seconds(1.0);
    input_.Down({100, 200});
    input_.Move({150, 220});
    input_.Up({150, 220});
    input_.PressBack();
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(escapes_, 0);
}

TEST_F(InputTest, BackKeysCloserThanTheIntervalCountOnce) {
    struct Case {
        double gap;
        int escapes;
    };
    // The two gaps bracket the interval: a second release after 0.5 seconds is swallowed, one
    // after 0.7 seconds counts.
    for (const Case& c : {Case{0.5, 1}, Case{0.7, 2}}) {
        escapes_ = 0;
        // The manager's timing carries over from the previous case even though the counter is
        // reset. A full second since the last release makes this one count, so each case starts
        // from a known 1.
        BackReleasedAfter(1.0);
        EXPECT_EQ(escapes_, 1);
        BackReleasedAfter(c.gap);
        EXPECT_EQ(escapes_, c.escapes) << c.gap;
    }
    escapes_ = 0;
    engine::Input::QueueKey(engine::KeyCode::Escape, true);
    pump_.Seconds(2.0);
    EXPECT_EQ(escapes_, 0) << "a key held down is not a release";
}

// A 600 x 600 screen over a 10 x 10 world view: the zone centres are 200 pixels apart
// and a zone reaches 1 world unit (60 pixels) around its centre.
class PatternTest : public InputTest {
  protected:
    void SetUp() override {
        // The base must run first: it sets the square 600 pixel screen that the zones are measured
        // on and creates the input manager that the pattern manager subscribes to in the frame
        // below.
        InputTest::SetUp();
        engine::GameObject* go = engine::GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 0, -10});
        go->AddComponent<engine::Camera>()->SetOrthographicSize(5);
        patterns_ = engine::GameObject::Create("Patterns")->AddComponent<InputPatternManager>();
        pump_.Frame();  // started: subscribed to the input manager
    }
    // Takes digits 1 to 9, three to a row, with 1 at the smallest x and y. Digit 6 is column 2,
    // row 1, so (500, 300); digit 7 is column 0, row 2, so (100, 500).
    static Vector2 Zone(int digit) {
        int column = (digit - 1) % 3, row = (digit - 1) / 3;
        return {100.0f + 200.0f * column, 100.0f + 200.0f * row};
    }
    // Needs at least one point, because the first is the touch down. The release is given
    // separately so that a stroke can end somewhere other than its last point.
    void Stroke(const std::vector<Vector2>& points, Vector2 release) {
        input_.Down(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) input_.Move(points[i]);
        input_.Up(release);
    }
    std::size_t Assertions() const {
        std::size_t count = 0;
        // rfind limited to position 0 is a prefix test. Only errors that begin with this mark
        // count as assertions; other errors are passed over.
        for (const auto& line : console_.Messages(engine::LogType::Error))
            count += line.rfind("[WARNING]_", 0) == 0 ? 1 : 0;
        return count;
    }

    InputPatternManager* patterns_ = nullptr;
};

TEST_F(PatternTest, AStrokeThroughZonesRunsItsPattern) {
    std::vector<std::string> ran;
    auto first = InputPatternManager::MakeAction([&] { ran.push_back("753"); });
    auto second = InputPatternManager::MakeAction([&] { ran.push_back("753 again"); });
    InputPatternManager::RegisterPattern("753", first);
    InputPatternManager::RegisterPattern("753", second);
    InputPatternManager::RegisterPattern("121",
                                         InputPatternManager::MakeAction([&] { ran.push_back("121"); }));

    // The points between the zones are about 141 pixels from the nearest centre, well past the 60
    // pixel reach, so they add no digit and do not break the stroke.
    Stroke({Zone(7), {200, 400}, Zone(5), {400, 200}, Zone(3)}, Zone(3));
    EXPECT_EQ(patterns_->pattern, "753");
    EXPECT_EQ(ran, (std::vector<std::string>{"753"})) << "the first registration stays";

    Stroke({Zone(7), Zone(5), Zone(3)}, {400, 200});
    EXPECT_EQ(ran.size(), 1u) << "released outside every zone";

    // The release lands in the zone of the last move and the pattern is still "121", so a digit is
    // added on entering a zone and not again while staying in it.
    Stroke({Zone(1), Zone(2), Zone(1)}, Zone(1));
    EXPECT_EQ(ran.back(), "121") << "zones may repeat";

    Stroke({{400, 200}, Zone(7), Zone(5), Zone(3)}, Zone(3));
    EXPECT_EQ(ran.size(), 2u) << "a stroke begun outside the zones is not read";

    // Removal needs the same action that was registered. The previous entry in the list is "121",
    // so a "753" at the back shows that the stroke ran its action once more.
    InputPatternManager::UnRegisterPattern("753", second);
    Stroke({Zone(7), Zone(5), Zone(3)}, Zone(3));
    EXPECT_EQ(ran.back(), "753") << "another action does not unregister it";
    InputPatternManager::UnRegisterPattern("753", first);
    Stroke({Zone(7), Zone(5), Zone(3)}, Zone(3));
    EXPECT_EQ(ran.size(), 3u);
    // Neither the duplicate registration nor the removal with another action counts as an error.
    EXPECT_EQ(Assertions(), 0u);
}

TEST_F(PatternTest, EmptyArgumentsAreAssertedAndIgnored) {
    auto action = InputPatternManager::MakeAction([] {});
    struct Case {
        std::string pattern;
        InputPatternManager::Action action;
        std::size_t assertions;
    };
    // Each argument is checked on its own, which is why two empty ones give 2. An action wrapped
    // around an empty function is refused like a null one. The call returns Success in every case,
    // so callers cannot learn of the refusal from the result.
    for (const Case& c : {Case{"", action, 1}, Case{"12", nullptr, 1}, Case{"", nullptr, 2},
                          Case{"12", InputPatternManager::MakeAction(nullptr), 1}}) {
        console_.Clear();
        EXPECT_EQ(InputPatternManager::RegisterPattern(c.pattern, c.action),
                  TivraModule::TivraConstants::Success);
        EXPECT_EQ(Assertions(), c.assertions);
        EXPECT_TRUE(patterns_->map.empty());
    }
    // A valid entry has to exist first, or the removal with a null action would have nothing to
    // leave in place.
    InputPatternManager::RegisterPattern("12", action);
    console_.Clear();
    InputPatternManager::UnRegisterPattern("12", nullptr);
    EXPECT_EQ(Assertions(), 1u);
    EXPECT_EQ(patterns_->map.count("12"), 1u);
}

// Positions go in as screen pixels and the distance is taken in world units of 60 pixels. The
// offset of 45 on both axes would fit a square of that reach but is 63.6 pixels away, so it pins
// the round shape. Centres are 200 pixels apart, so zones cannot overlap, and a point that misses
// one is not picked up by its neighbour.
TEST_F(PatternTest, ZonesAreDiscsAroundTheKeypadCentres) {
    for (int digit = 1; digit <= 9; ++digit) {
        Vector2 c = Zone(digit);
        EXPECT_EQ(patterns_->PatternIndex({c.x, c.y, 0}), digit);
        EXPECT_EQ(patterns_->PatternIndex({c.x + 54, c.y, 0}), digit) << "0.9 units off";
        EXPECT_EQ(patterns_->PatternIndex({c.x + 38, c.y - 38, 0}), digit) << "0.9 units off diagonally";
        EXPECT_EQ(patterns_->PatternIndex({c.x - 66, c.y, 0}), -1) << "1.1 units off";
        EXPECT_EQ(patterns_->PatternIndex({c.x + 45, c.y + 45, 0}), -1) << "1.06 units off diagonally";
    }
    EXPECT_EQ(patterns_->PatternIndex({200, 200, 0}), -1) << "between zones";
}

}  // namespace
