// The ad configuration and the interstitial zones: the shipped assets load cleanly; the
// loader's answers for small texts; where the zone list comes from; the zone and order
// look-ups.
#include <gtest/gtest.h>

#include "ads/Configuration.h"
#include "tests/ads/AdTestWorld.h"
#include "tests/support/TempFolder.h"

namespace {

using Ads::AdManager;
using Ads::AdType;
using Ads::Configuration;
using Ads::InterstitialZone;
using TivraPlatform::StoreType;
using When = InterstitialZone::WHEN;

// A test picks its resource root first: the shipped files, or a temporary folder that holds
// nothing until Write is called.
class ConfigurationTest : public ads_testing::AdTest {
  protected:
    void UseShippedAssets() { engine::Resources::SetRoot(TIVRA_ASSETS_DIR); }
    void UseOwnAssets() { engine::Resources::SetRoot(assets_.root()); }
    // The previous run's version, as the profile reads it at its first use.
    void PreviousVersion(const std::string& version) {
        engine::PlayerPrefs::SetString("CurrentVersion", version);
        // The preference has to be set before this reset, so that the value is in place when the
        // profile is next used.
        TivraPlatform::Profile::ResetForTests();
    }
    // Loaded assets stay cached until unloaded.
    void Write(const std::string& name, const std::string& text) {
        assets_.Write(name, text);
        engine::Resources::UnloadUnusedAssets();
    }
    // Counts from the last console_->Clear(), so clear the console before the step whose warnings
    // matter.
    std::size_t Warnings() const { return Count("[WARNING]"); }
    std::size_t Errors() const { return Count("[ERROR]"); }

    // A member of the fixture, so each test gets its own folder and cannot see files written by
    // another.
    testing_support::TempFolder assets_{"ads-assets"};
};

TEST_F(ConfigurationTest, TheResourceIsNamedAfterTheStoreLabel) {
    // The suffix is the store's label and not its enum name: GoogleStore reads the android file.
    EXPECT_EQ(Configuration::ResourceName(StoreType::GoogleStore), "adconfig.android");
    EXPECT_EQ(Configuration::ResourceName(StoreType::LinuxStandAlone), "adconfig.linux");
}

TEST_F(ConfigurationTest, TheShippedConfigurationsLoadWithoutAWarning) {
    UseShippedAssets();
    for (StoreType store : {StoreType::LinuxStandAlone, StoreType::GoogleStore}) {
        // Both passes must start clean. The zone text is kept in a preference and the daily limit
        // in a static, so values left by the first store could make the second one pass.
        engine::PlayerPrefs::DeleteAll();
        AdManager::ResetForTests();
        console_->Clear();
        std::shared_ptr<Configuration> config = Configuration::GetConfig(store);
        ASSERT_NE(config, nullptr) << Configuration::ResourceName(store);
        EXPECT_EQ(config->mediation, "admob");
        EXPECT_EQ(config->bannerSize, Ads::AdSize::AdaptiveBanner);
        ASSERT_EQ(config->order.size(), 3u);
        for (AdType type : {AdType::BANNER, AdType::INTERSTITIAL, AdType::VIDEO}) {
            auto orders = config->GetOrdersByFilter(type, "admob");
            ASSERT_TRUE(orders.has_value()) << Ads::ToString(type);
            // rfind with start position 0 can match at index 0 only, so a result of 0 means that
            // the key starts with this prefix.
            EXPECT_EQ(orders->front().primaryKey.rfind("ca-app-pub-", 0), 0u);
        }
        // The preferences were cleared, so no remote limit can answer here; the 20 comes from the
        // shipped file.
        EXPECT_EQ(AdManager::RewardDailyLimit(), 20);
        ASSERT_TRUE(config->zoneList.has_value());
        // Intervals are in seconds. The shipped zones must keep at least a minute between
        // interstitials.
        for (const InterstitialZone& zone : *config->zoneList)
            EXPECT_GE(zone.Interval, 60) << zone.ToString();
        EXPECT_TRUE(config->IsMatchCondition("resume", true));
        EXPECT_EQ(config->Validate(), "success");
        // The warnings are counted last, so they cover the load and the look-ups above as well.
        EXPECT_EQ(Warnings(), 0u);
        EXPECT_EQ(Errors(), 0u);
    }
    // The running store of this machine's platform table.
    std::shared_ptr<Configuration> running = Configuration::GetConfig();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->order.size(), 3u);
}

