// The TCF reader over each store it runs on: the desktop's default preferences (where the UMP
// stand-in writes) and Android's shared preferences over the fake Java side.
#include <map>
#include <variant>

#include "consent/CMPDataAccess.h"
#include "consent/NativeDataStore.h"
#include "engine/bridge/FakeJavaSide.h"
#include "tests/consent/ConsentTestWorld.h"

namespace {

using Consent::CMPDataAccess;
using engine::FakeJavaSide;
using engine::JavaValue;

// The name is used both to create the preferences object and to script its getters. The two must
// match, or calls on the object would not find their scripts.
constexpr const char* kPrefsClass = "android.content.SharedPreferences";
// The reader asks Java for this name and appends "_preferences" to get the name of the preferences
// file.
constexpr const char* kPackage = "com.korvane.hexmerge";

// Android's shared preferences as the fake Java side holds them.
struct FakeSharedPreferences {
    // The position of a value's type inside Tcf::Value matters: the getters below take 0 for int,
    // 1 for float and 2 for string.
    std::map<std::string, Tcf::Value> values;

    // The scripts keep a pointer to this object, so it must stay in place for as long as the fake
    // can be called. Values added to the map later are still seen, because the map is searched on
    // each call.
    void Script(FakeJavaSide& side) {
        side.Script(FakeJavaSide::kActivityClass, "getPackageName", JavaValue(kPackage));
        // A new object is handed out on each call, so a test can check that the object taken by
        // one particular read was released.
        side.Script(FakeJavaSide::kActivityClass, "getSharedPreferences",
                    [](FakeJavaSide& s, engine::JavaHandle, const engine::JavaArgs&) {
                        return JavaValue(s.NewObject(kPrefsClass));
                    });
        // Makes a getter for one type from its index in the variant, so the three Java methods
        // share the same lookup and type check.
        auto getter = [this](int index) {
            return [this, index](FakeJavaSide&, engine::JavaHandle, const engine::JavaArgs& args) {
                auto at = values.find(args.at(0).AsString());
                // An absent key gives back the caller's default, the second Java argument.
                if (at == values.end()) return args.at(1);
                // The type is compared, not converted. The text "300" has index 2, so getInt,
                // which expects 0, throws for it as Android's own preferences would.
                if (static_cast<int>(at->second.index()) != index)
                    throw engine::JavaException("java.lang.ClassCastException: wrong type for " + at->first);
                return std::visit([](const auto& v) { return JavaValue(v); }, at->second);
            };
        };
        side.Script(kPrefsClass, "getInt", getter(0));
        side.Script(kPrefsClass, "getFloat", getter(1));
        side.Script(kPrefsClass, "getString", getter(2));
    }
};

// Runs the same tests over the desktop and the Android store. Put and Remove hide which one is in
// use, so the expectations have to hold for both.
class TcfReaderTest : public consent_test::ConsentWorld, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        ConsentWorld::SetUp();
        Tcf::DefaultPreferences::UseMemoryForTests(true);
        if (Android()) {
            fake_ = std::make_shared<FakeJavaSide>();
            shared_.Script(*fake_);
            engine::JavaBridge::Install(fake_);
            // Installing the fake and the store is not enough. Without this flag the Android store
            // answers defaults and makes no Java call.
            TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
            Consent::NativeDataStore::SetImpl(std::make_shared<Consent::AndroidNativeDataStore>());
        }
    }
    void TearDown() override {
        engine::JavaBridge::Install(nullptr);
        ConsentWorld::TearDown();
    }
    bool Android() const { return std::string(GetParam()) == "android"; }
    void Put(const std::string& key, Tcf::Value value) {
        if (Android())
            shared_.values[key] = value;
        else
            Tcf::DefaultPreferences::PutAll({{key, value}});
    }

    // Clears the key from both stores without asking which is active, since erasing an absent key
    // from the map does nothing.
    void Remove(const std::string& key) {
        shared_.values.erase(key);
        Tcf::DefaultPreferences::Remove(key);
    }

    std::shared_ptr<FakeJavaSide> fake_;
    FakeSharedPreferences shared_;
};

