// The configuration table, store types, the platform context's lifecycle, the publisher
// transfer, the loggers' start-up gate and the start-up hooks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Startup.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/core/PlatformStartup.h"
#include "platform/core/PublisherTransfer.h"
#include "platform/util/PrefsUtil.h"
#include "tests/platform/PlatformDoubles.h"
#include "tests/platform/PlatformTestSupport.h"

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::TivraConstants;
using TivraPlatform::ApplicationUtil;
using TivraPlatform::ConfigurationTableStore;
using TivraPlatform::Platform;
using TivraPlatform::PlatformContext;
using TivraPlatform::PublisherTransfer;
using TivraPlatform::PublisherTransferState;
using TivraPlatform::StoreType;
using TivraPlatform::StoreTypeExtensions;

namespace {

// Most tests here write the configuration asset by hand, and a test that writes none runs with the
// asset missing.
class ConfigurationTest : public platform_testing::PlatformTest {};

TEST_F(ConfigurationTest, TheShippedTableIsTheLinuxBuildsWithoutSecrets) {
    // Points the resources at the real asset directory instead of the test's own. The application
    // info is loaded from the same place because the table's bundle is compared with its
    // identifier.
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    engine::ApplicationInfo::Initialize(TIVRA_ASSETS_DIR, {"tivra-game"});
    auto table = PlatformContext::ConfigurationTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->storeType, StoreType::LinuxStandAlone);
    EXPECT_EQ(table->bundle, std::optional<std::string>(engine::ApplicationInfo::identifier()));
    EXPECT_EQ(PlatformContext::AppID(), "hexmerge");
    // Passes for an absent value as well as for an empty one.
    EXPECT_EQ(table->facebook_secret.value_or(""), "");
    EXPECT_TRUE(ApplicationUtil::IsLinuxStandAlone());
    EXPECT_FALSE(ApplicationUtil::HasNotStore());
    EXPECT_FALSE(ApplicationUtil::IsGoogleStore());
    EXPECT_TRUE(ApplicationUtil::IsLinux);
    EXPECT_FALSE(ApplicationUtil::IsAndroid || ApplicationUtil::IsIOS || ApplicationUtil::IsOSX ||
                 ApplicationUtil::IsWindows);
    EXPECT_TRUE(ApplicationUtil::IsRuntimeLinux());
    EXPECT_FALSE(ApplicationUtil::IsRuntimeGoogleStore());
    EXPECT_FALSE(TivraPlatform::PlatformServiceAddresses::GeoLookupUrl().empty());
    // The identity is shared state, so it is cleared before other tests run.
    engine::ApplicationInfo::ResetForTests();
}

TEST_F(ConfigurationTest, AMissingAssetLeavesAnEmptyTableForTheProcess) {
    // No asset was written, yet the result is a table with default values and not null. Callers
    // can read it, and the store simply comes out as none.
    auto table = PlatformContext::ConfigurationTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->storeType, StoreType::None);
    EXPECT_FALSE(table->bundle.has_value());
    EXPECT_TRUE(ApplicationUtil::HasNotStore());
    // The table has been read several times by now, but the failed load is logged once because the
    // empty table is kept.
    EXPECT_EQ(LinesWith("PlatformContext.ConfigurationTable::exception: ").size(), 1u);
    // The asset turns up too late: the kept table is used until the process ends, so store type 2
    // is never seen.
    assets_.Write("tivraplatform.configuration.json", R"({"storeType":2})");
    EXPECT_EQ(PlatformContext::storeType(), StoreType::None) << "the empty table stays";
}

TEST_F(ConfigurationTest, TextFailingValidationIsLoadedAgainAtTheNextAccess) {
    // The closing brace is missing. Unlike a missing asset this gives a null table that is not
    // kept, so the next access tries again; reading the store type through it throws.
    assets_.Write("tivraplatform.configuration.json", R"({"storeType":2)");
    EXPECT_FALSE(PlatformContext::ConfigurationTable());
    EXPECT_ANY_THROW(PlatformContext::storeType()) << "reaches the caller's guard";
    // The store type is accepted as a name here and as a number elsewhere in these tests.
    assets_.Write("tivraplatform.configuration.json", R"({"storeType":"GoogleStore","bundle":"single"})");
    // Drops the loaded broken text, so that the retry reads the asset as it is now.
    engine::Resources::UnloadUnusedAssets();
    ASSERT_TRUE(PlatformContext::ConfigurationTable());
    EXPECT_TRUE(ApplicationUtil::IsGoogleStore());
    EXPECT_EQ(PlatformContext::AppID(), "single") << "a bundle without a dot is the whole id";
}

