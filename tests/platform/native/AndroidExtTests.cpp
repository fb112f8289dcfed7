/*
 * Runs AndroidExt against a fake Java side that returns scripted values, records each call and
 * lets a test invoke the listener as the device would. A typical test scripts the Java classes,
 * calls AndroidExt directly or through the NativeInterface facade, delivers an answer with Answer,
 * and then checks the returned code, the recorded calls and the log. AndroidExt keeps static state
 * such as the locale and the extension instance, so some tests reset it partway. Recorded calls
 * add up within a test, which is why many checks compare counts with an earlier reading.
 */
#include <atomic>
#include <thread>

#include "engine/render/Texture2D.h"
#include "platform/native/DeviceId.h"
#include "platform/native/NativeInterfaceManager.h"
#include "tests/platform/native/NativeTestSupport.h"

namespace {

using engine::FakeJavaSide;
using engine::JavaArgs;
using engine::JavaHandle;
using engine::JavaValue;
using native_testing::NativeTest;
using TivraModule::TivraConstants;
using TivraPlatform::AndroidExt;
using TivraPlatform::NativeInterface;
using TivraPlatform::StoreType;

constexpr const char* kExt = AndroidExt::ExtensionClass;
constexpr const char* kListener = TivraPlatform::NativeInterfaceManager::InterfaceName;
constexpr const char* kAdClient = "com.google.android.gms.ads.identifier.AdvertisingIdClient";

// Puts the platform in its Android state and installs a fresh AndroidExt behind the facade. The
// same object stays reachable as ext_, so a test can use either route.
class AndroidExtTest : public NativeTest {
  protected:
    void SetUp() override {
        NativeTest::SetUp();
        TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
        // The provider reads store_ at the time of the call, so a test can switch stores by
        // assigning the member after SetUp.
        AndroidExt::SetStoreTypeProvider([this] { return store_; });
        ext_ = std::make_shared<AndroidExt>();
        NativeInterface::SetImplementation(ext_);
    }

    // Calls the listener the Android layer holds, as the device would.
    void Answer(const std::string& method, const JavaArgs& args = {}) {
        // The listener exists only after some call has handed one to the Java side, so a test has
        // to make its request before it answers.
        JavaHandle listener = fake_->LastProxy(kListener);
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(listener);
        fake_->InvokeProxy(listener, method, args);
    }

    // The lookup takes two steps, as on a device: the client class returns an info object, and
    // getId on that object gives the id. Passing an empty JavaValue makes getId answer null.
    void ScriptAdvertisingId(const JavaValue& id) {
        fake_->Script(kAdClient, "getAdvertisingIdInfo", [](FakeJavaSide& side, JavaHandle, const JavaArgs&) {
            return JavaValue(side.NewObject("AdInfo"));
        });
        fake_->Script("AdInfo", "getId", id);
    }