TEST_P(TcfReaderTest, NothingStoredGivesEveryDefault) {
    // The defaults are not uniform: -1 marks the ids, the versions and the GDPR field, "AA" the
    // publisher country, 0 the two flags below and an empty string the texts.
    EXPECT_EQ(CMPDataAccess::GetCmpSdkID(), -1);
    EXPECT_EQ(CMPDataAccess::GetCmpSdkVersion(), -1);
    EXPECT_EQ(CMPDataAccess::GetPolicyVersion(), -1);
    EXPECT_EQ(CMPDataAccess::GetGDPRApplicability(), -1);
    EXPECT_EQ(CMPDataAccess::GetPublisherCC(), "AA");
    EXPECT_EQ(CMPDataAccess::GetPurposeOneTreatment(), 0);
    EXPECT_EQ(CMPDataAccess::GetUseNonStandardTexts(), 0);
    for (const std::string& text :
         {CMPDataAccess::GetTCString(), CMPDataAccess::GetVendorConsents(),
          CMPDataAccess::GetVendorLegitimateInterests(), CMPDataAccess::GetPurposeConsents(),
          CMPDataAccess::GetPurposeLegitimateInterests(), CMPDataAccess::GetSpecialFeaturesOptIns(),
          CMPDataAccess::GetPublisherRestrictions(1), CMPDataAccess::GetPublisherConsent(),
          CMPDataAccess::GetPublisherLegitimateInterests(),
          CMPDataAccess::GetPublisherCustomPurposesConsents(),
          CMPDataAccess::GetPublisherCustomPurposesLegitimateInterests()})
        EXPECT_EQ(text, "");
    EXPECT_FALSE(CMPDataAccess::IsAgreedReadFromPurposeConsent());
}

TEST_P(TcfReaderTest, OnlyTheFirstPurposeDecidesAgreement) {
    struct Case {
        std::optional<std::string> purposes;
        bool agreed;
    };
    // Only the first character counts: "0111111111" is no agreement although nine other purposes
    // are granted, and "1" alone is one. Empty and absent strings must both be handled without
    // reading a first character that is not there.
    for (const Case& c : {Case{"1", true}, Case{"1000000000", true}, Case{"0111111111", false},
                          Case{"", false}, Case{std::nullopt, false}}) {
        if (c.purposes)
            Put("IABTCF_PurposeConsents", *c.purposes);
        else
            Remove("IABTCF_PurposeConsents");
        // The absent case comes last and needs the Remove above, because the value of the case
        // before it would otherwise still be stored.
        EXPECT_EQ(CMPDataAccess::IsAgreedReadFromPurposeConsent(), c.agreed)
            << c.purposes.value_or("<absent>");
    }
}

TEST_P(TcfReaderTest, StoredValuesAreReadAfreshAndRestrictionsByPurposeId) {
    Put("IABTCF_CmpSdkID", 300);
    Put("IABTCF_PublisherCC", std::string("DE"));
    // The purpose id is appended to the key, so id 3 reads this entry while id 4 looks for another
    // key and gets the empty default.
    Put("IABTCF_PublisherRestrictions3", std::string("0120"));
    EXPECT_EQ(CMPDataAccess::GetCmpSdkID(), 300);
    EXPECT_EQ(CMPDataAccess::GetPublisherCC(), "DE");
    EXPECT_EQ(CMPDataAccess::GetPublisherRestrictions(3), "0120");
    EXPECT_EQ(CMPDataAccess::GetPublisherRestrictions(4), "");
    // The same key is written again after it has been read. Getting 7 and not 300 shows that the
    // reader keeps no copy.
    Put("IABTCF_CmpSdkID", 7);
    EXPECT_EQ(CMPDataAccess::GetCmpSdkID(), 7);
}