TEST_F(ConfigurationTest, ReadingFillsTheSdkTokenAndRejectsWrongTypes) {
    // The SDK token is absent from this text and is filled in from the app id.
    auto table = PlatformContext::DeserializeConfigurationTable(R"({"appsflyer_appid":"af1","storeType":7})");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->appsflyer_sdk_token, std::optional<std::string>("af1"));
    // With both values present but empty, the token comes out as an empty text and not as an
    // absent value.
    table =
        PlatformContext::DeserializeConfigurationTable(R"({"appsflyer_appid":"","appsflyer_sdk_token":""})");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->appsflyer_sdk_token, std::optional<std::string>(""));
    EXPECT_FALSE(PlatformContext::DeserializeConfigurationTable(R"({"bundle":5})"));
    EXPECT_FALSE(PlatformContext::DeserializeConfigurationTable(R"({"storeType":"Steam"})"));
    // One more than two to the power of 32. Cut down to 32 bits it would become 1, so the range
    // has to be checked before narrowing.
    EXPECT_FALSE(PlatformContext::DeserializeConfigurationTable(R"({"storeType":4294967297})"));
    // One report for each of the three rejected texts; the two accepted ones above add none.
    EXPECT_EQ(Forwarded().size(), 3u);
}

TEST_F(ConfigurationTest, AppIdIsTheLastSegmentAndFailsWithoutABundle) {
    assets_.Write("tivraplatform.configuration.json", R"({"bundle":"com.korvane.blocks"})");
    EXPECT_EQ(PlatformContext::AppID(), "blocks");
    // The first table would otherwise stay for the process, and the first text might still be
    // loaded. Both are dropped so that the second asset is really read.
    ConfigurationTableStore::ResetForTests();
    engine::Resources::UnloadUnusedAssets();
    // There is no bundle to take a last segment from, so the id throws instead of coming back
    // empty.
    assets_.Write("tivraplatform.configuration.json", R"({"pubid":"x"})");
    EXPECT_ANY_THROW(PlatformContext::AppID());
}

TEST(StoreTypeTest, LabelsAndAbbreviationsBothWays) {
    EXPECT_EQ(StoreTypeExtensions::ToLabel(StoreType::GoogleStore), "android");
    EXPECT_EQ(StoreTypeExtensions::ToAbbr(StoreType::WindowsStore), "ms");
    // A value outside the enumeration gives an empty label and doesn't throw.
    EXPECT_EQ(StoreTypeExtensions::ToLabel(static_cast<StoreType>(9)), "");
    // Upper and mixed case are accepted for labels and abbreviations when reading a text back.
    EXPECT_EQ(StoreTypeExtensions::FromLabel("IOS"), StoreType::AppleStore);
    EXPECT_EQ(StoreTypeExtensions::FromAbbr("Go"), StoreType::GoogleStore);
    EXPECT_EQ(TivraPlatform::Constants::storeLabels().size(), 8u);
    EXPECT_EQ(TivraPlatform::StoreTypeName(StoreType::LinuxStandAlone), "LinuxStandAlone");
}

TEST_F(ConfigurationTest, UnknownStoreTextsAreReportedAndGiveNone) {
    // An unknown text is reported together with the text itself, and the caller goes on with no
    // store.
    EXPECT_EQ(StoreTypeExtensions::FromLabel("steam"), StoreType::None);
    EXPECT_TRUE(ForwardedContains(
        "Unknown StoreLabel: steam. It may perform actions that are not appropriate for the current store"));
    EXPECT_EQ(StoreTypeExtensions::FromAbbr("zz"), StoreType::None);
    EXPECT_TRUE(ForwardedContains("Unknown StoreAbbr: zz."));
}

class PublisherTransferTest : public platform_testing::PlatformTest {
  protected:
    void Configure(const std::string& pubid) {
        // The pieces join to a text such as {"pubid":"abc"}. The id is not escaped, so it must not
        // contain quotes or backslashes.
        assets_.Write("tivraplatform.configuration.json", R"({"pubid":")" + pubid + R"("})");
    }
    void GiveConsent() {
        // Written straight to the preferences and not through the setters, so no listener is told
        // and nothing is saved yet.
        PlayerPrefs::SetString("TOS_Agreed", "yes");
        PlayerPrefs::SetString("Targeting_Ads_Agreed", "yes");
        // The legacy key serves as a marker: it disappears when the consent is reset and stays
        // otherwise.
        PlayerPrefs::SetInt("GDPR_Agreed", 1);
    }
};