TEST_F(ConfigurationTest, AMissingResourceGivesNoConfiguration) {
    // Nothing has been written to the folder, so the resource look-up has to fail.
    UseOwnAssets();
    // A missing file gives a null pointer and not an empty configuration, so callers of GetConfig
    // have to test for it.
    EXPECT_EQ(Configuration::GetConfig(StoreType::LinuxStandAlone), nullptr);
    EXPECT_TRUE(Logged("adconfig not found - adconfig.linux"));
    EXPECT_TRUE(Logged("Configurtaion is null"));
}

// The valid text that the cases below alter by one replacement. It is a raw string and keeps its
// line breaks, so a searched fragment must lie within one line. "7}" occurs once, which lets the
// limit cases replace it.
constexpr const char* kValid = R"({"mediation": "admob", "mediationKey": "app", "bannerSize": "SmartBanner",
 "networks": {}, "order": [
  {"adNetwork": "admob", "adType": "BANNER", "placementID": ["b"], "primaryKey": "kb"},
  {"adNetwork": "admob", "adType": "VIDEO", "placementID": [], "primaryKey": "kv", "lowMemoryKey": "kl",
   "dailyVideoViewLimit": 7}]})";

// Replaces the first occurrence only. A fragment that is not found fails the test; otherwise the
// case would run on the unchanged valid text and appear to prove something.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A refused load can still leave a trace. Rows that return null but expect the limit 7 fail on
// mediation or banner size, after the orders were read and the static limit was set. Rows with a
// bad type, network or key in the first order keep 999, because the video entry with the limit was
// not reached.
TEST_F(ConfigurationTest, LoadFromJsonAnswersForSmallTexts) {
    struct Case {
        std::string name;
        std::string json;
        bool loads;
        std::size_t orders = 0;
        std::optional<std::string> mediation = std::string("admob");
        std::vector<std::string> lines = {};
        // 999 is the value that the loop sets before each load, so a row without its own limit
        // expects the load to leave it alone.
        int limit = 999;
    };
    const std::string v = kValid;
    // Severity differs by field. A placement given as text drops that one order, 2 becoming 1, and
    // the rest loads. An absent mediation refuses the load, but one that is a number loads with no
    // value. A bad limit such as "ten" keeps 999 and is reported, while "4" is read as 4. A size
    // is accepted as a name or as the text "3", but not as the bare number 3.
    const Case cases[] = {
        {"valid", v, true, 2, "admob", {"Configuration.LoadFromJson Mediation:admob, Order Count:2, "}, 7},
        {"no networks",
         Replace(v, R"("networks": {}, )", ""),
         true,
         2,
         "admob",
         {"AdManager.LoadFromJson adconfig should have 'networks' colume"},
         7},
        {"placement text", Replace(v, R"(["b"])", R"("abc")"), true, 1, "admob", {"Order Count:1"}, 7},
        {"lower-case kind", Replace(v, R"("VIDEO")", R"("video")"), false},
        {"no primary key", Replace(v, R"(, "primaryKey": "kb")", ""), false},
        {"null network",
         Replace(v, R"("adNetwork": "admob", "adType": "BANNER")",
                 R"("adNetwork": null, "adType": "BANNER")"),
         false},
        {"no mediation", Replace(v, R"("mediation": "admob", )", ""), false, 0, "", {}, 7},
        {"size by number", Replace(v, R"("SmartBanner")", R"("3")"), true, 2, "admob", {}, 7},
        {"unknown size", Replace(v, R"("SmartBanner")", R"("Huge")"), false, 0, "", {}, 7},
        {"size as number", Replace(v, R"("SmartBanner")", "3"), false, 0, "", {}, 7},
        {"limit ten",
         Replace(v, "7}", R"("ten"})"),
         true,
         2,
         "admob",
         {"daily video view limit 값이 올바르지 않습니다. 기본값으로 설정합니다.", "error message : "},
         999},
        {"limit text", Replace(v, "7}", R"("4"})"), true, 2, "admob", {}, 4},
        {"number key", Replace(v, R"("primaryKey": "kb")", R"("primaryKey": 123)"), true, 2, "admob", {}, 7},
        {"invalid json", R"({"mediation": "admob", "order": [}})", false},
        {"mediation not text",
         Replace(v, R"("mediation": "admob")", R"("mediation": 5)"),
         true,
         2,
         std::nullopt,
         {"Configuration.LoadFromJson Mediation:, Order Count:2, "},
         7},
        {"order text", Replace(v, R"("order": [)", R"("order": "x", "unused": [)"), false},
    };
    for (const Case& c : cases) {
        // The limit is static and outlives the configuration object; without this reset a row
        // could pass on the limit of the row before it.
        AdManager::AdconfigRewardDailyLimit = 999;
        console_->Clear();
        std::shared_ptr<Configuration> config = Configuration::LoadFromJson(c.json);
        // The text is logged before it is judged, so this line is expected even for invalid JSON.
        EXPECT_TRUE(Logged("json: " + c.json)) << c.name;
        EXPECT_EQ(config != nullptr, c.loads) << c.name;
        EXPECT_EQ(AdManager::AdconfigRewardDailyLimit, c.limit) << c.name;
        // Checked ahead of the null test below, so that a row expecting a refusal could name its
        // lines as well.
        for (const std::string& line : c.lines) EXPECT_TRUE(Logged(line)) << c.name << ": " << line;
        // Orders and mediation can be compared only when a configuration came back.
        if (!config) continue;
        EXPECT_EQ(config->order.size(), c.orders) << c.name;
        EXPECT_EQ(config->mediation, c.mediation) << c.name;
    }
    auto config = Configuration::LoadFromJson(Replace(v, R"("SmartBanner")", R"("3")"));
    ASSERT_NE(config, nullptr);
    // The table does not compare sizes, so the value behind "3" is checked here.
    EXPECT_EQ(config->bannerSize, Ads::AdSize::IABBanner);
    config = Configuration::LoadFromJson(v);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->mediationKey, "app");
    // An absent lowMemoryKey becomes an empty text and does not count as an error, unlike an
    // absent primaryKey.
    EXPECT_EQ(config->order[0].lowMemoryKey, "");
    EXPECT_EQ(config->order[1].lowMemoryKey, "kl");
    // An empty placement array is a valid, empty list; the order is kept.
    EXPECT_EQ(config->order[1].placementID, std::vector<std::string>{});
    config = Configuration::LoadFromJson(Replace(v, R"("primaryKey": "kb")", R"("primaryKey": 123)"));
    ASSERT_NE(config, nullptr);
    // A numeric primary key is turned into its text, whereas a numeric mediation in the table
    // above is dropped.
    EXPECT_EQ(config->order[0].primaryKey, "123");
}

