// The holder between the consent flow and its UMP implementation.
#include <stdexcept>

#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/consent/ConsentTestWorld.h"

namespace {

using Consent::UmpHelper;
using Consent::UmpResult;
using Consent::UmpStatusType;

// Answers each call a frame later with what the test set; throws when asked to.
class ScriptedConsent final : public Consent::IUmpConsent {
  public:
    // Left empty, these stand for an implementation that finishes without a result.
    std::optional<UmpResult> show;
    std::optional<UmpResult> again;
    bool fail = false;
    int shows = 0, agains = 0;

    // The count goes up when the call is made, a frame before the answer, so it counts requests
    // even if they later throw.
    engine::Task<std::optional<UmpResult>> Show() override {
        ++shows;
        return Answer(show);
    }
    engine::Task<std::optional<UmpResult>> ShowAgain() override {
        ++agains;
        return Answer(again);
    }

  private:
    // The result is taken by value, so the coroutine holds its own copy and a change to show or
    // again during the wait does not reach it. The fail flag is read only after the frame.
    engine::Task<std::optional<UmpResult>> Answer(std::optional<UmpResult> result) {
        co_await engine::NextFrame();
        if (fail) throw std::runtime_error("scripted failure");
        co_return result;
    }
};

class UmpHelperTest : public consent_test::ConsentWorld {
  protected:
    // Runs the task to its end and answers its result.
    UmpResult Await(engine::Task<UmpResult> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }
};

TEST_F(UmpHelperTest, WithoutAnImplementationNoInstanceAndNoListener) {
    int told = 0;
    // A listener is added so that the final count can show that a missing implementation is
    // reported to the caller alone.
    UmpHelper::OnChangeConsent().Add([&](const UmpResult&) { ++told; });
    EXPECT_FALSE(UmpHelper::UmpImplemented());
    for (bool again : {false, true}) {
        UmpResult result = Await(again ? UmpHelper::ShowConsentAgain() : UmpHelper::ShowConsent());
        EXPECT_EQ(result.status, UmpStatusType::NoInstance);
        EXPECT_EQ(result.message, "IUmpConsent impl does not exist");
    }
    EXPECT_EQ(told, 0);
}

TEST_F(UmpHelperTest, InstallingNoneAssertsAndKeepsThePreviousOne) {
    auto first = std::make_shared<ScriptedConsent>();
    EXPECT_EQ(UmpHelper::SetUmpConsent(first), TivraModule::TivraConstants::Success);
    // Null is refused, not treated as a removal, so the holder still has the first one and still
    // reports itself implemented.
    EXPECT_EQ(UmpHelper::SetUmpConsent(nullptr), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "UmpHelper.SetUmpConsent consent is null"));
    EXPECT_EQ(UmpHelper::UmpConsent(), first);
    EXPECT_TRUE(UmpHelper::UmpImplemented());
}

TEST_F(UmpHelperTest, AMissingResultBecomesShowErrorAndReachesTheListeners) {
    auto consent = std::make_shared<ScriptedConsent>();
    UmpHelper::SetUmpConsent(consent);
    std::vector<UmpResult> told;
    UmpHelper::OnChangeConsent().Add([&](const UmpResult& r) { told.push_back(r); });

    // The script has no result set, so Show completes with an empty optional. The holder turns
    // that into a ShowError the caller can rely on.
    UmpResult shown = Await(UmpHelper::ShowConsent());
    EXPECT_EQ(shown.status, UmpStatusType::ShowError);
    EXPECT_EQ(shown.message, "umpConsent.Show() result is null");
    // Now the implementation throws instead. The exception goes to the console and not to the
    // caller, who gets the same kind of result as for an empty answer, named after ShowAgain.
    consent->fail = true;
    UmpResult again = Await(UmpHelper::ShowConsentAgain());
    EXPECT_EQ(again.status, UmpStatusType::ShowError);
    EXPECT_EQ(again.message, "umpConsent.ShowAgain() result is null");
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "scripted failure"));
    // Both failures reach the listener, unlike the case with no implementation.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].message, "umpConsent.ShowAgain() result is null");
}

TEST_F(UmpHelperTest, EveryOtherResultReachesEachListenerOnceInOrderOfAddition) {
    auto consent = std::make_shared<ScriptedConsent>();
    UmpHelper::SetUmpConsent(consent);
    std::vector<std::string> told;
    UmpHelper::OnChangeConsent().Add([&](const UmpResult& r) { told.push_back("first " + r.message); });
    // Only this handle is kept, because only the second listener is removed later.
    auto second =
        UmpHelper::OnChangeConsent().Add([&](const UmpResult& r) { told.push_back("second " + r.message); });
    // Error and refusal statuses are included: listeners hear of these outcomes as well, not just
    // of an agreement.
    for (UmpStatusType status : {UmpStatusType::UpdateError, UmpStatusType::NotRequired,
                                 UmpStatusType::Agreed, UmpStatusType::Rejected}) {
        // Cleared on each pass so that the comparison sees just two entries, which would catch a
        // listener told twice or in the wrong order.
        told.clear();
        consent->show = UmpResult{status, Consent::UmpStatusName(status)};
        UmpResult result = Await(UmpHelper::ShowConsent());
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(told, (std::vector<std::string>{"first " + result.message, "second " + result.message}));
    }
    // After the removal only "first again" may arrive, so taking one listener out leaves the other
    // in place.
    UmpHelper::OnChangeConsent().Remove(second);
    told.clear();
    consent->again = UmpResult{UmpStatusType::Obtained, "again"};
    EXPECT_EQ(Await(UmpHelper::ShowConsentAgain()).message, "again");
    EXPECT_EQ(told, (std::vector<std::string>{"first again"}));
    // The four statuses in the loop each made one Show call and the last step one ShowAgain, so no
    // request was repeated behind the caller's back.
    EXPECT_EQ(consent->shows, 4);
    EXPECT_EQ(consent->agains, 1);
}

}  // namespace