TEST_P(TcfReaderTest, AValueOfAnotherTypeWarnsAndGivesTheZeroValue) {
    // A number stored as text is not parsed. The reader gives 0, which differs from the -1 it
    // gives for an absent key, so the two situations can be told apart.
    Put("IABTCF_CmpSdkID", std::string("300"));
    Put("IABTCF_PublisherCC", 5);
    // The integer 1 is not the string "1". It reads as an empty string, so it does not count as
    // agreement.
    Put("IABTCF_PurposeConsents", 1);
    EXPECT_EQ(CMPDataAccess::GetCmpSdkID(), 0);
    EXPECT_EQ(CMPDataAccess::GetPublisherCC(), "");
    EXPECT_FALSE(CMPDataAccess::IsAgreedReadFromPurposeConsent());
    // Three reads meet a wrong type, so at least three warnings are due. The desktop store has to
    // use the same ClassCastException wording, as this test runs over both.
    EXPECT_GE(console_->Count(engine::LogType::Warning), 3u);
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "ClassCastException"));
}

TEST_P(TcfReaderTest, TheDumpListsEveryValueInOrder) {
    Put("IABTCF_CmpSdkID", 300);
    Put("IABTCF_gdprApplies", 1);
    Put("IABTCF_PurposeConsents", std::string("11"));
    // Restrictions are stored per purpose, and the dump has a single line for them without an id.
    // That line stays empty even when purpose 1 has a value.
    Put("IABTCF_PublisherRestrictions1", std::string("never shown"));
    // Each value takes one line that ends in a newline, the last included. Absent values appear
    // with their defaults, so the number of lines does not depend on what is stored.
    const std::string expected =
        "IABTCF_CmpSdkID: 300\nIABTCF_CmpSdkVersion: -1\nIABTCF_PolicyVersion: -1\nIABTCF_gdprApplies: 1\n"
        "IABTCF_PublisherCC: AA\nIABTCF_PurposeOneTreatment: 0\nIABTCF_UseNonStandardTexts: 0\n"
        "IABTCF_TCString: \nIABTCF_VendorConsents: \nIABTCF_VendorLegitimateInterests: \n"
        "IABTCF_PurposeConsents: 11\nIABTCF_PurposeLegitimateInterests: \nIABTCF_SpecialFeaturesOptIns: \n"
        "IABTCF_PublisherRestrictions: \nIABTCF_PublisherConsent: \n"
        "IABTCF_PublisherLegitimateInterests: \nIABTCF_PublisherCustomPurposesConsents: \n"
        "IABTCF_PublisherCustomPurposesLegitimateInterests: \n";
    EXPECT_EQ(CMPDataAccess::GetHumanReadableTCString(), expected);
}

// The parameter also serves as the test name suffix, and Android() compares it with "android", so
// renaming it here means changing that comparison too.
INSTANTIATE_TEST_SUITE_P(Stores, TcfReaderTest, ::testing::Values("desktop", "android"),
                         [](const auto& info) { return std::string(info.param); });

// Like the Android half of the fixture above, but it leaves the running-on-Android flag alone, so
// a test can look at the store both with and without it.
class AndroidStoreTest : public consent_test::ConsentWorld {
  protected:
    void SetUp() override {
        ConsentWorld::SetUp();
        fake_ = std::make_shared<FakeJavaSide>();
        shared_.Script(*fake_);
        engine::JavaBridge::Install(fake_);
        Consent::NativeDataStore::SetImpl(std::make_shared<Consent::AndroidNativeDataStore>());
    }
    void TearDown() override {
        engine::JavaBridge::Install(nullptr);
        ConsentWorld::TearDown();
    }
    std::shared_ptr<FakeJavaSide> fake_;
    FakeSharedPreferences shared_;
};

