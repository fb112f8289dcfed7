/*
 * Checks what the static NativeInterface facade adds around whichever implementation is installed:
 * argument messages, recover points, fixed values on failure, and cached answers. RecordingImpl
 * stands in for the device and notes each operation together with the number of recover points set
 * by then, which is how the order of the two is proved. Tablet and DPI checks run against a
 * scripted Java side instead. The last two tests look at the answers of DummyExt and MacExt
 * themselves.
 */
#include <cmath>
#include <functional>

#include "platform/native/DummyExt.h"
#include "platform/native/MacExt.h"
#include "tests/platform/native/NativeTestSupport.h"

namespace {

using native_testing::NativeTest;
using TivraModule::TivraConstants;
using TivraPlatform::NativeInterface;

// Records which operations reached it and how many recover points were set by then; can be
// told to fail every call.
class RecordingImpl final : public TivraPlatform::NativeInterfaceBase {
  public:
    // The list belongs to the fixture and is only borrowed, so it must outlive this object.
    explicit RecordingImpl(const std::vector<std::string>* points) : points_(points) {}

    // May be switched in the middle of a test, since Hit reads it on each call.
    bool fail = false;
    // Must hold at least one entry: with none, size() - 1 wraps around and the index below runs
    // past the end.
    std::vector<std::string> localeAnswers{"KR"};
    std::vector<std::pair<std::string, std::size_t>> hits;  // name, recover points set before
    float dpi = 0;

    void Hit(const std::string& name) {
        // The hit is stored before the throw, so a failing call still counts as having reached the
        // device.
        hits.emplace_back(name, points_->size());
        if (fail) throw std::runtime_error("device failed in " + name);
    }

    std::string GetCurrentLocaleID() override {
        Hit("GetCurrentLocaleID");
        // The current call is already in hits, so asked is at least 1 and asked - 1 is a valid
        // index. With answers "", "JP", "US" the calls give "", "JP", "US", and from then on "US"
        // again, because the index stops at the last entry. Clearing hits starts the sequence
        // over.
        std::size_t asked = 0;
        for (auto& hit : hits) asked += hit.first == "GetCurrentLocaleID" ? 1 : 0;
        std::size_t at = std::min(asked - 1, localeAnswers.size() - 1);
        return localeAnswers[at];
    }
    // In these one-line overrides the comma operator runs Hit first and then yields the value, so
    // a throw from Hit means no value is returned.
    std::int32_t GetAndroidAPILevel() override { return Hit("GetAndroidAPILevel"), 33; }
    std::int32_t GetBundleVersionCode() override { return Hit("GetBundleVersionCode"), 7; }
    bool CanOpenURL(const std::string&) override { return Hit("CanOpenURL"), true; }
    std::int32_t HasPermission(const std::string&) override { return Hit("HasPermission"), 2; }
    engine::Vector2 GetDeviceSize() override { return Hit("GetDeviceSize"), engine::Vector2{3, 4}; }
    float GetAvailableMemoryByMegabytes() override { return Hit("GetAvailableMemoryByMegabytes"), 12.0f; }
    std::string GetWebViewVersion() override { return Hit("GetWebViewVersion"), "99"; }
    std::int32_t OpenURL(const std::string&) override { return Hit("OpenURL"), TivraConstants::Success; }
    std::int32_t OpenStore(const std::string&) override { return Hit("OpenStore"), TivraConstants::Success; }
    std::int32_t OpenReviewPage(const std::string&) override {
        return Hit("OpenReviewPage"), TivraConstants::Success;
    }
    std::int32_t ShowWebPage(const std::string&) override {
        return Hit("ShowWebPage"), TivraConstants::Success;
    }
    std::int32_t ChoosePhotoAlbum(TextureCallback) override {
        return Hit("ChoosePhotoAlbum"), TivraConstants::Success;
    }
    std::int32_t SystemAlert(const std::string&, const std::string&, const std::string&, const std::string&,
                             AlertCallback) override {
        return Hit("SystemAlert"), TivraConstants::Success;
    }
    std::int32_t ShowAlertWithLinks(const std::string&, const std::string&, const std::string&,
                                    const std::vector<std::string>&, const std::vector<std::string>&,
                                    AlertCallback) override {
        return Hit("ShowAlertWithLinks"), TivraConstants::Success;
    }
    // The overloads of ShowShare share one name in hits, as do those of ShowAlert, so a test can
    // tell that the operation was reached but not through which overload.
    std::int32_t ShowShare(const std::string&, const std::string&) override {
        return Hit("ShowShare"), TivraConstants::Success;
    }
    std::int32_t ShowShare(const std::string&, const std::string&, ShareCallback) override {
        return Hit("ShowShare"), TivraConstants::Success;
    }
    std::int32_t ShowShare(const std::string&, const std::string&, const engine::Texture2D*,
                           ShareCallback) override {
        return Hit("ShowShare"), TivraConstants::Success;
    }
    std::int32_t SelectAlbum(std::int32_t, std::int32_t, const std::string&, PathCallback) override {
        return Hit("SelectAlbum"), TivraConstants::Success;
    }
    std::int32_t GrantPermission(const std::string&, PermissionCallback) override {
        return Hit("GrantPermission"), TivraConstants::Success;
    }
    // The callbacks are ignored here and in the other overrides, so a test that uses this class
    // never gets an answer to an alert.
    std::int32_t ShowAlert(const std::string&, const std::string&, const std::string&,
                           AlertCallback) override {
        return Hit("ShowAlert"), TivraConstants::Success;
    }
    std::int32_t ShowAlert(const std::string&, const std::string&, const std::string&, const std::string&,
                           AlertCallback) override {
        return Hit("ShowAlert"), TivraConstants::Success;
    }

