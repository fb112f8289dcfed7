// The two screen locks and their indicators: what each Lock form shows, flag against
// count, their independence, scopes, a missing template and a scene change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/IndicatorWithMessage.h"
#include "navigation/core/ScreenLock.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::IndicatorWithMessage;
using Navlor::ScreenLock;
using Navlor::ScreenMultiLock;
using TivraModule::TivraConstants;

namespace {

// Compares the two screen locks: ScreenLock, a flag that one Unlock clears, and ScreenMultiLock, a
// count that needs an Unlock for each Lock. Each shows its own indicator object, and the tests
// read that object's curtain, message and spinner as well as the lock state, since the two can
// differ when nothing can be shown. They call the static Lock and Unlock or use a scope object
// that unlocks when it goes. The lock state is static, so it carries over from one call to the
// next within a test. The fixture adds nothing to the shared one.
class ScreenLockTest : public nav_test::NavigationTest {};

// What a user would see of an indicator, gathered so that one table row can state it.
struct Shown {
    float curtainAlpha;
    std::string text;
    bool spinner;
};

// Reads the live components, not the arguments that were passed to Lock. The values follow the
// field order of the struct.
Shown Read(const IndicatorWithMessage* indicator) {
    return {indicator->curtain()->color().a, indicator->message()->text(),
            indicator->indicator()->activeSelf()};
}

TEST_F(ScreenLockTest, EachLockFormShowsItsCurtainMessageAndSpinner) {
    // The form is a label for failure messages, which would otherwise not say which row failed.
    struct Row {
        const char* form;
        std::function<void()> lock;
        Shown expected;
    };
    // The first flag controls curtain and text together: without it the message "Saving" is not
    // shown. The spinner appears when either flag is true, so the last row still has it in spite
    // of its false. A string literal converts to bool more readily than to std::string; expecting
    // "Saving" and not the default "Loading..." proves that the message form was reached.
    const Row rows[] = {
        {"Lock()", [] { ScreenLock::Lock(); }, {0.0f, "", false}},
        {"Lock(true)", [] { ScreenLock::Lock(true); }, {0.8f, "Loading...", true}},
        {"Lock(false)", [] { ScreenLock::Lock(false); }, {0.0f, "", false}},
        {"Lock(message)", [] { ScreenLock::Lock("Saving"); }, {0.8f, "Saving", true}},
        {"Lock(true, message)", [] { ScreenLock::Lock(true, "Saving"); }, {0.8f, "Saving", true}},
        {"Lock(false, message)", [] { ScreenLock::Lock(false, "Saving"); }, {0.0f, "", false}},
        {"Lock(false, message, true)", [] { ScreenLock::Lock(false, "Saving", true); }, {0.0f, "", true}},
        {"Lock(true, message, false)",
         [] { ScreenLock::Lock(true, "Saving", false); },
         {0.8f, "Saving", true}},
    };
    // There is no Unlock between rows, so each Lock must fully replace what the one before it
    // showed. Rows with and without a curtain take turns, which would expose leftovers.
    for (const Row& row : rows) {
        row.lock();
        IndicatorWithMessage* indicator = IndicatorWithMessage::instance();
        ASSERT_NE(indicator, nullptr) << row.form;
        Shown shown = Read(indicator);
        EXPECT_FLOAT_EQ(shown.curtainAlpha, row.expected.curtainAlpha) << row.form;
        // The red part is checked beside the alpha because only the alpha may change between
        // forms.
        EXPECT_EQ(indicator->curtain()->color().r, 0.0f) << row.form;
        EXPECT_EQ(shown.text, row.expected.text) << row.form;
        EXPECT_EQ(shown.spinner, row.expected.spinner) << row.form;
        EXPECT_TRUE(indicator->gameObject()->activeSelf()) << row.form;
        EXPECT_TRUE(ScreenLock::IsLock()) << row.form;
    }
    // One Unlock is enough after all the rows, since this lock is a flag.
    EXPECT_EQ(ScreenLock::Unlock(), TivraConstants::Success);
    EXPECT_FALSE(IndicatorWithMessage::instance()->gameObject()->activeSelf());
}

TEST_F(ScreenLockTest, OneUnlockReleasesTheFlagWhileTheCountNeedsEveryUnlock) {
    ScreenLock::Lock();
    ScreenLock::Lock(true);
    // Two Locks came before, yet this single Unlock frees the screen and hides the indicator.
    ScreenLock::Unlock();
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_FALSE(IndicatorWithMessage::instance()->gameObject()->activeSelf());

    ScreenMultiLock::Lock();
    ScreenMultiLock::Lock("Busy");
    // The count goes from 2 to 1, so the screen stays locked and the indicator stays visible.
    ScreenMultiLock::Unlock();
    EXPECT_TRUE(ScreenMultiLock::IsLock());
    ASSERT_NE(ScreenMultiLock::Indicator(), nullptr);
    EXPECT_TRUE(ScreenMultiLock::Indicator()->gameObject()->activeSelf());
    EXPECT_EQ(ScreenMultiLock::Text(), "Busy") << "the last Lock's arguments stay until the count is zero";
    ScreenMultiLock::Unlock();
    EXPECT_FALSE(ScreenMultiLock::IsLock());
    EXPECT_FALSE(ScreenMultiLock::Indicator()->gameObject()->activeSelf());

    console.Clear();
    // An Unlock too many logs the mismatch but returns Success and leaves the count at 0. Were it
    // to fall to -1, the Lock below would only bring it back to 0 and the screen would stay open.
    EXPECT_EQ(ScreenMultiLock::Unlock(), TivraConstants::Success);
    EXPECT_TRUE(Logged("Cannot Unlock: check your Lock,Unlock pair"));
    EXPECT_EQ(ScreenMultiLock::LockCount(), 0);
    ScreenMultiLock::Lock();
    EXPECT_TRUE(ScreenMultiLock::IsLock()) << "one Lock after the unbalanced Unlock locks again";
}

TEST_F(ScreenLockTest, TheTwoLocksKeepTheirOwnIndicatorsAndStates) {
    ScreenLock::Lock(true);
    ScreenMultiLock::Lock();
    IndicatorWithMessage* single = IndicatorWithMessage::instance();
    IndicatorWithMessage* multi = ScreenMultiLock::Indicator();
    ASSERT_NE(single, nullptr);
    ASSERT_NE(multi, nullptr);
    EXPECT_NE(single, multi);
    // When both are visible the counted lock's indicator is drawn above the other.
    EXPECT_GT(multi->GetComponent<engine::Canvas>()->sortingOrder(),
              single->GetComponent<engine::Canvas>()->sortingOrder());
    EXPECT_GT(single->GetComponent<engine::Canvas>()->sortingOrder(), 1000) << "above the page fade overlay";

    // Releasing the flag must not touch the counted lock, which is still held and visible.
    ScreenLock::Unlock();
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_TRUE(ScreenMultiLock::IsLock());
    EXPECT_TRUE(multi->gameObject()->activeSelf());
    ScreenMultiLock::Unlock();
    // The reverse case: locking the flag again must not bring the counted lock's indicator back.
    ScreenLock::Lock("again");
    EXPECT_FALSE(ScreenMultiLock::IsLock());
    EXPECT_FALSE(multi->gameObject()->activeSelf());
}

TEST_F(ScreenLockTest, UnlockBeforeAnyLockMakesTheIndicatorHidden) {
    console.Clear();
    // Creates the indicator hidden and gives no warning, because a flag has no pairs to check; the
    // counted lock does warn in this case.
    EXPECT_EQ(ScreenLock::Unlock(), TivraConstants::Success);
    ASSERT_NE(IndicatorWithMessage::instance(), nullptr);
    EXPECT_FALSE(IndicatorWithMessage::instance()->gameObject()->activeSelf());
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_FALSE(Logged("Cannot Unlock"));
}

TEST_F(ScreenLockTest, EveryDisposeOfAScopeIsOneMoreUnlock) {
    // Held outside the scope, so the scope raises the count to 2.
    ScreenMultiLock::Lock();
    {
        ScreenMultiLock scope(true);
        EXPECT_EQ(ScreenMultiLock::LockCount(), 2);
        // Each Dispose takes one off the count. The second one also releases the outer Lock, so
        // calling it twice frees a lock that belongs to someone else.
        scope.Dispose();
        scope.Dispose();
        EXPECT_EQ(ScreenMultiLock::LockCount(), 0);
    }
    EXPECT_EQ(ScreenMultiLock::LockCount(), 0) << "a disposed scope does not unlock again when it goes";
    {
        // Never disposed by hand, so the destructor does the Unlock at the closing brace.
        ScreenMultiLock scope("Working");
        EXPECT_EQ(ScreenMultiLock::Text(), "Working");
    }
    EXPECT_FALSE(ScreenMultiLock::IsLock()) << "a scope never disposed unlocks when it goes";
    {
        // The flag lock has the same scope form, with the arguments of its Lock.
        ScreenLock scope(true, "Wait");
        EXPECT_TRUE(ScreenLock::IsLock());
        EXPECT_EQ(ScreenLock::Text(), "Wait");
    }
    EXPECT_FALSE(ScreenLock::IsLock());
}

TEST_F(ScreenLockTest, TheCallerTraceNamesClassesAndMethodsWhenLocalLoggingIsOn) {
    console.Clear();
    ScreenLock::Lock();
    std::string trace;
    // Goes through all messages without stopping, so the last matching trace is the one examined.
    for (const auto& line : console.Messages())
        if (line.find("@@ ScreenLock Called! @@") != std::string::npos) trace = line;
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.find("\n >> "), std::string::npos);
    std::size_t frames = 0;
    // Each search starts one character after the previous hit; starting at the hit itself would
    // find it again for ever.
    for (std::size_t at = trace.find("\n >> "); at != std::string::npos; at = trace.find("\n >> ", at + 1))
        ++frames;
    EXPECT_GE(frames, 1u);
    EXPECT_LE(frames, 9u) << "at most nine caller lines";
    // The newlines on both sides make this a match on a whole line, so a longer name that merely
    // contains it would not pass.
    EXPECT_NE(trace.find("\n >> ScreenLock.Lock\n"), std::string::npos) << trace;
    // The test framework's own frame, which shows that the trace reaches beyond the test body.
    EXPECT_NE(trace.find("\n >> Test.Run\n"), std::string::npos) << trace;
    ScreenMultiLock::Lock();
    ScreenMultiLock::Unlock();
    ScreenLock::Unlock();
    EXPECT_TRUE(Logged("@@ ScreenMultiLock Called! @@"));
    EXPECT_TRUE(Logged("@@ ScreenMultiLock Unlock @@"));
    EXPECT_TRUE(Logged("@@ ScreenLock Unlock @@"));