    StoreType store_ = StoreType::GoogleStore;
    std::shared_ptr<AndroidExt> ext_;
};

// There is one slot for a pending alert callback. A second alert is refused with Fail before it
// reaches the Java side, so the call count stays at 1, and the refused callback is not queued.
// Answering the first alert frees the slot.
TEST_F(AndroidExtTest, AlertsComeOneAtATime) {
    std::vector<bool> answers;
    auto record = [&](bool positive) { answers.push_back(positive); };
    EXPECT_EQ(ext_->ShowAlert("t", "m", "OK", "No", record), TivraConstants::Success);
    EXPECT_EQ(ext_->ShowAlert("t2", "m2", "OK", "No", record), TivraConstants::Fail);
    EXPECT_TRUE(Logged("alertCallBack is not null!! 2nd call is ignored.."));
    EXPECT_EQ(fake_->CountCalls(kExt, "showAlert"), 1u);

    Answer("alertButtonClicked", {"OK"});
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(ext_->ShowAlert("t3", "m3", "OK", "No", record), TivraConstants::Success);
    EXPECT_EQ(fake_->CountCalls(kExt, "showAlert"), 2u);
    auto shown = fake_->CallsTo(kExt, "showAlert");
    // Index 1 is the third alert, because the refused one left no record.
    EXPECT_EQ(shown[1].args, (JavaArgs{"t3", "m3", "OK", "No"}));
}

// One device answer: the two button texts, the listener method that reports it, and the bool the
// callback should receive.
struct ClickCase {
    const char* positive;
    const char* negative;
    const char* method;
    const char* clicked;  // null: no argument
    bool expected;
};

// The device reports the text of the clicked button, and the callback gets true when that text
// equals the positive one. With two equal texts the buttons cannot be told apart, so a click on
// Same answers true and a message is logged. A cancel carries no text and answers false.
TEST_F(AndroidExtTest, OnlyThePositiveTextAnswersTrue) {
    const ClickCase cases[] = {
        {"OK", "No", "alertButtonClicked", "OK", true},       {"OK", "No", "alertButtonClicked", "No", false},
        {"OK", "No", "alertButtonCanceled", nullptr, false},  {"OK", "", "alertButtonClicked", "OK", true},
        {"Same", "Same", "alertButtonClicked", "Same", true},
    };
    for (const auto& c : cases) {
        std::optional<bool> answer;
        // Stops the test if the alert is refused, since the answer of an earlier case must already
        // have freed the slot.
        ASSERT_EQ(
            ext_->ShowAlert("t", "m", c.positive, c.negative, [&](bool positive) { answer = positive; }),
            TivraConstants::Success);
        if (c.clicked) {
            Answer(c.method, {c.clicked});
        } else {
            Answer(c.method);
        }
        EXPECT_EQ(answer, c.expected) << c.positive << "/" << c.negative << " " << c.method;
    }
    // Only the Same/Same case logs this; the empty negative text next to OK does not.
    EXPECT_EQ(CountLogged("are the same text"), 1u);
    EXPECT_TRUE(Logged("alertCanceledEvent"));
    EXPECT_TRUE(Logged("alertButtonClickedEvent: No"));
}

// The callback runs on the thread that delivers the answer and is not moved to the thread that
// asked. Callers that touch shared state in it have to allow for that.
TEST_F(AndroidExtTest, AnAnswerFromAnotherThreadReachesTheCallbackAndFreesTheSlot) {
    std::atomic<bool> answer{false};
    std::thread::id answeredOn;
    ext_->ShowAlert("t", "m", "OK", "No", [&](bool positive) {
        // Stored before the atomic flag, and read below only after the flag has been loaded, so
        // the plain thread id is passed between the threads in order.
        answeredOn = std::this_thread::get_id();
        answer = positive;
    });
    fake_->InvokeProxyOnThread(fake_->LastProxy(kListener), "alertButtonClicked", {"OK"});
    EXPECT_TRUE(answer);
    EXPECT_NE(answeredOn, std::this_thread::get_id());
    // Success shows that the answer freed the slot although it came from another thread. A null
    // callback is accepted.
    EXPECT_EQ(ext_->ShowAlert("t", "m", "OK", "No", nullptr), TivraConstants::Success);
}

// The slot has to be freed on two failure paths: when the callback throws, and when the Java call
// throws. In the first the exception is logged and does not escape into the listener; in the
// second ShowAlert returns Fail, and the next alert is accepted.
TEST_F(AndroidExtTest, AFailingCallbackOrAFailedShowDoesNotBlockLaterAlerts) {
    ext_->ShowAlert("t", "m", "OK", "No", [](bool) { throw std::runtime_error("caller failed"); });
    Answer("alertButtonClicked", {"OK"});
    EXPECT_TRUE(Logged("caller failed"));
    EXPECT_EQ(ext_->ShowAlert("t", "m", "OK", "No", [](bool) {}), TivraConstants::Success);
    // Frees the slot, so that the Fail below comes from the scripted exception and not from a
    // pending alert.
    Answer("alertButtonCanceled");

    fake_->ScriptThrow(kExt, "showAlert", "layer down");
    EXPECT_EQ(ext_->ShowAlert("t", "m", "OK", "No", [](bool) {}), TivraConstants::Fail);
    // Replaces the throwing script with one that returns null, which is enough for the alert to
    // count as shown.
    fake_->Script(kExt, "showAlert", JavaValue());
    EXPECT_EQ(ext_->ShowAlert("t", "m", "OK", "No", [](bool) {}), TivraConstants::Success);
}

// Both forms use the same showAlert call with an empty fourth argument in place of a negative
// text. No answer is given between the two, so an alert without a callback does not hold the slot.
// The empty message is logged, but the alert is still shown.
TEST_F(AndroidExtTest, OneButtonAndSystemAlertsPassTheEmptyNegativeText) {
    ext_->ShowAlert("t", "m", "OK", nullptr);
    ext_->SystemAlert("t", "", "OK", "", nullptr);
    auto shown = fake_->CallsTo(kExt, "showAlert");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].args[3], JavaValue(""));
    EXPECT_EQ(shown[1].args[3], JavaValue(""));
    EXPECT_TRUE(Logged("AndroidExt.SystemAlert message instance is null or empty"));
}