  private:
    const std::vector<std::string>* points_;
};

class NativeInterfaceTest : public NativeTest {
  protected:
    void SetUp() override {
        NativeTest::SetUp();
        // Created after the base SetUp, which removes any installed implementation. The pointer
        // goes to the base fixture's list, and impl_ is destroyed before that list because derived
        // members go first.
        impl_ = std::make_shared<RecordingImpl>(&recoverPoints_);
        NativeInterface::SetImplementation(impl_);
    }
    bool Reached(const std::string& name) const {
        for (auto& hit : impl_->hits)
            if (hit.first == name) return true;
        return false;
    }
    std::shared_ptr<RecordingImpl> impl_;
};

struct CheckCase {
    const char* operation;
    // The call is wrapped so that the loop can clear the console and the hits just before it runs.
    std::function<void()> call;
    const char* message;
};

TEST_F(NativeInterfaceTest, EachFailedArgumentCheckLogsItsMessageAndTheCallStillGoesThrough) {
    // Each row breaks one argument and leaves the others valid, so the expected message can come
    // only from that check. The texts must match what the facade logs letter for letter. The
    // number and type of the arguments select the overload, which is why some operations appear
    // twice.
    const std::vector<CheckCase> cases = {
        {"CanOpenURL", [] { NativeInterface::CanOpenURL(""); },
         "NativeInterface.CanOpenURL url instance is null or empty"},
        {"HasPermission", [] { NativeInterface::HasPermission(""); },
         "NativeInterface.HasPermission permission instance is null or empty"},
        {"OpenURL", [] { NativeInterface::OpenURL(""); },
         "NativeInterface.OpenURL url instance is null or empty"},
        {"OpenReviewPage", [] { NativeInterface::OpenReviewPage(""); },
         "NativeInterface.OpenReviewPage appid instance is null or emtpy"},
        {"OpenStore", [] { NativeInterface::OpenStore(""); },
         "NativeInterface.OpenStore appid instance is null or emtpy"},
        {"SystemAlert", [] { NativeInterface::SystemAlert("", "m", "ok", "no", nullptr); },
         "NativeInterface.SystemAlert title instance is null or empty"},
        {"SystemAlert", [] { NativeInterface::SystemAlert("t", "m", "", "no", nullptr); },
         "NativeInterface.SystemAlert positiveButton instance is null or empty"},
        {"ShowAlertWithLinks", [] { NativeInterface::ShowAlertWithLinks("", "m", "ok", {}, {}, nullptr); },
         "NativeInterface.ShowAlertWithLinks title instance is null or empty"},
        {"ShowAlertWithLinks", [] { NativeInterface::ShowAlertWithLinks("t", "m", "", {}, {}, nullptr); },
         "NativeInterface.ShowAlertWithLinks positiveButton instance is null or empty"},
        {"ShowWebPage", [] { NativeInterface::ShowWebPage(""); },
         "NativeInterface.ShowWebPage url instance is null or empty"},
        {"ShowShare", [] { NativeInterface::ShowShare("", "m"); },
         "NativeInterface.ShowShare title instance is null or empty"},
        {"ShowShare", [] { NativeInterface::ShowShare("t", "", nullptr); },
         "NativeInterface.ShowShare message instance is null or empty"},
        {"SelectAlbum", [] { NativeInterface::SelectAlbum(1, 1, "", nullptr); },
         "NativeInterface.SelectAlbum fileName instance is null or empty"},
        {"GrantPermission", [] { NativeInterface::GrantPermission("", nullptr); },
         "NativeInterface.GrantPermission permission instance is null or empty"},
        {"ShowAlert", [] { NativeInterface::ShowAlert("", "m", "ok", nullptr); },
         "NativeInterface.ShowAlert title instance is null or empty"},
        {"ShowAlert", [] { NativeInterface::ShowAlert("t", "", "ok", "no", nullptr); },
         "NativeInterface.ShowAlert message instance is null or empty"},
    };
    for (const auto& c : cases) {
        // Both records are emptied for each row; otherwise a repeated operation such as
        // SystemAlert would pass on the hit of the row before.
        console_->Clear();
        impl_->hits.clear();
        c.call();
        EXPECT_TRUE(Logged(c.message)) << c.message;
        // A failed check only logs: the device must still be called with the bad argument.
        EXPECT_TRUE(Reached(c.operation)) << c.operation;
    }
}

TEST_F(NativeInterfaceTest, SystemAlertDoesNotCheckTheMessage) {
    NativeInterface::SystemAlert("t", "", "ok", "no", nullptr);
    // The bare prefix is searched for, so a message about any of the arguments would fail the
    // test, not just one about the message text.
    EXPECT_FALSE(Logged("NativeInterface.SystemAlert"));
    EXPECT_TRUE(Reached("SystemAlert"));
}

struct PointCase {
    const char* operation;
    std::function<std::int32_t()> call;
    const char* point;  // null: none
};

TEST_F(NativeInterfaceTest, EachActionRecordsItsRecoverPointBeforeTheDeviceIsCalled) {
    // ShowAlertWithLinks records its point only after start-up has finished, so without this its
    // row would find an empty list.
    initialized_ = true;
    // The recorded names are not always the operation names: SystemAlert and ShowAlertWithLinks
    // share "alert", while OpenStore and GrantPermission record nothing.
    const std::vector<PointCase> cases = {
        {"OpenURL", [] { return NativeInterface::OpenURL("https://a"); }, "openurl"},
        {"OpenReviewPage", [] { return NativeInterface::OpenReviewPage("app"); }, "openReviewPage"},
        {"OpenStore", [] { return NativeInterface::OpenStore("app"); }, nullptr},
        {"SystemAlert", [] { return NativeInterface::SystemAlert("t", "m", "ok", "no", nullptr); }, "alert"},
        {"ShowAlertWithLinks",
         [] { return NativeInterface::ShowAlertWithLinks("t", "m", "ok", {}, {}, nullptr); }, "alert"},
        {"ShowWebPage", [] { return NativeInterface::ShowWebPage("https://a"); }, "webpage"},
        {"ChoosePhotoAlbum", [] { return NativeInterface::ChoosePhotoAlbum(nullptr); }, "photoalbum"},
        {"ShowShare", [] { return NativeInterface::ShowShare("t", "m"); }, "showshare"},
        {"ShowShare", [] { return NativeInterface::ShowShare("t", "m", nullptr, nullptr); }, "showshare"},
        {"SelectAlbum", [] { return NativeInterface::SelectAlbum(1, 1, "f", nullptr); }, "selectalbum"},
        {"GrantPermission", [] { return NativeInterface::GrantPermission("p", nullptr); }, nullptr},
        {"ShowAlert", [] { return NativeInterface::ShowAlert("t", "m", "ok", nullptr); }, "showalert"},
        {"ShowAlert", [] { return NativeInterface::ShowAlert("t", "m", "ok", "no", nullptr); }, "showalert"},
    };
    for (const auto& c : cases) {
        recoverPoints_.clear();
        impl_->hits.clear();
        EXPECT_EQ(c.call(), TivraConstants::Success) << c.operation;
        // Stops the test here if the count is wrong, because hits[0] is read below.
        ASSERT_EQ(impl_->hits.size(), 1u) << c.operation;
        if (c.point) {
            // The list holds the point alone and no "<cleared>", as RecordingImpl never answers.
            EXPECT_EQ(recoverPoints_, std::vector<std::string>{c.point}) << c.operation;
            // The hit carries the number of points at the moment of the call: 1 means the point
            // was already there, and 0 would mean the device was called first.
            EXPECT_EQ(impl_->hits[0].second, 1u)
                << c.operation << " called the device before the recover point";
        } else {
            EXPECT_TRUE(recoverPoints_.empty()) << c.operation;
        }
    }
}

TEST_F(NativeInterfaceTest, AlertWithLinksRecordsNoRecoverPointBeforeStartUpFinished) {
    initialized_ = false;
    // Same call as in the table above, but with start-up unfinished: the point is left out and the
    // alert still reaches the device.
    NativeInterface::ShowAlertWithLinks("t", "m", "ok", {"terms"}, {"https://t"}, nullptr);
    EXPECT_TRUE(recoverPoints_.empty());
    EXPECT_TRUE(Reached("ShowAlertWithLinks"));
}

TEST_F(NativeInterfaceTest, AFailingDeviceGivesTheFixedValueOfEachResultType) {
    impl_->fail = true;
    // An exception from the device never leaves the facade; it becomes a value that depends on the
    // operation. The two integer getters differ: the API level gives -999999999, while the version
    // code gives Fail. Strings become nullopt, so a caller can tell a failure from an empty text.
    EXPECT_EQ(NativeInterface::GetAndroidAPILevel(), -999999999);
    EXPECT_EQ(NativeInterface::GetBundleVersionCode(), TivraConstants::Fail);
    EXPECT_EQ(NativeInterface::HasPermission("p"), TivraConstants::Fail);
    EXPECT_EQ(NativeInterface::GetAvailableMemoryByMegabytes(), -1.0e9f);
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), std::nullopt);
    EXPECT_EQ(NativeInterface::GetWebViewVersion(), std::nullopt);
    EXPECT_FALSE(NativeInterface::CanOpenURL("https://a"));
    engine::Vector2 size = NativeInterface::GetDeviceSize();
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_EQ(size.y, 0.0f);
    EXPECT_EQ(NativeInterface::OpenURL("https://a"), TivraConstants::Fail);
    // The text of the exception must end up in the log, since the returned value does not say what
    // went wrong.
    EXPECT_TRUE(Logged("device failed in GetAndroidAPILevel"));
}

