/*
 * Exercises the desktop implementation of the device layer with real environment variables, files
 * and a preference store. The fixture installs one DesktopExt behind NativeInterface and also
 * keeps a pointer to it, so a test can ask it directly or go through the facade. Alerts take their
 * answers from a scripted presenter, and memory figures come from a proc tree that the test writes
 * itself. What the facade adds, such as recover points, is read back from the base fixture.
 */
#include <cstdlib>
#include <fstream>

#include "engine/render/Texture2D.h"
#include "platform/native/DesktopExt.h"
#include "tests/platform/native/NativeTestSupport.h"

namespace {

using native_testing::NativeTest;
using TivraModule::TivraConstants;
using TivraPlatform::DesktopExt;
using TivraPlatform::IDesktopAlertPresenter;
using TivraPlatform::NativeInterface;
using TivraPlatform::ScriptedAlertPresenter;

class DesktopExtTest : public NativeTest {
  protected:
    void SetUp() override {
        // The base SetUp has to run first: its Reset sets the implementation to null, which would
        // drop the one installed below.
        NativeTest::SetUp();
        presenter_ = std::make_shared<ScriptedAlertPresenter>();
        desktop_ = std::make_shared<DesktopExt>(presenter_);
        NativeInterface::SetImplementation(desktop_);
    }
    std::shared_ptr<ScriptedAlertPresenter> presenter_;
    std::shared_ptr<DesktopExt> desktop_;
};

// A null value means the variable is unset, while "" means it is set but empty; the lookup has to
// cope with both.
struct LocaleCase {
    const char* lcAll;
    const char* lang;
    const char* expected;
};

// Sets or unsets one environment variable for a scope and puts the earlier state back at the end,
// so that one case cannot leak into the next.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, because the pointer from getenv may no longer be
        // valid after setenv or unsetenv.
        const char* old = std::getenv(name);
        if (old) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // An empty old_ means the variable did not exist before, so it is removed again rather than
    // set to an empty string.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(DesktopExtTest, LocaleFromTheEnvironment) {
    // LC_ALL wins over LANG unless it is unset, empty, "C" or "POSIX". The answer is the part
    // between the underscore and the dot, so "en_GB.UTF-8@euro" gives "GB"; "de" has no underscore
    // and comes back whole. If neither variable names a locale, the answer is "KR".
    const LocaleCase cases[] = {
        {"ko_KR.UTF-8", "en_US.UTF-8", "KR"},
        {nullptr, "en_GB.UTF-8@euro", "GB"},
        {"", "de", "de"},
        {"C", "ja_JP", "JP"},
        {"POSIX", "C.UTF-8", "KR"},
        {nullptr, nullptr, "KR"},
    };
    for (const auto& c : cases) {
        ScopedEnv all("LC_ALL", c.lcAll);
        ScopedEnv lang("LANG", c.lang);
        // This asks the object directly, because NativeInterface keeps the first non-empty locale
        // and would repeat "KR" for the later cases.
        EXPECT_EQ(desktop_->GetCurrentLocaleID(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST_F(DesktopExtTest, AnswersOfTheDesktop) {
    engine::Screen::SetSize(800, 600);
    std::vector<std::string> opened;
    // The launcher records the URL and opens no browser. It holds a reference to the local vector,
    // so it must not be called after this test ends.
    engine::ApplicationInfo::SetUrlLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    engine::Vector2 size = desktop_->GetDeviceSize();
    EXPECT_EQ(size.x, 800.0f);
    EXPECT_EQ(size.y, 600.0f);
    EXPECT_FALSE(desktop_->HasCamera());
    EXPECT_EQ(desktop_->HasPermission("android.permission.CAMERA"), 2);
    EXPECT_TRUE(desktop_->CanOpenURL("https://example.com"));
    EXPECT_FALSE(desktop_->CanOpenURL("file:///etc/passwd"));
    EXPECT_EQ(desktop_->OpenStore("com.korvane.hexmerge"), TivraConstants::Success);
    EXPECT_EQ(desktop_->OpenReviewPage("com.korvane.hexmerge"), TivraConstants::Success);
    EXPECT_EQ(desktop_->OpenURL("https://example.com/a"), TivraConstants::Success);
    // The store and the review page lead to the same address with the app id appended, and the
    // entries appear in the order of the three calls.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.korvane.hexmerge",
                                        "https://play.google.com/store/apps/details?id=com.korvane.hexmerge",
                                        "https://example.com/a"}));
    EXPECT_EQ(desktop_->GetWebViewVersion(), "Unknown");
    EXPECT_EQ(desktop_->AdvertiserIdentifier(), "empty");
}

TEST_F(DesktopExtTest, MemoryFiguresFromProc) {
    auto root = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "proc";
    std::filesystem::create_directories(root / "self");
    // Each temporary stream is closed at the end of its statement, so the contents are on disk
    // before the first figure is read.
    std::ofstream(root / "self/smaps_rollup")
        << "55d0-7ffe ---p 0 00:00 0 [rollup]\nRss: 4096 kB\nPss:  2048 kB\n";
    std::ofstream(root / "self/status") << "Name:\tgame\nVmRSS:\t   4096 kB\n";
    std::ofstream(root / "meminfo")
        << "MemTotal:       16384000 kB\nMemFree: 1 kB\nMemAvailable:    8192000 kB\n";
    desktop_->SetProcRoot(root);
    // The files give kB and the answers divide by 1024: Pss 2048 gives 2, VmRSS 4096 gives 4,
    // MemTotal 16384000 gives 16000. An answer of 4 here would mean that Rss was read instead of
    // Pss.
    EXPECT_EQ(desktop_->GetUsedMemoryByMegabytes(), 2.0f);
    EXPECT_EQ(desktop_->GetRSSMemoryByMegabytes(), 4.0f);
    EXPECT_EQ(desktop_->GetTotalMemoryByMegabytes(), 16000.0f);
    EXPECT_EQ(desktop_->GetAvailableMemoryByMegabytes(), 8000.0f);
    // With no file to read, the answer is a large negative number, which cannot be mistaken for a
    // real amount.
    desktop_->SetProcRoot(root / "missing");
    EXPECT_EQ(desktop_->GetTotalMemoryByMegabytes(), -1.0e9f);
    desktop_->SetProcRoot("/proc");
    EXPECT_GT(desktop_->GetRSSMemoryByMegabytes(), 0.0f);
}

TEST_F(DesktopExtTest, TheDeviceIdIsStableInThePreferenceStore) {
    std::string first = desktop_->VendorIdentifier();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The stored text has 36 characters ahead of the suffix, while the returned id has 32. A
    // stored value shorter than 36 would make substr throw.
    EXPECT_EQ(engine::PlayerPrefs::GetString("DeviceUniqueId").substr(36), "_GUID");
    EXPECT_EQ(desktop_->VendorIdentifier(), first);
}

TEST_F(DesktopExtTest, AlertsAnswerFromScriptedRepliesAndClearTheRecoverPoint) {
    // Replies are used up in the order they were queued, and Cancel reaches the callback as false,
    // just like Negative.
    presenter_->Queue(IDesktopAlertPresenter::Reply::Negative);
    presenter_->Queue(IDesktopAlertPresenter::Reply::Cancel);
    std::vector<bool> answers;
    auto record = [&](bool positive) { answers.push_back(positive); };
    NativeInterface::ShowAlert("t", "m", "OK", "No", record);
    NativeInterface::SystemAlert("t", "m", "OK", "No", record);
    NativeInterface::ShowAlert("t", "m", "OK", record);  // nothing queued: positive
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
    // Each alert sets its point and clears it once answered, so the entries come in pairs. Here
    // initialized_ is still false, which does not stop these two operations from recording.
    EXPECT_EQ(recoverPoints_, (std::vector<std::string>{"showalert", "<cleared>", "alert", "<cleared>",
                                                        "showalert", "<cleared>"}));
    ASSERT_EQ(presenter_->Shown().size(), 3u);
    EXPECT_EQ(presenter_->Shown()[2].negativeButton, "");
    EXPECT_TRUE(Logged("DesktopExt alert \"t\": m [OK|No] -> negative"));
}

TEST_F(DesktopExtTest, ShareWritesFilesUnderTheDataFolder) {
    std::optional<bool> canceled;
    engine::Texture2D texture(2, 2);
    EXPECT_EQ(NativeInterface::ShowShare("My score", "1024!", &texture, [&](bool c) { canceled = c; }),
              TivraConstants::Success);
    auto folder = engine::ApplicationInfo::persistentDataPath() / "share";
    std::ifstream text(folder / "share.txt");
    std::string content((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "My score\n1024!\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "shot.png"));
    // An optional without a value does not equal false, so this also proves that the callback ran.
    EXPECT_EQ(canceled, false);
    EXPECT_TRUE(Logged("DesktopExt.ShowShare wrote " + (folder / "share.txt").string()));
    EXPECT_EQ(recoverPoints_, (std::vector<std::string>{"showshare", "<cleared>"}));
}

}  // namespace
