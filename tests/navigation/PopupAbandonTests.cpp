// A popup whose object is destroyed at a step of its open or close sequence: the sequence
// ends as an abandoned one, leaving no entry, no back-key listener and no lock behind, and
// whoever awaits the popup hears none.
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "engine/core/GameObject.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::EscapeButtonHandler;
using Navlor::PopupManager;

namespace {

// The first three steps belong to opening, the last three to closing; the test splits on this.
enum class At { OnWillEnter, AnimatingIn, OnDidEnter, OnWillLeave, AnimatingOut, OnDidLeave };

// The name becomes the suffix of the generated test name, so it has to be made of letters and
// digits.
struct Abandon {
    const char* name;
    At at;
};

nav_test::JournalPopup* Find(const std::string& name) {
    // A popup already marked for destruction can still be listed, so it is skipped; otherwise a
    // dying Doomed would count as alive.
    for (auto* popup : engine::FindObjectsOfType<nav_test::JournalPopup>(true))
        if (popup->GetName() == name && !popup->IsBeingDestroyed()) return popup;
    return nullptr;
}

class PopupAbandonTest : public nav_test::NavigationTest, public ::testing::WithParamInterface<Abandon> {
  protected:
    // Doomed is animated so that there is time to destroy it halfway. The back-key stack is
    // emptied because the test expects exactly one listener at the end.
    PopupAbandonTest() {
        nav_test::RegisterPopupTemplate("Under");
        nav_test::RegisterPopupTemplate("Doomed", 0, true);
        EscapeButtonHandler::Instance()->ClearListeners();
    }
    // A request whose hook was never reached would otherwise strike a popup in a later test.
    ~PopupAbandonTest() override { nav_test::DestroyAt().clear(); }
};

TEST_P(PopupAbandonTest, NothingOfTheDestroyedPopupStaysBehind) {
    const At at = GetParam().at;
    PopupManager::Show("Under");
    Frames(60);
    ASSERT_EQ(PopupManager::GetPopupStackCount(), 1);
    nav_test::JournalPopup* under = Find("Under");
    ASSERT_NE(under, nullptr);

    const bool opening = at == At::OnWillEnter || at == At::AnimatingIn || at == At::OnDidEnter;
    // The request must stand before ShowAsync, since the hook may run within that call.
    if (at == At::OnWillEnter) nav_test::DestroyAt() = "Doomed.OnWillEnter";
    if (at == At::OnDidEnter) nav_test::DestroyAt() = "Doomed.OnDidEnter";
    engine::Task<std::any> result = PopupManager::ShowAsync("Doomed");
    if (at == At::AnimatingIn) {
        // Five frames land inside the half-second opening, which IsChanging confirms. The
        // animation has no hook to destroy from, so the object is destroyed from outside.
        Frames(5);
        ASSERT_TRUE(PopupManager::IsChanging());
        ASSERT_NE(Find("Doomed"), nullptr);
        engine::Destroy(Find("Doomed")->gameObject());
    }
    Frames(60);
    // For the closing steps the popup must first be fully open, so both entries are counted before
    // Close is called.
    if (!opening) {
        ASSERT_EQ(PopupManager::GetPopupStackCount(), 2);
        if (at == At::OnWillLeave) nav_test::DestroyAt() = "Doomed.OnWillLeave";
        if (at == At::OnDidLeave) nav_test::DestroyAt() = "Doomed.OnDidLeave";
        PopupManager::Close(std::string("CLOSED"), false);
        if (at == At::AnimatingOut) {
            Frames(5);
            ASSERT_NE(Find("Doomed"), nullptr);
            engine::Destroy(Find("Doomed")->gameObject());
        }
        Frames(60);
    }

    EXPECT_EQ(Find("Doomed"), nullptr);
    // Whatever the step, the end state is the same: Under alone on the stack, nothing changing,
    // and both lock counts back at exactly 0, not below.
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 1);
    EXPECT_FALSE(PopupManager::IsChanging());
    EXPECT_EQ(Navlor::ScreenMultiLock::LockCount(), 0);
    EXPECT_EQ(EscapeButtonHandler::Instance()->LockCount(), 0);
    auto listeners = EscapeButtonHandler::Instance()->Listeners();
    ASSERT_EQ(listeners.size(), 1u) << "only the popup underneath listens";
    // The cast gives the address of the listener part of the popup, which is the pointer the stack
    // holds.
    EXPECT_EQ(listeners.back(), static_cast<Navlor::IEscapeListener*>(under));
    ASSERT_TRUE(result.IsCompleted());
    // The close result reaches the waiter only when the close went through in full.
    if (at == At::OnDidLeave) {
        // The pointer form is asserted first, because the value form on the next line throws when
        // the type does not match.
        ASSERT_NE(std::any_cast<std::string>(&result.Result()), nullptr);
        EXPECT_EQ(std::any_cast<std::string>(result.Result()), "CLOSED");
    } else {
        EXPECT_FALSE(result.Result().has_value()) << "a waiter of an abandoned popup hears none";
    }

    // Comparing with the count before the press shows that no leftover lock or dead entry swallows
    // the key.
    const int before = under->escapes;
    PressBack();
    EXPECT_EQ(under->escapes, before + 1) << "the back key reaches the popup underneath";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PopupAbandonTest,
    ::testing::Values(Abandon{"OnWillEnter", At::OnWillEnter}, Abandon{"AnimatingIn", At::AnimatingIn},
                      Abandon{"OnDidEnter", At::OnDidEnter}, Abandon{"OnWillLeave", At::OnWillLeave},
                      Abandon{"AnimatingOut", At::AnimatingOut}, Abandon{"OnDidLeave", At::OnDidLeave}),
    [](const ::testing::TestParamInfo<Abandon>& info) { return std::string(info.param.name); });

}  // namespace