TEST_F(NativeInterfaceTest, TheLocaleIsAskedAgainOnlyWhileTheCacheIsEmpty) {
    // The first answer is empty and does not count as cached, so the second call asks again and
    // gets "JP". The third is served from the cache, which leaves two hits and "US" unused.
    impl_->localeAnswers = {"", "JP", "US"};
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "");
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "JP");
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "JP");
    EXPECT_EQ(impl_->hits.size(), 2u);
}

TEST_F(NativeInterfaceTest, AFailedLocaleReadKeepsTheCache) {
    impl_->localeAnswers = {"JP"};
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "JP");
    // The device would now throw, yet the answer stays "JP". With an empty cache the same failure
    // gives nullopt, as the test of the fixed values shows.
    impl_->fail = true;
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "JP");
}

// The display metrics chain of the fake: activity -> window manager -> display -> metrics.
void ScriptMetrics(engine::FakeJavaSide& fake, int width, int height, float xdpi, float ydpi) {
    fake.Script(engine::FakeJavaSide::kActivityClass, "getWindowManager",
                [](engine::FakeJavaSide& side, engine::JavaHandle, const engine::JavaArgs&) {
                    return engine::JavaValue(side.NewObject("android.view.WindowManager"));
                });
    fake.Script("android.view.WindowManager", "getDefaultDisplay",
                [](engine::FakeJavaSide& side, engine::JavaHandle, const engine::JavaArgs&) {
                    return engine::JavaValue(side.NewObject("android.view.Display"));
                });
    // The values are captured by copy, because the script runs long after this function has
    // returned.
    fake.Script("android.view.Display", "getMetrics",
                [=](engine::FakeJavaSide& side, engine::JavaHandle, const engine::JavaArgs& args) {
                    // As on Android, getMetrics returns nothing and fills in the object passed to
                    // it, so the sizes are written to the caller's own object. The pixel sizes are
                    // ints and the densities floats, as in DisplayMetrics.
                    engine::JavaHandle metrics = args.at(0).AsObject();
                    side.SetField(metrics, "widthPixels", width);
                    side.SetField(metrics, "heightPixels", height);
                    side.SetField(metrics, "xdpi", xdpi);
                    side.SetField(metrics, "ydpi", ydpi);
                    return engine::JavaValue();
                });
}

