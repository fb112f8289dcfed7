// Limited data use in Meta's SDKs: the Facebook start-up hook, the activation, and Audience
// Network's options over the Java side and the stand-in.
#include <filesystem>

#include "consent/FacebookInitializer.h"
#include "engine/bridge/FakeJavaSide.h"
#include "sdk/audiencenetwork/AdSettings.h"
#include "sdk/facebook/FacebookSdk.h"
#include "tests/consent/ConsentFlowWorld.h"

namespace {

using Consent::FacebookInitializer;
using FacebookSdk::FB;

// Fixture that starts a test with the SDK uninitialised, its saved options gone and both
// AdSettings classes reset. The Facebook state is static and partly kept on disk, so the cleanup
// runs before and after the test.
class FacebookBootstrapTest : public consent_test::ConsentFlowWorld {
  protected:
    // Resetting FB does not forget the data processing options, which are meant to survive a
    // launch, so their file has to be deleted as well. Otherwise a test that expects no options
    // could find those of an earlier one.
    void SetUp() override {
        ConsentFlowWorld::SetUp();
        FB::ResetForTests();
        RemoveOptions();
        AudienceNetwork::AdSettings::ResetForTests();
        Consent::AdSettings::ResetForTests();
    }
    // Two frames run first so that work still waiting on the SDK can move on before the state
    // under it is reset. The Java side is then uninstalled, as the bridge is shared by all tests.
    void TearDown() override {
        pump_.Frames(2);
        FB::ResetForTests();
        RemoveOptions();
        engine::JavaBridge::Install(nullptr);
        Consent::AdSettings::ResetForTests();
        ConsentFlowWorld::TearDown();
    }
    // The overload with an error code does not throw when the file is absent, which is the usual
    // case during set-up.
    static void RemoveOptions() {
        std::error_code ec;
        std::filesystem::remove(
            engine::ApplicationInfo::persistentDataPath() / "facebook_data_processing.json", ec);
    }
};

TEST_F(FacebookBootstrapTest, AFirstLaunchWaitsForTheDirectorsInitialisationThenLimitsDataUse) {
    FacebookInitializer::BeforeSceneLoad();
    EXPECT_TRUE(console_->Contains("FacebookSDK ready for FB.Init"));
    // The hook only waits and does not initialise the SDK itself. After five frames neither the
    // options nor the launch flag may be set.
    pump_.Frames(5);
    EXPECT_FALSE(FB::GetDataProcessingOptions().has_value()) << "still waiting";
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(FacebookInitializer::FacebookLduFlagEnabledKey));
    FB::Init(nullptr);  // the director's
    ASSERT_TRUE(RunUntil([] { return FB::GetDataProcessingOptions().has_value(); }, 30));
    EXPECT_EQ(*FB::GetDataProcessingOptions(), (FB::DataProcessingOptions{{"LDU"}, 0, 0}));
    // RunUntil stops as soon as the options appear. One more frame lets the hook get past that
    // point and write its flag and log line.
    pump_.Frame();
    EXPECT_EQ(engine::PlayerPrefs::GetInt(FacebookInitializer::FacebookLduFlagEnabledKey, 0), 1);
    EXPECT_TRUE(console_->Contains("FacebookSDK LDU enabled"));
}

TEST_F(FacebookBootstrapTest, AnInitialisedSdkIsLimitedWithoutWaiting) {
    FB::SetInitializedForTests(true);
    FacebookInitializer::BeforeSceneLoad();
    EXPECT_FALSE(console_->Contains("FacebookSDK ready for FB.Init"));
    // Read without pumping a frame: when the SDK is already initialised the hook sets the options
    // inside the call.
    EXPECT_EQ(*FB::GetDataProcessingOptions(), (FB::DataProcessingOptions{{"LDU"}, 0, 0}));
}

