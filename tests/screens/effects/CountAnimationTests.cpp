// The counting label under the driven clock: it rises through whole numbers to its target
// in the culture's digits, a second count finishes the first and counts on, a reset starts
// over, and each label's count is found by its own id.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Culture.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "presentation/effects/CountAnimation.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using Screens::CountAnimation;

// Checks what a counting label shows, holds and reports while a frame pump moves its clock.
// Label() builds an object with a text and a CountAnimation; Do starts a count, and pump_ carries
// it forward before the text, num and the returned sequence are read. The decimal separator is
// pinned before a test and released after it, because the expected strings depend on it. Teardown
// kills the tweens first and then destroys the objects collected in objects_, so no count is still
// running on a label that is gone.
class CountAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Culture::SetDecimalSeparatorForTests('.'); }
    void TearDown() override {
        engine::Tweens::KillAll();
        for (auto* go : objects_) engine::DestroyImmediate(go);
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
    }

    // The text is added before the animation, so it is already on the object when CountAnimation
    // arrives. The object goes into objects_, which TearDown destroys, so a test must not destroy
    // it as well.
    CountAnimation* Label(const char* name = "Score") {
        auto* go = engine::GameObject::Create(name);
        objects_.push_back(go);
        go->AddComponent<engine::Text>();
        return go->AddComponent<CountAnimation>();
    }
    static std::string Text(CountAnimation* label) { return label->GetComponent<engine::Text>()->text(); }
    // The digits of a shown number, separators dropped; -1 for anything else.
    static std::int64_t Digits(const std::string& text) {
        std::string digits;
        for (char c : text) {
            if (c >= '0' && c <= '9')
                digits += c;
            else if (c != ',')
                return -1;
        }
        // "1,234" gives 1234. An empty string, or one of commas alone, gives -1 and never reaches
        // stoll, which would throw on it.
        return digits.empty() ? -1 : std::stoll(digits);
    }

    testing_support::FramePump pump_;
    std::vector<engine::GameObject*> objects_;
};

TEST_F(CountAnimationTest, CountsThroughWholeNumbersToTheTargetInTheNumberOption) {
    struct Case {
        const char* numOption;
        const char* end;
        const char* unit;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"F0", "1234", "", "1234"},
        {"N0", "1,234", "", "1,234"},
        {"N0", "1,234", " pts", "1,234 pts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.numOption) + " unit '" + c.unit + "'");
        CountAnimation* label = Label();
        // At 1/60 s a frame, 1.3 s is 78 frames. The loop below runs 60 * 13 / 10 - 2 = 76 of
        // them, and the four frames after it carry the count past its end.
        engine::Sequence seq = label->Do(1234, 1.3f, false, c.unit, c.numOption);
        EXPECT_TRUE(seq.IsActive());
        std::vector<std::int64_t> seen;
        for (int frame = 0; frame < 60 * 13 / 10 - 2; ++frame) {
            pump_.Frame();
            std::string text = Text(label);
            const std::string unit = c.unit;
            // An assert, since the resize below would wrap round to a huge size if the text were
            // shorter than its unit.
            ASSERT_TRUE(text.size() >= unit.size() && text.substr(text.size() - unit.size()) == unit) << text;
            text.resize(text.size() - unit.size());
            std::int64_t value = Digits(text);
            ASSERT_GE(value, 0) << text;
            if (!seen.empty()) {
                // Equal neighbours are allowed: two frames may round to the same whole number, but
                // the value must not fall.
                EXPECT_GE(value, seen.back());
            }
            seen.push_back(value);
        }
        // Still counting just before the end, and it did not jump there.
        EXPECT_LT(seen.back(), 1234);
        EXPECT_GT(seen.size(), 50u);
        // With 76 values this compares entry 19 with entry 38, so a label that stood still and
        // then leapt would fail.
        EXPECT_LT(seen[seen.size() / 4], seen[seen.size() / 2]);
        pump_.Frames(4);
        EXPECT_EQ(Text(label), c.shown);
        EXPECT_EQ(label->num, 1234);
        EXPECT_FALSE(seq.IsActive());
        // The length covers separators and unit: "1,234 pts" counts 9.
        EXPECT_EQ(label->GetTextLength(), static_cast<std::int32_t>(std::string(c.shown).size()));
    }
}