TEST_F(ConfigurationTest, AMisfitValueIsWarnedWithItsLineAndColumnAndWhatWasReadStays) {
    const std::string text = "{\n  \"mediation\": \"admob\",\n  \"networks\": 1,\n  \"order\": {}\n}";
    std::shared_ptr<Configuration> config = Configuration::LoadFromJson(text);
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->order.empty());
    // Mediation stands before the misfit in the text but is still empty, so the orders are read
    // before it. Position in the file does not decide what survives.
    EXPECT_EQ(config->mediation, "");
    auto lines =
        platform_testing::LinesWith(*console_, "AdManager.LoadFromJson JsonSerializationException : ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" on Line:4  Col:12"), std::string::npos) << lines[0];

    // Deeper: the second entry's placement object.
    console_->Clear();
    config = Configuration::LoadFromJson(
        "{\"mediation\": \"admob\", \"order\": [\n {\"adNetwork\": \"admob\", \"adType\": \"BANNER\", "
        "\"placementID\": [],"
        " \"primaryKey\": \"k\"},\n {\"placementID\": {\"a\": 1}}]}");
    ASSERT_NE(config, nullptr);
    // The first order had been read completely and is kept; the entry with the misfit is not
    // added.
    EXPECT_EQ(config->order.size(), 1u);
    lines = platform_testing::LinesWith(*console_, " on Line:3  Col:18");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ConfigurationTest, AnOrderReportsEachMissingArgumentAndGoesOn) {
    // The four missing arguments are each logged, and the constructor still finishes with default
    // values in place of stopping at the first.
    Ads::Order order(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "");
    for (const char* line :
         {"Order network is null", "Order type is null", "Order pids is null", "Order key is null"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(order.adType, AdType::NONE);
    EXPECT_TRUE(order.placementID.empty());
    // A missing type becomes NONE, but a name that matches no type throws. "Video" fails because
    // names are compared with their case.
    EXPECT_THROW(Ads::Order("admob", "Video", std::vector<std::string>{}, "k", ""), std::invalid_argument);
}

// Two ClearPopup zones share the direction OUT with different intervals, to show that the first
// one decides. The IN zone of that name comes last, so a look-up by name alone would miss it.
constexpr const char* kZones = R"([{"Name": "resume", "When": 1, "Interval": 60},
 {"Name": "ClearPopup", "When": "OUT", "Interval": 90},
 {"Name": "ClearPopup", "When": "OUT", "Interval": 120},
 {"Name": "ClearPopup", "When": "IN", "Interval": 30}])";