// The platform check comes before any Java call, so the fake records nothing at all. A null album
// callback makes no difference to the result.
TEST_F(AndroidExtTest, AlertsOffAndroidFailWithoutCallingTheDevice) {
    TivraPlatform::AndroidRuntime::SetRunningOnAndroid(false);
    EXPECT_EQ(ext_->ShowAlert("t", "m", "OK", "No", [](bool) {}), TivraConstants::Fail);
    EXPECT_EQ(ext_->ShowShare("t", "m"), TivraConstants::Fail);
    EXPECT_EQ(ext_->SelectAlbum(1, 1, "f", nullptr), TivraConstants::Fail);
    EXPECT_TRUE(fake_->Calls().empty());
}

TEST_F(AndroidExtTest, AlertWithLinksPassesLinksAndUrls) {
    ext_->ShowAlertWithLinks("t", "m", "OK", {"terms"}, {"https://t"}, nullptr);
    auto shown = fake_->CallsTo(kExt, "showAlertWithLinks");
    ASSERT_EQ(shown.size(), 1u);
    // The Java method takes the button text last, after both lists, while the C++ call has it
    // before them.
    EXPECT_EQ(shown[0].args, (JavaArgs{"t", "m", std::vector<std::string>{"terms"},
                                       std::vector<std::string>{"https://t"}, "OK"}));
}

struct LocaleCase {
    const char* country;
    const char* language;
    const char* expected;
};

TEST_F(AndroidExtTest, LocaleIsTheCountryElseTheLanguage) {
    // The case with both texts empty has to stay last, because the checks after the loop start
    // from a locale that has not been kept.
    const LocaleCase cases[] = {{"KR", "ko", "KR"}, {"", "ko", "ko"}, {"", "", ""}};
    for (const auto& c : cases) {
        // Drops the locale kept by the previous case, which would otherwise be returned without
        // asking Java again.
        AndroidExt::ResetForTests();
        fake_->Script("java.util.Locale", "getDefault", [](FakeJavaSide& side, JavaHandle, const JavaArgs&) {
            return JavaValue(side.NewObject("java.util.Locale"));
        });
        fake_->Script("java.util.Locale", "getCountry", c.country);
        fake_->Script("java.util.Locale", "getLanguage", c.language);
        EXPECT_EQ(ext_->GetCurrentLocaleID(), c.expected);
        EXPECT_TRUE(Logged(std::string("Current Locale : ") + c.expected));
    }
    // The empty answer is asked again; a non-empty one is kept.
    std::size_t asked = fake_->CountCalls("java.util.Locale", "getDefault");
    ext_->GetCurrentLocaleID();
    EXPECT_EQ(fake_->CountCalls("java.util.Locale", "getDefault"), asked + 1);
    fake_->Script("java.util.Locale", "getCountry", "JP");
    EXPECT_EQ(ext_->GetCurrentLocaleID(), "JP");
    EXPECT_EQ(ext_->GetCurrentLocaleID(), "JP");
    // Counted from asked: one lookup for the empty answer, one for the first JP, and none for the
    // second JP, which makes asked + 2.
    EXPECT_EQ(fake_->CountCalls("java.util.Locale", "getDefault"), asked + 2);
}