TEST_F(AndroidStoreTest, OffAndroidEveryReadIsItsDefaultWithoutAJavaCall) {
    // The value is there to be found, so the -1 below shows that the store did not look and not
    // that the key was missing.
    shared_.values["IABTCF_CmpSdkID"] = 300;
    EXPECT_EQ(CMPDataAccess::GetCmpSdkID(), -1);
    EXPECT_EQ(CMPDataAccess::GetPublisherCC(), "AA");
    Consent::AndroidNativeDataStore store;
    EXPECT_EQ(store.GetFloat("IABTCF_Any", 1.5f), 1.5f);
    EXPECT_TRUE(fake_->Calls().empty());
}

TEST_F(AndroidStoreTest, EachReadMakesTheWholeCallChainAndReleasesWhatItTook) {
    TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
    shared_.values["IABTCF_gdprApplies"] = 1;
    shared_.values["Ratio"] = 0.25f;
    EXPECT_EQ(CMPDataAccess::GetGDPRApplicability(), 1);
    Consent::AndroidNativeDataStore store;
    EXPECT_EQ(store.GetFloat("Ratio", 0.f), 0.25f);

    auto calls = fake_->Calls();
    // A read makes three calls: the package name, the preferences object, then the getter. Two
    // reads give six, with the int read at 0 to 2 and the float read at 3 to 5.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].method, "getPackageName");
    EXPECT_EQ(calls[0].object, fake_->Activity());
    EXPECT_EQ(calls[1].method, "getSharedPreferences");
    EXPECT_EQ(calls[1].args, (engine::JavaArgs{std::string(kPackage) + "_preferences", std::int32_t{0}}));
    EXPECT_EQ(calls[2].className, kPrefsClass);
    EXPECT_EQ(calls[2].method, "getInt");
    // The reader's own default travels to Java as the second argument, so -1 for an absent key
    // comes back through the getter.
    EXPECT_EQ(calls[2].args, (engine::JavaArgs{"IABTCF_gdprApplies", std::int32_t{-1}}));
    EXPECT_EQ(calls[5].method, "getFloat");
    EXPECT_EQ(calls[5].args, (engine::JavaArgs{"Ratio", 0.f}));
    // Each read took its own preferences object, so both have to be released, not just the last.
    EXPECT_TRUE(fake_->IsReleased(calls[2].object));
    EXPECT_TRUE(fake_->IsReleased(calls[5].object));
    // The activity is the bridge's own, kept for the next read.
    EXPECT_FALSE(fake_->IsReleased(fake_->Activity()));
}

TEST_F(AndroidStoreTest, AThrowingCallStillReleasesEveryObject) {
    TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
    // Takes the place of the string getter scripted in SetUp, so the failure comes after the
    // preferences object has been obtained and there is something to release.
    fake_->ScriptThrow(kPrefsClass, "getString", "java.lang.ClassCastException: boom");
    EXPECT_EQ(CMPDataAccess::GetTCString(), "");
    auto reads = fake_->CallsTo(kPrefsClass, "getString");
    // An assertion, because the next line reads the first element.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_TRUE(fake_->IsReleased(reads[0].object));
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "boom"));
}

TEST_F(AndroidStoreTest, TheDummyStoreLogsItsLineAndAnswersTheDefault) {
    Consent::DummyNativeDataStore store;
    // The dummy gives back whatever default it was passed, here 4, 2.5 and "x", whichever key is
    // asked for.
    EXPECT_EQ(store.GetInt("IABTCF_CmpSdkID", 4), 4);
    EXPECT_EQ(store.GetFloat("IABTCF_CmpSdkID", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("IABTCF_CmpSdkID", "x"), "x");
    // The whole list is compared, so each read must write exactly one line and nothing else may be
    // logged at this level.
    EXPECT_EQ(console_->Messages(engine::LogType::Log),
              (std::vector<std::string>{"this is DummyNativeDataStore :: GetInt",
                                        "this is DummyNativeDataStore :: GetFloat",
                                        "this is DummyNativeDataStore :: GetString"}));
    EXPECT_TRUE(fake_->Calls().empty());
}

}  // namespace