TEST_F(FacebookBootstrapTest, LaterLaunchesLeaveTheOptionsAlone) {
    // The flag at 1 is what a completed first launch leaves behind, and the hook has to stop there
    // even though the SDK is ready.
    engine::PlayerPrefs::SetInt(FacebookInitializer::FacebookLduFlagEnabledKey, 1);
    FB::SetInitializedForTests(true);
    FacebookInitializer::BeforeSceneLoad();
    EXPECT_TRUE(console_->Contains("FacebookSDK LDU already enabled"));
    // "LDU already enabled" does not contain "LDU enabled" as a run of text, so the two messages
    // cannot be mistaken for each other.
    EXPECT_FALSE(console_->Contains("FacebookSDK LDU enabled"));
    EXPECT_FALSE(FB::GetDataProcessingOptions().has_value());
}

TEST_F(FacebookBootstrapTest, TheSdkKeepsItsOptionsAcrossLaunches) {
    FB::SetInitializedForTests(true);
    // 1 and 1000 differ from the zeros the hook writes, so the values read back can only be the
    // ones stored here. The reset that follows plays the part of a new launch.
    FB::SetDataProcessingOptions({"LDU"}, 1, 1000);
    FB::ResetForTests();
    EXPECT_EQ(*FB::GetDataProcessingOptions(), (FB::DataProcessingOptions{{"LDU"}, 1, 1000}));
}

TEST_F(FacebookBootstrapTest, InitializeActivatesOnceInitialisedAndTheSdkRefusesAnEarlierActivation) {
    // Called too early, the activation is refused with an error and is not counted.
    FB::ActivateApp();
    EXPECT_EQ(FB::ActivateAppCalls(), 0);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "Facebook SDK is not initialized"));

    EXPECT_EQ(FacebookInitializer::Initialize(), TivraModule::TivraConstants::Success);
    EXPECT_EQ(FB::InitCalls(), 1);
    ASSERT_TRUE(RunUntil([] { return FB::ActivateAppCalls() == 1; }, 30)) << "the activation as completion";
    // The second call finds the SDK initialised: InitCalls stays at 1 and the activation goes from
    // 1 to 2 within the call, without a frame.
    EXPECT_EQ(FacebookInitializer::Initialize(), TivraModule::TivraConstants::Success);
    EXPECT_EQ(FB::InitCalls(), 1);
    EXPECT_EQ(FB::ActivateAppCalls(), 2);
}

TEST_F(FacebookBootstrapTest, AudienceNetworkOptionsOverTheJavaSideAndTheStandIn) {
    auto fake = std::make_shared<engine::FakeJavaSide>();
    engine::JavaBridge::Install(fake);
    using Consent::AdSettings;
    EXPECT_EQ(AdSettings::SetDataProcessingOptions({"LDU"}), TivraModule::TivraConstants::Success);
    EXPECT_EQ(AdSettings::SetDataProcessingOptions({"LDU"}, 0, 0), TivraModule::TivraConstants::Success);
    auto calls = fake->CallsTo(Consent::JavaAudienceNetworkSettings::ClassName, "setDataProcessingOptions");
    ASSERT_EQ(calls.size(), 2u);
    // The form without country and state passes only the list, and the longer form adds both
    // numbers as 32-bit integers. The argument types matter because they are compared along with
    // the values.
    EXPECT_EQ(calls[0].args, (engine::JavaArgs{std::vector<std::string>{"LDU"}}));
    EXPECT_EQ(calls[1].args,
              (engine::JavaArgs{std::vector<std::string>{"LDU"}, std::int32_t{0}, std::int32_t{0}}));
    // With the Java class gone the call cannot be made, and the wrapper turns that into Fail.
    fake->RemoveClass(Consent::JavaAudienceNetworkSettings::ClassName);
    EXPECT_EQ(AdSettings::SetDataProcessingOptions({"LDU"}), TivraModule::TivraConstants::Fail);

    AdSettings::SetImplementation(std::make_shared<Consent::StandInAudienceNetworkSettings>());
    AdSettings::SetDataProcessingOptions({"LDU"}, 0, 0);
    EXPECT_EQ(AudienceNetwork::AdSettings::Calls(),
              (std::vector<AudienceNetwork::AdSettings::Options>{{{"LDU"}, 0, 0}}));
}

}  // namespace