// Off Android a fixed value is returned; no Java locale is scripted here.
TEST_F(AndroidExtTest, LocaleOffAndroidIsKR) {
    TivraPlatform::AndroidRuntime::SetRunningOnAndroid(false);
    EXPECT_EQ(ext_->GetCurrentLocaleID(), "KR");
}

// An id as Java returns it, the value callers should see, and the logged reason when the id is
// rejected. A null warning marks a valid id.
struct AdIdCase {
    JavaValue id;
    const char* expected;
    const char* warning;
};

// An unusable advertising id is turned into the text empty, not into an empty string, and the
// reason is logged. A null id and an empty one are treated alike, and the all-zero id is rejected
// as a default value.
TEST_F(AndroidExtTest, AdvertisingIdValidity) {
    const AdIdCase cases[] = {
        {"38400000-8cf0-11bd-b23e-10b96e40000d", "38400000-8cf0-11bd-b23e-10b96e40000d", nullptr},
        {"", "empty", "AdvertiserIdentifier : advertising_id is null"},
        {JavaValue(), "empty", "AdvertiserIdentifier : advertising_id is null"},
        {"00000000-0000-0000-0000-000000000000", "empty",
         "AdvertiserIdentifier : advertising_id is default value"},
    };
    for (const auto& c : cases) {
        // Clears the log so that a warning from an earlier case cannot satisfy this one; two of
        // the cases expect the same text.
        console_->Clear();
        ScriptAdvertisingId(c.id);
        EXPECT_EQ(AndroidExt::GetAdvertiserIdentifier(), c.expected);
        if (c.warning) {
            EXPECT_TRUE(console_->Contains(engine::LogType::Warning,
                                           std::string("AndroidExt.AdvertiserIdentifier fail : ")));
            EXPECT_TRUE(Logged(c.warning)) << c.warning;
        } else {
            EXPECT_TRUE(Logged(std::string("AndroidExt.AdvertiserIdentifier : ") + c.expected));
        }
    }
    fake_->Script(kAdClient, "getAdvertisingIdInfo", JavaValue());
    EXPECT_EQ(AndroidExt::GetAdvertiserIdentifier(), "empty");
    EXPECT_TRUE(Logged("AdInfo is null"));
    // The info object is still scripted as null, yet the logged reason is now the activity, so the
    // activity is checked first.
    fake_->SetActivity({});
    EXPECT_EQ(AndroidExt::GetAdvertiserIdentifier(), "empty");
    EXPECT_TRUE(Logged("currentActivity is null"));
    // Through the base the advertiser id stays "empty".
    TivraPlatform::NativeInterfaceBase& base = *ext_;
    EXPECT_EQ(base.AdvertiserIdentifier(), "empty");
}

// On the Amazon store the id comes from a secure setting and not from the advertising client,
// which is left unscripted here. The setting's name is the second argument of getString, after the
// content resolver.
TEST_F(AndroidExtTest, AmazonReadsTheSecureSetting) {
    store_ = StoreType::AmazonStore;
    fake_->Script("android.provider.Settings$Secure", "getString", "amzn-id-1");
    EXPECT_EQ(AndroidExt::GetAdvertiserIdentifier(), "amzn-id-1");
    EXPECT_EQ(fake_->CallsTo("android.provider.Settings$Secure", "getString")[0].args[1],
              JavaValue("advertising_id"));
}

// With no usable advertising id a GUID is generated and marked with a suffix: 36 characters plus
// the 5 of _GUID, 41 in all. It is saved in PlayerPrefs and returned from then on, even after a
// valid advertising id becomes available.
TEST_F(AndroidExtTest, DeviceUniqueIdIsKeptOnceValid) {
    ScriptAdvertisingId("");
    std::string first = AndroidExt::StaticAdvertiserIdentifier();
    EXPECT_EQ(first.size(), 36u + 5u);
    EXPECT_EQ(first.substr(36), "_GUID");
    EXPECT_EQ(engine::PlayerPrefs::GetString("DeviceUniqueId"), first);
    ScriptAdvertisingId("38400000-8cf0-11bd-b23e-10b96e40000d");
    std::size_t asked = fake_->CountCalls(kAdClient, "getAdvertisingIdInfo");
    EXPECT_EQ(AndroidExt::StaticAdvertiserIdentifier(), first);
    // The count does not move, so a valid stored id is returned without asking the Java client at
    // all.
    EXPECT_EQ(fake_->CountCalls(kAdClient, "getAdvertisingIdInfo"), asked);

    // A stored value that is not a valid id is replaced.
    for (const char* stored : {"empty", "00000000-0000-0000-0000-000000000000"}) {
        engine::PlayerPrefs::SetString("DeviceUniqueId", stored);
        // The client is asked again here, and its valid id is returned without the suffix.
        EXPECT_EQ(AndroidExt::StaticAdvertiserIdentifier(), "38400000-8cf0-11bd-b23e-10b96e40000d");
    }
}