struct TabletCase {
    int width, height;
    // Used for both xdpi and ydpi, so the pixels are taken as square.
    float dpi;
    bool tablet;
};

TEST_F(NativeInterfaceTest, IsTabletFromTheDiagonalAtSixInches) {
    // The fixture starts off Android, where IsTablet answers false without looking at the screen.
    TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
    // 1080 x 1920 at 420 dpi: 5.25 in; at 320 dpi: 6.89 in; 1440 x 1920 at 400 dpi: exactly 6.0 in.
    const TabletCase cases[] = {{1080, 1920, 420, false}, {1080, 1920, 320, true}, {1440, 1920, 400, true}};
    for (const auto& c : cases) {
        // Each row starts from a reset facade, so that nothing kept for the previous screen
        // decides the next answer.
        NativeInterface::ResetForTests();
        ScriptMetrics(*fake_, c.width, c.height, c.dpi, c.dpi);
        EXPECT_EQ(NativeInterface::IsTablet(), c.tablet) << c.width << "x" << c.height << "@" << c.dpi;
    }
}

TEST_F(NativeInterfaceTest, IsTabletOffAndroidReadsNoMetrics) {
    EXPECT_FALSE(NativeInterface::IsTablet());
    // The count shows that the platform is checked before any Java object is made; the result
    // alone would not, since false is also the answer for a small screen.
    EXPECT_EQ(fake_->CountCalls("android.util.DisplayMetrics", engine::FakeJavaSide::kConstructor), 0u);
}