struct TransferCase {
    const char* name;
    const char* configured;
    // No value means the key is not written at all, which differs from a blank text.
    std::optional<std::string> saved;
    PublisherTransferState state;
    // Whether both answers and the legacy key must be gone after Init.
    bool consentReset;
};

// Together the rows pin these rules: a saved text of spaces counts as nothing saved, a saved id is
// compared with exact case, and one configured id has its own state when nothing is saved. That
// state resets the consent although no earlier id was found, and the configured id is matched
// there in upper case.
const TransferCase kTransferCases[] = {
    {"NothingSaved", "korvane", std::nullopt, PublisherTransferState::NotInitialized, false},
    {"BlankSaved", "korvane", "  ", PublisherTransferState::NotInitialized, false},
    {"FormerPublisherUpperCase", "QUASTEL", std::nullopt, PublisherTransferState::NotInitializedQuastel,
     true},
    {"SameSaved", "korvane", "korvane", PublisherTransferState::PublisherMatched, false},
    {"OtherSaved", "korvane", "quastel", PublisherTransferState::PublisherNotMatched, true},
    {"CaseDiffers", "korvane", "Korvane", PublisherTransferState::PublisherNotMatched, true},
};

class PublisherTransferTable : public PublisherTransferTest,
                               public ::testing::WithParamInterface<TransferCase> {};

TEST_P(PublisherTransferTable, ResetsConsentOnlyWhenThePublisherChanged) {
    const TransferCase& c = GetParam();
    Configure(c.configured);
    if (c.saved) PlayerPrefs::SetString(PublisherTransfer::BeforePublisherKey, *c.saved);
    GiveConsent();
    // Saved up front so that the count at the end of the test covers just what Init writes.
    PlayerPrefs::Save();
    std::string current;
    EXPECT_EQ(PublisherTransfer::GetTransferState(current), c.state);
    // The id comes back as configured, with its case kept.
    EXPECT_EQ(current, c.configured);
    EXPECT_EQ(PublisherTransfer::Init(), TivraConstants::Success);
    // Init leaves the configured id saved whichever state it found. A blank saved text, for
    // example, is replaced by the configured id.
    EXPECT_EQ(PlayerPrefs::GetString(PublisherTransfer::BeforePublisherKey),
              c.state == PublisherTransferState::PublisherMatched ? *c.saved : c.configured);
    // After a reset these reads must not bring the agreement back from the legacy key, which the
    // next check finds deleted.
    EXPECT_EQ(Platform::IsTOSAgreed(), !c.consentReset);
    EXPECT_EQ(Platform::IsTargetingAdsAgreed(), !c.consentReset);
    EXPECT_EQ(PlayerPrefs::HasKey("GDPR_Agreed"), !c.consentReset);
    EXPECT_EQ(store_->UnsavedWrites(), 0);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(States, PublisherTransferTable, ::testing::ValuesIn(kTransferCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PublisherTransferTest, DeleteConsentWithdrawsBothAnswersAndTellsTheListeners) {
    GiveConsent();
    // The second legacy key is set by hand, because GiveConsent writes just the first.
    PlayerPrefs::SetInt("KV_TermsAgree", 1);
    std::vector<std::string> heard;
    Platform::AddOnChangeConsentAgree(
        [&](TivraPlatform::CONSENT type, bool agreed) {
            heard.push_back(TivraPlatform::ConsentKey(type) + (agreed ? "+" : "-"));
        },
        "Listener", "On");
    EXPECT_EQ(PublisherTransfer::DeleteConsent(), TivraConstants::Success);
    EXPECT_FALSE(PlayerPrefs::HasKey("GDPR_Agreed"));
    EXPECT_FALSE(PlayerPrefs::HasKey("KV_TermsAgree"));
    // The answer is stored as "no" and not deleted, so it still counts as given. The legacy keys,
    // in contrast, are removed.
    EXPECT_EQ(PlayerPrefs::GetString("TOS_Agreed"), "no");
    // Both withdrawals go through the listeners, terms first and targeted ads second.
    EXPECT_EQ(heard, (std::vector<std::string>{"TOS_Agreed-", "Targeting_Ads_Agreed-"}));
    EXPECT_EQ(LinesWith("PublisherTransfer.DeleteConsent").size(), 1u);
}

TEST_F(PublisherTransferTest, AFailureReadsAsNotInitializedWithNoPublisher) {
    assets_.Write("tivraplatform.configuration.json", R"({"bundle":"a.b"})");  // no pubid
    // Given a value beforehand to show that the failure path clears the output and doesn't leave
    // the caller's old text in it.
    std::string current = "stale";
    EXPECT_EQ(PublisherTransfer::GetTransferState(current), PublisherTransferState::NotInitialized);
    EXPECT_EQ(current, "");
}

class PlatformContextTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Written after the common set-up and before any context is made, so the tests of this
        // fixture start from the same valid table.
        assets_.Write("tivraplatform.configuration.json",
                      R"({"bundle":"com.korvane.hexmerge","storeType":7})");
    }
};