TEST_F(AndroidExtTest, VendorIdIsTheLowerCaseMd5OfTheDeviceId) {
    // Storing an id first skips the advertising lookup and gives the hash a known input; the
    // expected text is the published MD5 test value for abc.
    engine::PlayerPrefs::SetString("DeviceUniqueId", "abc");
    EXPECT_EQ(ext_->VendorIdentifier(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NativeInterface::VendorIdentifier(), "900150983cd24fb0d6963f7d28e17f72");
}

// An image share that lacks permission returns Fail, yet the text share is still shown, so Fail
// does not mean that the user saw nothing. The intent route is not taken, which the missing
// startActivity call confirms.
TEST_F(AndroidExtTest, ImageShareWithoutPermissionFallsBackToTheTextShare) {
    engine::Texture2D texture(2, 2);
    // State 1 also asks the user for the permission, while state 0 does not. Neither lets the
    // image through; state 2, used in the next test, does.
    for (int state : {1, 0}) {
        fake_->Script(kExt, "HasPermission", state);
        // Read before the call because both passes of the loop add to the same counters.
        std::size_t grants = fake_->CountCalls(kExt, "grantPermission");
        std::size_t shares = fake_->CountCalls(kExt, "showShare");
        EXPECT_EQ(ext_->ShowShare("t", "m", &texture, [](bool) {}), TivraConstants::Fail);
        EXPECT_EQ(fake_->CountCalls(kExt, "showShare"), shares + 1);
        EXPECT_EQ(fake_->CountCalls(kExt, "grantPermission"), grants + (state == 1 ? 1 : 0));
        EXPECT_EQ(fake_->CallsTo(kExt, "HasPermission").back().args[0],
                  JavaValue("android.permission.WRITE_EXTERNAL_STORAGE"));
    }
    EXPECT_EQ(fake_->CountCalls(FakeJavaSide::kActivityClass, "startActivity"), 0u);
}

TEST_F(AndroidExtTest, ImageShareWithPermissionSendsAnIntentWithTheFile) {
    const char* intent = "android.content.Intent";
    // The fake has no values for the Intent constants, so each gets a recognisable text that the
    // extras can be matched against.
    for (const char* field : {"ACTION_SEND", "EXTRA_SUBJECT", "EXTRA_TITLE", "EXTRA_TEXT", "EXTRA_STREAM"}) {
        fake_->SetStaticField(intent, field, std::string("android.intent.") + field);
    }
    fake_->Script(kExt, "HasPermission", 2);
    // Answers for the Java File object only. Whether the image was really written is checked on
    // disk further down.
    fake_->Script("java.io.File", "exists", true);
    fake_->Script("android.net.Uri", "fromFile", [](FakeJavaSide& side, JavaHandle, const JavaArgs&) {
        return JavaValue(side.NewObject("android.net.Uri"));
    });
    engine::Texture2D texture(2, 2);
    EXPECT_EQ(ext_->ShowShare("t", "m", &texture, [](bool) {}), TivraConstants::Success);
    auto path = engine::ApplicationInfo::persistentDataPath() / "shot.png";
    // The texture is saved as shot.png in the persistent data folder, and the same path is handed
    // to the Java File constructor.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(fake_->CallsTo("java.io.File", FakeJavaSide::kConstructor)[0].args[0],
              JavaValue(path.string()));
    auto extras = fake_->CallsTo(intent, "putExtra");
    // Subject, title, text and stream are added in that order, so the message is at index 2 and
    // the file at index 3.
    ASSERT_EQ(extras.size(), 4u);
    EXPECT_EQ(extras[0].args, (JavaArgs{"android.intent.EXTRA_SUBJECT", "t"}));
    EXPECT_EQ(extras[2].args, (JavaArgs{"android.intent.EXTRA_TEXT", "m"}));
    EXPECT_EQ(extras[3].args[0], JavaValue("android.intent.EXTRA_STREAM"));
    EXPECT_EQ(fake_->CallsTo(intent, "setType")[0].args[0], JavaValue("image/*"));
    EXPECT_EQ(fake_->CountCalls(FakeJavaSide::kActivityClass, "startActivity"), 1u);
}

