// The UMP and TCF stand-ins on their own: answers from their own thread, what they keep in
// the data folder across a restart, and a write killed before its rename.
#include <fstream>
#include <thread>

#include "tests/consent/ConsentTestWorld.h"

namespace {

using Tcf::DefaultPreferences;

class UmpStandInTest : public consent_test::ConsentWorld {};

TEST_F(UmpStandInTest, AnswersComeFromAThreadOfItsOwn) {
    std::thread::id answeredOn;
    // Starts out holding an error, so the check for no error below passes only if the callback ran
    // and replaced it with an empty one.
    std::optional<Ump::FormError> error{Ump::FormError{}};
    Ump::ConsentInformation::RequestConsentInfoUpdate({}, [&](std::optional<Ump::FormError> e) {
        answeredOn = std::this_thread::get_id();
        error = e;
    });
    // The callback writes to locals of this test from another thread, so they may be read only
    // after this wait has returned.
    ASSERT_TRUE(Ump::StandIn::WaitForCallbacks());
    // A default id stands for no thread and would remain if the callback never ran. The next check
    // rules out an answer given inside the request call itself.
    EXPECT_NE(answeredOn, std::thread::id());
    EXPECT_NE(answeredOn, std::this_thread::get_id());
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(Ump::ConsentInformation::GetConsentStatus(), Ump::ConsentStatus::Required);
}

TEST_F(UmpStandInTest, OutsideTheEeaTheUpdateWritesThatGdprDoesNotApply) {
    Ump::StandIn::Configure([](auto& s) { s.geography = "other"; });
    // Configuring the geography alone decides nothing: the status stays Unknown until an update
    // has answered.
    EXPECT_EQ(Ump::ConsentInformation::GetConsentStatus(), Ump::ConsentStatus::Unknown);
    Ump::ConsentInformation::RequestConsentInfoUpdate({}, nullptr);
    ASSERT_TRUE(Ump::StandIn::WaitForCallbacks());
    EXPECT_EQ(Ump::ConsentInformation::GetConsentStatus(), Ump::ConsentStatus::NotRequired);
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(DefaultPreferences::GetInt("IABTCF_gdprApplies", -1), 0);
}

TEST_F(UmpStandInTest, TheAnswerAndTheTcfValuesSurviveARestart) {
    Ump::StandIn::Configure([](auto& s) { s.formAnswer = "consent"; });
    Ump::ConsentInformation::RequestConsentInfoUpdate({}, nullptr);
    std::shared_ptr<Ump::ConsentForm> form;
    Ump::ConsentForm::Load(
        [&](std::shared_ptr<Ump::ConsentForm> f, std::optional<Ump::FormError>) { form = f; });
    ASSERT_TRUE(Ump::StandIn::WaitForCallbacks());
    ASSERT_NE(form, nullptr);
    bool dismissed = false;
    // Stays false both when the callback never comes and when it comes with an error.
    form->Show([&](std::optional<Ump::FormError> e) { dismissed = !e; });
    ASSERT_TRUE(Ump::StandIn::WaitForCallbacks());
    EXPECT_TRUE(dismissed);

    // A new process: nothing kept in memory.
    Ump::StandIn::ResetForTests();
    DefaultPreferences::ResetForTests();
    Ump::StandIn::Configure([](auto& s) {
        s.geography = "EEA";
        s.updateDelayMs = 0;
    });
    // Checked before the new update, and no form is shown after the reset, so the answer can only
    // come from what was kept.
    EXPECT_TRUE(Ump::StandIn::Answered());
    Ump::ConsentInformation::RequestConsentInfoUpdate({}, nullptr);
    ASSERT_TRUE(Ump::StandIn::WaitForCallbacks());
    EXPECT_EQ(Ump::ConsentInformation::GetConsentStatus(), Ump::ConsentStatus::Obtained);
    EXPECT_EQ(DefaultPreferences::GetString("IABTCF_PurposeConsents", ""), "1111111111");
    EXPECT_EQ(DefaultPreferences::GetString("IABTCF_VendorConsents", ""), "1111111111");
    EXPECT_EQ(DefaultPreferences::GetInt("IABTCF_gdprApplies", -1), 1);
    EXPECT_EQ(DefaultPreferences::GetString("IABTCF_PublisherCC", ""), "DE");
    // A missing key gives -1 and fails, as would a stored 0.
    EXPECT_GT(DefaultPreferences::GetInt("IABTCF_CmpSdkID", -1), 0);
    EXPECT_GT(DefaultPreferences::GetInt("IABTCF_CmpSdkVersion", -1), 0);
    EXPECT_GT(DefaultPreferences::GetInt("IABTCF_PolicyVersion", -1), 0);
    EXPECT_FALSE(DefaultPreferences::GetString("IABTCF_TCString", "").empty());
}

TEST_F(UmpStandInTest, AWriteKilledBeforeItsRenameLeavesThePreviousValues) {
    DefaultPreferences::PutString("IABTCF_PurposeConsents", "1111");
    DefaultPreferences::StopBeforeRenameForTests(true);
    DefaultPreferences::PutString("IABTCF_PurposeConsents", "0000");
    // Drops the values in memory, so the next read shows what the file holds: the completed
    // "1111", not the interrupted "0000".
    DefaultPreferences::ResetForTests();
    EXPECT_EQ(DefaultPreferences::GetString("IABTCF_PurposeConsents", ""), "1111");
    // A broken file is reported and read as empty, never a crash.
    std::ofstream(DefaultPreferences::File(), std::ios::trunc) << "{ half";
    DefaultPreferences::ResetForTests();
    // The fallback differs from the "1111" stored earlier, so this also shows that no older value
    // is served.
    EXPECT_EQ(DefaultPreferences::GetString("IABTCF_PurposeConsents", "none"), "none");
}

TEST_F(UmpStandInTest, AReadOfAnotherTypeFailsAsAndroidsDoes) {
    // The explicit int32, float and string types decide the type each value is stored under, and
    // that type has to survive the reload below.
    DefaultPreferences::PutAll({{"i", std::int32_t{3}}, {"f", 0.5f}, {"s", std::string("x")}});
    DefaultPreferences::ResetForTests();
    EXPECT_EQ(DefaultPreferences::GetInt("i", 0), 3);
    EXPECT_EQ(DefaultPreferences::GetFloat("f", 0.f), 0.5f);
    EXPECT_EQ(DefaultPreferences::GetString("s", ""), "x");
    // A wrong type throws instead of giving the fallback, and numbers are not converted: an int
    // read as a float throws too.
    EXPECT_THROW(DefaultPreferences::GetInt("s", 0), Tcf::TypeMismatch);
    EXPECT_THROW(DefaultPreferences::GetString("f", ""), Tcf::TypeMismatch);
    EXPECT_THROW(DefaultPreferences::GetFloat("i", 0.f), Tcf::TypeMismatch);
}

TEST_F(UmpStandInTest, ScriptedFailuresAnswerWithTheirMessageOrNotAtAll) {
    Ump::StandIn::Configure([](auto& s) {
        s.updateError = "update failed";
        s.loadError = "load failed";
    });
    std::string updateMessage, loadMessage;
    Ump::ConsentInformation::RequestConsentInfoUpdate({},
                                                      [&](auto e) { updateMessage = e ? e->message : ""; });
    // The message is taken only when the form is null and an error is present, so a failed load
    // must not hand out a form as well.
    Ump::ConsentForm::Load([&](auto form, auto e) { loadMessage = !form && e ? e->message : ""; });
    ASSERT_TRUE(Ump::StandIn::WaitForCallbacks());
    EXPECT_EQ(updateMessage, "update failed");
    EXPECT_EQ(loadMessage, "load failed");

    Ump::StandIn::Configure([](auto& s) {
        s.updateSilent = true;
        s.loadSilent = true;
    });
    bool called = false;
    Ump::ConsentInformation::RequestConsentInfoUpdate({}, [&](auto) { called = true; });
    Ump::ConsentForm::Load([&](auto, auto) { called = true; });
    // A silent request does not count as pending, so the wait still succeeds, and it makes sure a
    // late callback would be noticed.
    ASSERT_TRUE(Ump::StandIn::WaitForCallbacks());
    EXPECT_FALSE(called);
}

}  // namespace