TEST_F(NativeInterfaceTest, ScreenDPIAsksTheDeviceOnceAndKeepsOnlyPositiveReadings) {
    TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
    // With xdpi at 400 and ydpi at 0, the answer of 0 shows that ydpi is the one used.
    ScriptMetrics(*fake_, 1080, 1920, 400, 0);  // a zero reading first
    EXPECT_EQ(NativeInterface::ScreenDPI(), 0.0f);
    auto made = fake_->CallsTo("android.util.DisplayMetrics", engine::FakeJavaSide::kConstructor);
    // The handle of this single metrics object is needed below to change its field directly,
    // without another getMetrics call.
    ASSERT_EQ(made.size(), 1u);
    fake_->SetField(made[0].object, "ydpi", 411.0f);
    // The new value is seen although no second object is made, so the facade reads the field again
    // from the object it already has.
    EXPECT_EQ(NativeInterface::ScreenDPI(), 411.0f);  // the zero was not kept
    fake_->SetField(made[0].object, "ydpi", 500.0f);
    EXPECT_EQ(NativeInterface::ScreenDPI(), 411.0f);  // the first positive one is
    EXPECT_EQ(fake_->CountCalls("android.util.DisplayMetrics", engine::FakeJavaSide::kConstructor), 1u);
}

TEST_F(NativeTest, DummyExtAnswersTheBaseDefaults) {
    // Uses the plain base fixture, as no RecordingImpl is wanted here.
    NativeInterface::SetImplementation(std::make_shared<TivraPlatform::DummyExt>());
    bool called = false;
    EXPECT_EQ(NativeInterface::GetCurrentLocaleID(), "KR");
    EXPECT_TRUE(NativeInterface::CanOpenURL("https://a"));
    EXPECT_TRUE(NativeInterface::HasCamera());
    // This is a positive number, unlike the -1.0e9 of a failed read, so a check for enough memory
    // passes on a platform that cannot measure it.
    EXPECT_EQ(NativeInterface::GetUsedMemoryByMegabytes(), 1.0e9f);
    EXPECT_EQ(NativeInterface::GetAvailableMemoryByMegabytes(), 1.0e9f);
    EXPECT_EQ(NativeInterface::GetWebViewVersion(), "Unknown");
    EXPECT_EQ(NativeInterface::VendorIdentifier(), "empty");
    // This one reports Success although the callback is never run, as the check on called below
    // shows.
    EXPECT_EQ(NativeInterface::ShowAlert("t", "m", "ok", [&](bool) { called = true; }),
              TivraConstants::Success);
    // Not shown, so not a success: callers would wait for an answer that never comes.
    EXPECT_EQ(NativeInterface::SystemAlert("Title", "m", "ok", "no", [&](bool) { called = true; }),
              TivraConstants::Fail);
    EXPECT_EQ(NativeInterface::ShowAlertWithLinks("Links", "m", "ok", {"a"}, {"https://a"},
                                                  [&](bool) { called = true; }),
              TivraConstants::Fail);
    EXPECT_FALSE(called);
    EXPECT_TRUE(Logged("SystemAlertWithLinks Links Fail : Not Impl."));
    EXPECT_TRUE(Logged("SystemAlert Title Fail : Not Impl."));
    bool albumAnswered = false;
    // The flag turns true only if the callback runs and receives null, so a missing answer fails
    // as well. The photo callback is answered at once, unlike the alert callbacks above.
    NativeInterface::ChoosePhotoAlbum(
        [&](engine::Texture2D* texture) { albumAnswered = texture == nullptr; });
    EXPECT_TRUE(albumAnswered);
    EXPECT_TRUE(Logged("ChoosePhotoAlbum is not implemented here"));
}

TEST_F(NativeTest, MacExtVendorIdIsTheDeviceNameWithoutSpacesAndParentheses) {
    auto mac = std::make_shared<TivraPlatform::MacExt>();
    TivraPlatform::MacExt::SetDeviceNameProvider([] { return std::string("Kim's Mac (2)\tPro"); });
    // The spaces, the tab and both parentheses are dropped, while the apostrophe and the digit
    // stay.
    EXPECT_EQ(mac->VendorIdentifier(), "Kim'sMac2Pro");
    TivraPlatform::MacExt::SetDeviceNameProvider(
        []() -> std::string { throw std::runtime_error("no name"); });
    // The same object is asked again and follows the new provider, so the name is not cached. An
    // exception from the provider turns into the fixed name.
    EXPECT_EQ(mac->VendorIdentifier(), "MacExt");
    // The provider is static and the fixture's Reset does not touch MacExt, so it has to be
    // removed here or it would remain for later tests.
    TivraPlatform::MacExt::SetDeviceNameProvider(nullptr);
}

}  // namespace