TEST_F(AndroidExtTest, ShareAndPermissionAnswersReachTheirCallbacksThroughTheOneListener) {
    std::optional<bool> canceled;
    std::optional<int> granted;
    ext_->ShowShare("t", "m", [&](bool c) { canceled = c; });
    ext_->GrantPermission("android.permission.CAMERA", [&](std::int32_t g) { granted = g; });
    // The share's answer comes after the permission request replaced the listener: still routed.
    Answer("showShareClosed", {true});
    Answer("OnPermissionGranted", {2});
    EXPECT_EQ(canceled, true);
    EXPECT_EQ(granted, 2);
    // Both requests share one proxy, and the name of the method called decides which callback
    // receives the answer. The values pass through unchanged: true for the closed share and 2 for
    // the permission.
    EXPECT_EQ(fake_->ProxyCount(kListener), 1u);
    EXPECT_EQ(fake_->CallsTo(kExt, "grantPermission")[0].args[0], JavaValue(fake_->Activity()));
    EXPECT_TRUE(Logged("AndroidExt.PermissionRequestCallback : permissionGranted - 2"));
}

// What one store type should cause: the number of calls to the Java OpenStore method, and the
// address opened instead, if there is one.
struct StoreCase {
    StoreType store;
    std::size_t openStoreCalls;
    const char* url;  // opened with the engine's opener, or null
};

// The Google store goes through the Java extension and the Amazon store through an amzn address.
// The other two types do neither and still return Success, so the result does not tell a caller
// that a store page was opened.
TEST_F(AndroidExtTest, StoreLinksPerStoreType) {
    std::vector<std::string> opened;
    engine::ApplicationInfo::SetUrlLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const StoreCase cases[] = {
        {StoreType::GoogleStore, 1, nullptr},
        {StoreType::AmazonStore, 0, "amzn://apps/android?p=com.korvane.hexmerge"},
        {StoreType::None, 0, nullptr},
        {StoreType::AppleStore, 0, nullptr},
    };
    for (const auto& c : cases) {
        store_ = c.store;
        // Pass 0 uses OpenStore and pass 1 OpenReviewPage; both have to behave the same for each
        // store.
        for (int review = 0; review < 2; ++review) {
            opened.clear();
            std::size_t before = fake_->CountCalls(kExt, "OpenStore");
            std::int32_t result = review ? ext_->OpenReviewPage("com.korvane.hexmerge")
                                         : ext_->OpenStore("com.korvane.hexmerge");
            EXPECT_EQ(result, TivraConstants::Success);
            EXPECT_EQ(fake_->CountCalls(kExt, "OpenStore") - before, c.openStoreCalls);
            EXPECT_EQ(opened, c.url ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        }
    }
}

// A null version and a failing call give different texts: Java NotFound for null, which is also
// what an unscripted call yields here, and an empty string when the checker throws.
TEST_F(AndroidExtTest, WebViewVersionAnswersJavaNotFoundForNull) {
    EXPECT_EQ(ext_->GetWebViewVersion(), "Java NotFound");
    fake_->Script(AndroidExt::WebViewCheckerClass, "GetWebViewVersion", "120.0.6099");
    EXPECT_EQ(ext_->GetWebViewVersion(), "120.0.6099");
    fake_->ScriptThrow(AndroidExt::WebViewCheckerClass, "GetWebViewVersion", "checker down");
    EXPECT_EQ(ext_->GetWebViewVersion(), "");
}

TEST_F(AndroidExtTest, FailingCallsGiveTheirFailureValues) {
    fake_->ScriptThrow(kExt, "HasPermission", "layer down");
    fake_->ScriptThrow(kExt, "getPSS", "layer down");
    EXPECT_EQ(NativeInterface::HasPermission("p"), -999999999);
    // The two failure values agree: floats near one billion are 64 apart, so -999999999 converted
    // to float becomes exactly -1.0e9f.
    EXPECT_EQ(NativeInterface::GetUsedMemoryByMegabytes(), -1.0e9f);
    fake_->RemoveClass(kExt);
    // The extension instance is kept once made, so removing the class is followed by a reset to
    // force a new attempt to create it. The store provider is then set again for the calls that
    // follow.
    AndroidExt::ResetForTests();
    AndroidExt::SetStoreTypeProvider([this] { return store_; });
    EXPECT_EQ(ext_->GetBundleVersionCode(), TivraConstants::Fail);
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "korvaneext instance set fail"));
}