TEST_F(CountAnimationTest, ASecondCountFinishesTheFirstAndCountsOnFromItsTarget) {
    CountAnimation* label = Label();
    int firstEnds = 0;
    label->Do(500, 1.0f).OnComplete([&firstEnds] { ++firstEnds; });
    pump_.Seconds(0.1);
    // Both asserts make sure the first count is caught part way; otherwise the checks on finishing
    // it early would prove nothing.
    ASSERT_LT(label->num, 500);
    ASSERT_GT(label->num, 0);
    // No frame runs between this call and the checks below, so the first count has to be completed
    // inside Do itself.
    label->Do(800, 1.0f, false, "", "F0");
    // The first ended at its target at once; a caller waiting on it is told, once.
    EXPECT_EQ(label->num, 500);
    EXPECT_EQ(Text(label), "500");
    EXPECT_EQ(firstEnds, 1);
    std::int64_t previous = 500;
    // Thirty frames are half of the second count's 1.0 s. As previous starts at 500, a count that
    // began again from zero would fail on the first frame.
    for (int frame = 0; frame < 30; ++frame) {
        pump_.Frame();
        std::int64_t value = Digits(Text(label));
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 800);
        previous = value;
    }
    EXPECT_GT(previous, 500);
    // 0.5 s has passed in the loop, so this reaches 1.1 s, just past the end.
    pump_.Seconds(0.6);
    EXPECT_EQ(Text(label), "800");
    EXPECT_EQ(firstEnds, 1);
}

TEST_F(CountAnimationTest, ResetWritesZeroAndTheNextCountStartsFromZero) {
    CountAnimation* label = Label();
    label->Do(900, 0.5f);
    pump_.Seconds(0.6);
    ASSERT_EQ(Text(label), "900");
    label->Reset();
    EXPECT_EQ(Text(label), "0");
    // num has to be cleared along with the text, because the next count sets out from it.
    EXPECT_EQ(label->num, 0);
    EXPECT_EQ(label->GetTextLength(), 1);
    label->Do(100, 1.0f);
    pump_.Frame();
    // One frame of a 1.0 s count to 100 is worth about 2 at an even pace. Ten leaves room for
    // easing, yet a count still starting from 900 would be far above it.
    EXPECT_LE(Digits(Text(label)), 10);
    pump_.Seconds(1.1);
    EXPECT_EQ(Text(label), "100");
}

TEST_F(CountAnimationTest, EachLabelFindsOnlyItsOwnCountByItsId) {
    CountAnimation* score = Label("Score");
    CountAnimation* coins = Label("Coins");
    const std::string suffix = "_COUNT_ANIMATION";
    for (CountAnimation* label : {score, coins}) {
        const std::string& id = label->SequenceId();
        // The id must be longer than the suffix, so something stands before it; this also keeps
        // the subtraction in substr from wrapping.
        ASSERT_GT(id.size(), suffix.size());
        EXPECT_EQ(id.substr(id.size() - suffix.size()), suffix);
    }
    EXPECT_NE(score->SequenceId(), coins->SequenceId());
    score->Do(300, 1.0f);
    coins->Do(700, 1.0f);
    EXPECT_TRUE(engine::Tweens::IsTweening(score->SequenceId()));
    pump_.Seconds(0.2);
    // A new count on one label leaves the other one counting.
    score->Do(400, 1.0f);
    EXPECT_EQ(score->num, 300);
    EXPECT_LT(coins->num, 700);
    EXPECT_TRUE(engine::Tweens::IsTweening(coins->SequenceId()));
    // By now the second score count has run 1.2 s and the coins count 1.4 s, both past their 1.0
    // s.
    pump_.Seconds(1.2);
    EXPECT_EQ(Text(score), "400");
    EXPECT_EQ(Text(coins), "700");
    EXPECT_FALSE(engine::Tweens::IsTweening(score->SequenceId()));
}

TEST_F(CountAnimationTest, ALabelWithoutATextLogsTheFailureAndCountsNothing) {
    testing_support::CapturingConsole console;
    // Built by hand because Label() would add the text whose absence is tested here.
    auto* go = engine::GameObject::Create("Bare");
    objects_.push_back(go);
    auto* label = go->AddComponent<CountAnimation>();
    engine::Sequence seq = label->Do(50, 0.2f);
    // Do still returns a sequence the caller may query, but an inactive one, and the calls after
    // it must cope with the missing text too.
    EXPECT_FALSE(seq.IsActive());
    label->Reset();
    pump_.Seconds(0.3);
    EXPECT_EQ(label->num, 0);
    EXPECT_EQ(label->GetTextLength(), 0);
    EXPECT_TRUE(console.Contains("CountAnimation.tmp"));
}

}  // namespace