TEST_F(ConfigurationTest, ZoneListsByJson) {
    auto zones = Configuration::LoadZoneListByJson(kZones);
    ASSERT_TRUE(zones.has_value());
    ASSERT_EQ(zones->size(), 4u);
    // "When" may be a number or a name: 1 reads as IN, the same value that the last zone gives as
    // text.
    EXPECT_EQ((*zones)[0], (InterstitialZone{"resume", When::IN, 60}));
    EXPECT_EQ((*zones)[1].ToString(), "Zone (ClearPopup) When (OUT) Interval (90)");

    struct Case {
        std::string json, line;
    };
    for (const Case& c :
         {Case{"", "Configuration.LoadZoneList zonelist is null or empty!!"},
          Case{"[]", "Configuration.LoadZoneList zone is null or empty!!"},
          Case{"{\"Name\": \"resume\"}", " on Line:1  Col:1"},
          Case{"[{\"Name\": \"x\",\n \"When\": \"UP\"}]", " on Line:2  Col:10"},
          Case{"[{\"Name\": \"x\", \"When\": 3}]", "AdManager.LoadFromJson JsonSerializationException"},
          Case{"[{\"Name\": \"x\", \"Interval\": \"soon\"}]", "JsonSerializationException"},
          Case{"not json", ""}}) {
        console_->Clear();
        // One bad entry costs the whole list; no partly read zones are handed back.
        EXPECT_EQ(Configuration::LoadZoneListByJson(c.json), std::nullopt) << c.json;
        // For text that is not JSON no particular log line is required; the missing result is
        // enough.
        if (!c.line.empty()) {
            EXPECT_TRUE(Logged(c.line)) << c.json;
        }
    }
}

TEST_F(ConfigurationTest, ZonesComeFromTheResourcesThenFromThePreferenceUntilTheVersionChanges) {
    UseOwnAssets();
    Write("InterstitialZone.json", kZones);
    PreviousVersion("1.5.0");  // the version of this run: unchanged

    Configuration first;
    // The version is unchanged, but no preference exists yet, so the resource is read all the
    // same.
    first.UpdateZoneList();
    ASSERT_TRUE(first.zoneList.has_value());
    EXPECT_EQ(first.zoneList->size(), 4u);
    // The preference holds the text of the file as it was, not a list written out again.
    EXPECT_EQ(engine::PlayerPrefs::GetString("InterstitialZone"), kZones);

    // Same version: the preference wins over a changed resource.
    Write("InterstitialZone.json", R"([{"Name": "resume", "When": "IN", "Interval": 300}])");
    Configuration cached;
    cached.UpdateZoneList();
    ASSERT_TRUE(cached.zoneList.has_value());
    // The file now has one zone; the 4 can only have come from the preference.
    EXPECT_EQ(cached.zoneList->size(), 4u);

    // A new version reads the resources once and replaces the preference.
    PreviousVersion("1.4.0");
    Configuration upgraded;
    // 1.4.0 differs from the running 1.5.0, so the stored text is passed over and the one-zone
    // file takes its place.
    upgraded.UpdateZoneList();
    ASSERT_TRUE(upgraded.zoneList.has_value());
    EXPECT_EQ(upgraded.zoneList->size(), 1u);
    PreviousVersion("1.5.0");
    // The file goes back to four zones while the preference holds one. The size of 1 below
    // therefore proves that the upgrade was stored and that the resource is not read again.
    Write("InterstitialZone.json", kZones);
    Configuration next;
    next.UpdateZoneList();
    ASSERT_TRUE(next.zoneList.has_value());
    EXPECT_EQ(next.zoneList->size(), 1u);

    // A broken preference changes nothing and does not fall back to the resources.
    engine::PlayerPrefs::SetString("InterstitialZone", "[]");
    Configuration broken;
    broken.UpdateZoneList();
    // The file still holds four valid zones at this point, so an empty result shows that a broken
    // preference blocks the resources. It stays that way until the preference or the version
    // changes.
    EXPECT_FALSE(broken.zoneList.has_value());
    EXPECT_TRUE(Logged("zone is null or empty!!"));
}