// The instance is created on first use and reused afterwards, so two calls run the constructor
// once. The second call logs that the instance was already set.
TEST_F(AndroidExtTest, TheExtensionInstanceIsMadeOnce) {
    fake_->Script(kExt, "GetBundleVersionCode", 42);
    EXPECT_EQ(ext_->GetBundleVersionCode(), 42);
    EXPECT_EQ(ext_->GetBundleVersionCode(), 42);
    EXPECT_EQ(fake_->CountCalls(kExt, FakeJavaSide::kConstructor), 1u);
    EXPECT_TRUE(Logged("korvaneext instance set!"));
    EXPECT_TRUE(Logged("korvaneext instance already set!"));
}

// Entries with no caller in the system: thin bridge calls.
TEST_F(AndroidExtTest, ThinBridgeEntries) {
    fake_->Script(kExt, "GetMediaVolume", 9);
    // The memory figures are scripted as 64-bit integers, while the C++ getters return them as
    // float.
    fake_->Script(kExt, "getRSS", std::int64_t{300});
    fake_->Script(kExt, "getTotalMemoryByMegabytes", std::int64_t{3800});
    fake_->Script(kExt, "getAvailableMemoryByMegabytes", std::int64_t{1200});
    fake_->SetStaticField("android.os.Build$VERSION", "SDK_INT", 34);
    fake_->Script("android.hardware.Camera", "getNumberOfCameras", 2);
    fake_->Script(kExt, "GetDeviceSize", [](FakeJavaSide& side, JavaHandle, const JavaArgs&) {
        JavaHandle point = side.NewObject("android.graphics.Point");
        side.SetField(point, "x", 1080);
        side.SetField(point, "y", 2340);
        return JavaValue(point);
    });
    fake_->Script(FakeJavaSide::kActivityClass, "getPackageManager",
                  [](FakeJavaSide& side, JavaHandle, const JavaArgs&) {
                      return JavaValue(side.NewObject("android.content.pm.PackageManager"));
                  });
    fake_->Script("android.content.pm.PackageManager", "hasSystemFeature", true);
    fake_->Script(
        FakeJavaSide::kActivityClass, "getWindowManager",
        [](FakeJavaSide& side, JavaHandle, const JavaArgs&) { return JavaValue(side.NewObject("wm")); });
    fake_->Script("wm", "getDefaultDisplay", [](FakeJavaSide& side, JavaHandle, const JavaArgs&) {
        return JavaValue(side.NewObject("display"));
    });
    // getMetrics fills the object passed to it and returns nothing, so the script writes fields on
    // its first argument. The object is reached from the activity through the window manager and
    // the display. ydpi is 401 beside an xdpi of 400, so reading the wrong field would show.
    fake_->Script("display", "getMetrics", [](FakeJavaSide& side, JavaHandle, const JavaArgs& args) {
        JavaHandle m = args.at(0).AsObject();
        side.SetField(m, "density", 2.75f);
        side.SetField(m, "densityDpi", 440);
        side.SetField(m, "heightPixels", 2340);
        side.SetField(m, "widthPixels", 1080);
        side.SetField(m, "scaledDensity", 2.75f);
        side.SetField(m, "xdpi", 400.0f);
        side.SetField(m, "ydpi", 401.0f);
        return JavaValue();
    });

    EXPECT_EQ(AndroidExt::GetMediaVolume(), 9);
    // A negative volume is only logged: the call still succeeds, and -1 reaches the Java side
    // unchanged.
    EXPECT_EQ(AndroidExt::SetMediaVolume(-1), TivraConstants::Success);
    EXPECT_TRUE(Logged("AndroidExt.SetMediaVolume volume instance is less than 0"));
    EXPECT_EQ(fake_->CallsTo(kExt, "SetMediaVolume")[0].args, JavaArgs{-1});
    EXPECT_EQ(AndroidExt::MakePlusOneButton("https://a", "inline", 2, 10, 20), TivraConstants::Success);
    EXPECT_EQ(fake_->CallsTo(kExt, "makePlusOneButton")[0].args,
              (JavaArgs{"https://a", "inline", 2, 10, 20}));
    EXPECT_EQ(AndroidExt::RemovePlusOneButton(), TivraConstants::Success);
    EXPECT_EQ(fake_->CountCalls(kExt, "removePlusOneButton"), 1u);
    EXPECT_TRUE(AndroidExt::HasSystemFeature("android.hardware.nfc"));
    EXPECT_TRUE(Logged("AndroidExt.hasSystemFeature for android.hardware.nfc returned True"));
    EXPECT_EQ(ext_->GetRSSMemoryByMegabytes(), 300.0f);
    EXPECT_EQ(ext_->GetTotalMemoryByMegabytes(), 3800.0f);
    EXPECT_EQ(ext_->GetAvailableMemoryByMegabytes(), 1200.0f);
    EXPECT_EQ(ext_->GetAndroidAPILevel(), 34);
    EXPECT_TRUE(ext_->HasCamera());
    EXPECT_TRUE(Logged("AndroidExt.Camera.getNumberOfCameras : 2"));
    engine::Vector2 size = ext_->GetDeviceSize();
    EXPECT_EQ(size.x, 1080.0f);
    EXPECT_EQ(size.y, 2340.0f);
    EXPECT_EQ(TivraPlatform::DisplayMetricsAndroid::DensityDPI(), 440);
    EXPECT_EQ(TivraPlatform::DisplayMetricsAndroid::WidthPixels(), 1080);
    EXPECT_EQ(TivraPlatform::DisplayMetricsAndroid::YDPI(), 401.0f);
    EXPECT_EQ(TivraPlatform::DisplayMetricsAndroid::Density(), 2.75f);

    TivraPlatform::AndroidRuntime::SetRunningOnAndroid(false);
    // Drops the metrics read above, so that the height off Android is 0 and not the earlier 2340.
    TivraPlatform::DisplayMetricsAndroid::ResetForTests();
    EXPECT_EQ(AndroidExt::MakePlusOneButton("https://a", "inline", 2, 10, 20), TivraConstants::Fail);
    EXPECT_EQ(AndroidExt::RemovePlusOneButton(), TivraConstants::Fail);
    EXPECT_EQ(TivraPlatform::DisplayMetricsAndroid::HeightPixels(), 0);
}

// A cancel logs no path and does not run the callback, which stays registered. The success that
// follows without a new request therefore still reaches it, and a caller that needs to know about
// a cancel cannot learn it from this callback.
TEST_F(AndroidExtTest, AlbumPickAnswersThePathAndCancelKeepsTheCallback) {
    std::vector<std::string> paths;
    EXPECT_EQ(ext_->SelectAlbum(256, 256, "pick.png", [&](const std::string& p) { paths.push_back(p); }),
              TivraConstants::Success);
    EXPECT_EQ(fake_->CallsTo(kExt, "selectAlbum")[0].args, (JavaArgs{256, 256, "pick.png"}));
    Answer("selectAlbumCanceled");
    EXPECT_TRUE(paths.empty());
    Answer("selectAlbumSucceeded", {"/sdcard/pick.png"});
    EXPECT_EQ(paths, std::vector<std::string>{"/sdcard/pick.png"});
}

}  // namespace