TEST_F(PlatformContextTest, TheFirstLaunchCreatesTheInstallTimeAndTheSecondKeepsIt) {
    auto first = std::make_shared<PlatformContext>();
    // Constructing a context does not publish it. Instance stays null until Initialize has run.
    EXPECT_EQ(PlatformContext::Instance(), nullptr);
    EXPECT_EQ(first->Initialize(), TivraConstants::Success);
    EXPECT_EQ(PlatformContext::Instance(), first.get());
    EXPECT_TRUE(first->isFirstRun());
    // The clock of the test starts at this moment, and the install time is taken from it.
    EXPECT_EQ(PlayerPrefs::GetString("installed"), "2026-01-01 00:00:00");
    EXPECT_FALSE(PlayerPrefs::HasKey(PlatformContext::MigrationKey)) << "no migration on a first launch";
    EXPECT_EQ(LinesWith("tivraplatform.core :: PlatformContext Awake End").size(), 1u);
    auto banner = LinesWith("hexmerge (com.korvane.hexmerge) Version: 1.5.0[r/]");
    ASSERT_EQ(banner.size(), 1u);
    // No user id is set in this test, and the banner prints the word "empty" in its place.
    EXPECT_NE(banner[0].find("\tVID: empty"), std::string::npos);
    EXPECT_NE(banner[0].find("\tScreen - Width: "), std::string::npos);

    // A pause stores the time last played and saves at once, since the process may never come back
    // from it.
    first->OnApplicationPause(true);
    EXPECT_EQ(PlayerPrefs::GetString("lastPlayed"), "2026-01-01 00:00:00");
    EXPECT_EQ(store_->UnsavedWrites(), 0);

    // One day later. The install time checked below is still the first of January, so the second
    // launch has read the stored value and not made a new one.
    pump_.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1767225600 + 86400)));
    // Imitates a new process: the event helper starts afresh before the second context is
    // initialized, while the first context object is still alive.
    TivraPlatform::ApplicationEventHelper::ResetForTests();
    auto second = std::make_shared<PlatformContext>();
    second->Initialize();
    EXPECT_FALSE(second->isFirstRun());
    EXPECT_EQ(second->installed(), DateTime(2026, 1, 1));
    EXPECT_EQ(second->lastPlayed(), DateTime(2026, 1, 1));
    // No migration key was written on the first launch, but after the second the migration counts
    // as done.
    EXPECT_TRUE(PlatformContext::IsCompletedMigration());
    EXPECT_FALSE(second->IsNeedMigration());
}

TEST_F(PlatformContextTest, OldDatesAreMigratedOnceAndUnreadableOnesDropped) {
    // An old date with the month first, which has to be rewritten with the year first. The second
    // value can't be read as a date: it is reported, dropped and replaced by the current time.
    PlayerPrefs::SetString("lastPlayed", "12/31/2025 23:00:00");
    PlayerPrefs::SetString("installed", "garbage");
    auto context = std::make_shared<PlatformContext>();
    context->Initialize();
    EXPECT_EQ(PlayerPrefs::GetString("lastPlayed"), "2025-12-31 23:00:00");
    EXPECT_EQ(LinesWith("MigrationDateTime::installed migration parse fail").size(), 1u);
    EXPECT_EQ(PlayerPrefs::GetString("installed"), "2026-01-01 00:00:00") << "recreated after the drop";
    EXPECT_EQ(PlatformContext::IsCompletedMigration(), true);
}

TEST_F(PlatformContextTest, AResumeAfterARecoverPointRaisesNoResumeEventButClearsIt) {
    auto context = std::make_shared<PlatformContext>();
    context->Initialize();
    int resumed = 0;
    Platform::OnEnterFromApplicationPause().Add([&] { ++resumed; });
    // Set before the pause, so the matching resume is treated as a return to a known point: no
    // resume event is raised and the point is cleared.
    Platform::SetRecoverPoint("alert");
    context->OnApplicationPause(true);
    context->OnApplicationPause(false);
    EXPECT_EQ(resumed, 0);
    EXPECT_FALSE(context->recoverPoint().has_value());
    // The same pair again without a recover point. Now the event is raised, which shows that the
    // first resume used the point up.
    context->OnApplicationPause(true);
    context->OnApplicationPause(false);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(LinesWith("PlatformContext.OnApplicationPause: True, recoverPoint: alert").size(), 1u);
    context->OnApplicationQuit();
    // By the time of the quit the point has been cleared, and an absent one is printed as "null".
    EXPECT_EQ(LinesWith("PlatformContext.OnApplicationQuit: recoverPoint: null").size(), 1u);
}