TEST_F(ConfigurationTest, TheLocaleAndVariantFilesAreTriedFirstWhenSwitchedOn) {
    using V = std::vector<std::string>;
    // Without the switch, neither locale nor variant plays a part and the plain name is the only
    // candidate.
    EXPECT_EQ(Configuration::ZoneResourceCandidates(), V{"InterstitialZone"});
    Ads::RuntimeAdConfig::EnableInterstitialVariantForCountry("B");
    // The order is from the most specific name to the plain one, and UpdateZoneList takes the
    // earlier candidate when it exists.
    EXPECT_EQ(Configuration::ZoneResourceCandidates(),
              (V{"InterstitialZone_en_B", "InterstitialZone_en", "InterstitialZone"}));
    // An empty variant still counts as switched on. The locale name then appears twice, because
    // the variant part adds nothing to the first candidate.
    Ads::RuntimeAdConfig::EnableInterstitialVariantForCountry("");
    EXPECT_TRUE(Ads::RuntimeAdConfig::IsInterstitialVariantEnabled());
    EXPECT_EQ(Ads::RuntimeAdConfig::InterstitialTestVariant(), "");
    EXPECT_EQ(Configuration::ZoneResourceCandidates(),
              (V{"InterstitialZone_en", "InterstitialZone_en", "InterstitialZone"}));

    UseOwnAssets();
    Write("InterstitialZone.json", kZones);
    Write("InterstitialZone_en.json", R"([{"Name": "resume", "When": "IN", "Interval": 90}])");
    Configuration config;
    config.UpdateZoneList();
    ASSERT_TRUE(config.zoneList.has_value());
    // Both files exist: one zone for the locale and four in the plain file. The size of 1 shows
    // that the locale file was taken.
    EXPECT_EQ(config.zoneList->size(), 1u);

    TivraPlatform::NativeInterface::ResetForTests();
    // An empty locale stands for a device that gives none. The names then lose the locale part but
    // keep the variant, and the plain name fills the last two places.
    native_->locale = "";
    Ads::RuntimeAdConfig::EnableInterstitialVariantForCountry("B");
    EXPECT_EQ(Configuration::ZoneResourceCandidates(),
              (V{"InterstitialZone_B", "InterstitialZone", "InterstitialZone"}));
    EXPECT_TRUE(Logged("Configuration :: GetVariantSuffix : userLocale is null or empty"));
}

// Counts how often the configuration calls its updaters. It is registered by address, so it must
// stay alive until it is removed.
struct CountingUpdater final : Ads::IZoneUpdater {
    int calls = 0;
    std::int32_t UpdateZone() override {
        ++calls;
        return 0;
    }
};

TEST_F(ConfigurationTest, NoResourceOrAnEmptyOneLeavesTheListAndTheUpdatersStillRun) {
    UseOwnAssets();
    CountingUpdater updater;
    // The list of updaters is static and reaches configurations created later, such as the two
    // below.
    Configuration::ZoneUpdaters().Add(&updater);
    Configuration none;
    none.UpdateZoneList();
    EXPECT_FALSE(none.zoneList.has_value());
    EXPECT_TRUE(Logged("Configuration :: UpdateZoneListByResource : InterstitialZone is null"));

    Write("InterstitialZone.json", "[]");
    Configuration empty;
    empty.UpdateZoneList();
    EXPECT_FALSE(empty.zoneList.has_value());
    EXPECT_TRUE(Logged("Configuration.LoadZoneList zonelist Load done and empty!!"));
    // An empty list is not stored. A stored one would be read in place of the resources next time
    // and would block them.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("InterstitialZone"));
    // The updater is a local object while the list is static; leaving it registered would keep a
    // pointer to a dead object.
    Configuration::ZoneUpdaters().Remove(&updater);
    // One call for each UpdateZoneList, although neither update produced a list. Updaters must
    // therefore cope with an unset zoneList.
    EXPECT_EQ(updater.calls, 2);
}