    TivraModule::Debugger::SetEnableLocalLog(false);
    // Cleared after logging is switched off, so the trace from the first Lock cannot be found by
    // mistake.
    console.Clear();
    ScreenLock::Lock();
    EXPECT_FALSE(Logged("@@ ScreenLock Called! @@"));
}

TEST_F(ScreenLockTest, AMissingTemplateStillLocksAndKeepsTheCountBalanced) {
    // A directory without assets, so loading the indicator template must fail.
    auto empty = std::filesystem::temp_directory_path() / "navcore-no-assets";
    std::filesystem::create_directories(empty);
    engine::Resources::SetRoot(empty);

    // The flag lock reports Success even though it has no indicator to show.
    EXPECT_EQ(ScreenLock::Lock(true), TivraConstants::Success);
    EXPECT_TRUE(ScreenLock::IsLock()) << "the back key stays blocked although nothing shows";
    EXPECT_EQ(IndicatorWithMessage::instance(), nullptr);
    // The counted lock reports Fail here but has still counted. A caller must unlock after a Fail
    // as well, or the screen stays locked.
    EXPECT_EQ(ScreenMultiLock::Lock(), TivraConstants::Fail);
    EXPECT_EQ(ScreenMultiLock::LockCount(), 1);
    ScreenMultiLock::Unlock();
    EXPECT_EQ(ScreenMultiLock::LockCount(), 0);

    // Puts the real assets back. The earlier failure is not remembered, so the next Lock loads the
    // indicator.
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    ScreenLock::Lock();
    EXPECT_NE(IndicatorWithMessage::instance(), nullptr) << "tried again on the next show";
}

TEST_F(ScreenLockTest, BothIndicatorsLiveThroughASceneChangeInTheirState) {
    // An empty scene: nothing in it could supply an indicator, so what is found afterwards must
    // have survived the change.
    engine::SceneManager::RegisterScene("NavLockNext", [](engine::Scene&) {});
    // One indicator goes into the change visible and the other hidden, so both states are checked.
    ScreenLock::Lock("Moving");
    ScreenMultiLock::Lock();
    ScreenMultiLock::Unlock();
    engine::SceneManager::LoadScene("NavLockNext");
    Frames(2);
    // Both pointers are fetched anew after the load and checked before use, so a lost indicator
    // fails the test cleanly instead of crashing it.
    ASSERT_NE(IndicatorWithMessage::instance(), nullptr);
    ASSERT_NE(ScreenMultiLock::Indicator(), nullptr);
    EXPECT_TRUE(IndicatorWithMessage::instance()->gameObject()->activeSelf());
    EXPECT_EQ(ScreenLock::Text(), "Moving");
    EXPECT_FALSE(ScreenMultiLock::Indicator()->gameObject()->activeSelf());
}

}  // namespace