TEST_F(PlatformContextTest, TheFrameRateRecorderSamplesEveryTwoSecondsOfGameTime) {
    auto context = std::make_shared<PlatformContext>();
    context->Initialize();
    // Frames of 0.05 seconds make 20 per second, and 4.1 seconds of them go past the two-second
    // mark twice.
    pump_.Seconds(4.1, 0.05);
    EXPECT_FLOAT_EQ(TivraPlatform::Profile::FPS(), 20.0f);
    // Frames keep coming but game time stands still, so no sample is due and the last value
    // remains.
    engine::Time::SetTimeScale(0);
    pump_.Seconds(10, 0.05);
    EXPECT_FLOAT_EQ(TivraPlatform::Profile::FPS(), 20.0f) << "no sample while game time stands";
    // The time scale is shared by the engine, so it is put back for the tests that follow.
    engine::Time::SetTimeScale(1);
}

class GateTest : public platform_testing::ScriptedNativeTest {};

TEST_F(GateTest, ForwardingIsHeldBackInConsentCountriesUntilTheTermsAreAgreed) {
    TivraPlatform::DebuggerInitializer gate;
    EXPECT_FALSE(gate.IsDebuggerBlocked()) << "KR needs no consent";
    // A non-empty country id is kept once it has been read. Without this reset the device would
    // not be asked again and the DE answer would have no effect.
    TivraPlatform::NativeInterface::ResetForTests();
    native_->localeAnswers = {"DE"};
    EXPECT_TRUE(gate.IsDebuggerBlocked());
    // The same gate object changes its answer, so it looks at the consent at the time of the call
    // and not when it was made.
    Platform::SetTOSAgreed(true);
    EXPECT_FALSE(gate.IsDebuggerBlocked());
}

TEST_F(GateTest, StartupHooksInstallTheProfileServicesAndLeaveTheLoggersGatesToTheGame) {
    // Both gates are remembered first, so that the comparison below holds whatever was installed
    // before the hook ran.
    auto utilityGate = TivraModule::Debugger::DebuggerInitializer();
    auto platformGate = TivraModule::TivraLogger::DebuggerInitializer();
    TivraPlatform::PlatformStartup::SubsystemRegistration();
    // The game's start-up registration installs the gates, once.
    EXPECT_EQ(TivraModule::Debugger::DebuggerInitializer(), utilityGate);
    EXPECT_EQ(TivraModule::TivraLogger::DebuggerInitializer(), platformGate);

    // The user level is a set of flags, so cheats and local logging are added to the default bits
    // and don't replace them.
    TivraPlatform::Profile::SetUserLv(TivraPlatform::Profile::DEFAULT_USER_LV |
                                      TivraPlatform::Profile::ENABLE_CHEAT |
                                      TivraPlatform::Profile::LOG_LOCAL);
    // The module's services are now answered by the profile: the cheat flag just set is visible
    // through them, and the user id reads "empty" because none was set.
    EXPECT_TRUE(TivraModule::PlatformServices::IsEnableCheat());
    EXPECT_EQ(TivraModule::PlatformServices::VID(), "empty");
}

TEST_F(GateTest, BeforeTheFirstSceneTheEventObjectAndTransferAreSetUp) {
    // The transfer needs the publisher id, so the asset has to be in place before the hook runs.
    assets_.Write("tivraplatform.configuration.json", R"({"pubid":"korvane","bundle":"a.b"})");
    TivraPlatform::PlatformStartup::BeforeSceneLoad();
    EXPECT_NE(engine::GameObject::Find(TivraPlatform::ApplicationEventHelper::ObjectName), nullptr);
    // Nothing in the test calls the transfer itself, so the saved id shows that the hook ran it.
    EXPECT_EQ(PlayerPrefs::GetString(PublisherTransfer::BeforePublisherKey), "korvane");
    // The platform context is the game's start-up registration's second module context.
    EXPECT_EQ(TivraPlatform::Module::Count(), 0u);
}

}  // namespace