TEST_F(ConfigurationTest, ZoneLookUpsTakeTheFirstExactMatchInTheDirection) {
    Configuration config;
    // With no list loaded the look-up answers nothing and does not fail.
    EXPECT_EQ(config.GetZoneByCondition("resume", true), std::nullopt);
    config.zoneList = Configuration::LoadZoneListByJson(kZones);
    console_->Clear();
    // Two zones fit this name and direction; the one with 90 stands first in the list, so the one
    // with 120 is not used.
    EXPECT_EQ(config.GetZoneByCondition("ClearPopup", false)->Interval, 90);
    EXPECT_EQ(config.GetZoneByCondition("ClearPopup", true)->Interval, 30);
    EXPECT_EQ(config.GetZoneByCondition("resume", true)->Interval, 60);
    // The resume zone is for IN only, so the name alone is not a match.
    EXPECT_EQ(config.GetZoneByCondition("resume", false), std::nullopt);
    EXPECT_EQ(config.GetZoneByCondition("Resume", true), std::nullopt);
    EXPECT_TRUE(Logged("Configuration.GetZoneByCondition resume, IN"));
    EXPECT_TRUE(Logged("Configuration.GetZoneByCondition ClearPopup, OUT"));
    // The count is taken before the IsMatchCondition calls, to prove that they answer without
    // writing the look-up's log line.
    std::size_t lines = Count("Configuration.GetZoneByCondition");
    EXPECT_TRUE(config.IsMatchCondition("resume", true));
    EXPECT_FALSE(config.IsMatchCondition("Resume", true));
    EXPECT_EQ(Count("Configuration.GetZoneByCondition"), lines);
}

TEST_F(ConfigurationTest, OrdersByFilterValidateAndTheVersionCheck) {
    auto config = Configuration::LoadFromJson(kValid);
    ASSERT_NE(config, nullptr);
    // A missing network means any network. If nothing fits, the answer is no value and not an
    // empty list, so test it before using front().
    EXPECT_EQ(config->GetOrdersByFilter(AdType::INTERSTITIAL, std::nullopt), std::nullopt);
    EXPECT_EQ(config->GetOrdersByFilter(AdType::BANNER, "unity"), std::nullopt);
    EXPECT_EQ(config->GetOrdersByFilter(AdType::VIDEO, std::nullopt)->front().primaryKey, "kv");

    // LoadFromJson does not fill the zones, so a freshly loaded configuration fails validation
    // until a list is set.
    EXPECT_EQ(config->Validate(), "Error: zoneList is null");
    config->zoneList = std::vector<InterstitialZone>{{"resume", When::IN, 60}};
    EXPECT_EQ(config->Validate(), "success");
    // The mixed case is deliberate: the message shows "admob", so the mediation is lower-cased
    // before the check.
    config->mediation = "AdMob";
    // Changing one order is enough; the message names the type and network of the order that does
    // not fit.
    config->order[0].adNetwork = "unity";
    EXPECT_EQ(config->Validate(),
              "Error: Order AdType:BANNER, Network:unity, Mediation:admob order's network must be equal to "
              "mediation!");

    EXPECT_TRUE(config->GetVersionChanged());  // "1.0.0" against 1.5.0
    engine::PlayerPrefs::SetString("CurrentVersion", "1.5.0");
    // The profile was not reset in between, so the stored version is read at the time of the call.
    EXPECT_FALSE(config->GetVersionChanged());
}

TEST_F(ConfigurationTest, TheRemotePromotionRecordAsJson) {
    Ads::RemotePromotion record{12, 5};
    EXPECT_EQ(record.ToString(), R"({"interstitialTriggerLevel":12,"rewardDailyLimit":5})");
    // A field that is absent from the text reads as 0, so the record cannot tell absent from zero.
    auto read = Ads::RemotePromotion::FromJson(R"({"rewardDailyLimit": 3})");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->interstitialTriggerLevel, 0);
    EXPECT_EQ(read->rewardDailyLimit, 3);
    // An array is refused even though it is valid JSON; the record has to be an object.
    EXPECT_EQ(Ads::RemotePromotion::FromJson("[1]"), std::nullopt);
}

}  // namespace
