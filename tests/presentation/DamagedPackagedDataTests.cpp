// Damaged packaged files at the default log level (the loggers' local log off, so the console
// is off): each failure still reaches stderr as one line naming the file and the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/configuration/Configuration.h"
#include "presentation/localization/LocalizationManager.h"
#include "presentation/pool/Pool.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"

namespace {

using TivraModule::PoolManager;
using TivraModule::PoolSetting;

// Gives each test an empty assets folder and switches off the logs that normally feed the console,
// so that whatever reaches stderr got there without it.
class DamagedPackagedDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Resources::SetRoot(folder_.root());
        engine::TemplateRegistry::SetResourceFolder("Templates");
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        // The pooled template case goes through the pool, whose templates name their recycler
        // types; these must be known before a template is read.
        TivraModule::Recycler::EnsureRegistered();
        // What a run without --log-level gets: local logging off.
        TivraModule::TivraLogger::SetEnableLocalLog(false);
        TivraModule::Debugger::SetEnableLocalLog(false);
        // Echo is on, so silence from the console comes from the log level alone and not from a
        // muted echo.
        engine::Console::SetEchoToStderr(true);
    }
    void TearDown() override {
        // Pool managers go first, while the settings and assets they were made with are still in
        // place; one left alive would carry over into the next test.
        for (PoolManager* manager : engine::FindObjectsOfType<PoolManager>(true))
            engine::DestroyImmediate(manager->gameObject());
        PoolManager::SetSettingOverride(nullptr);
        // Puts the echo back to what the environment asks for, since the console is shared by the
        // tests that run in this process.
        engine::Console::SetEchoToStderr(std::getenv("TIVRA_TEST_ECHO") != nullptr);
        engine::Console::Reset();
        engine::Resources::SetRoot({});
    }

    testing_support::FramePump pump_;
    testing_support::TempFolder folder_{"damaged-assets"};
};

// One way to damage a file: what to write, how to make the program read it, and the words its
// error line must hold.
struct DamagedFile {
    const char* name;
    const char* file;  // under the assets root
    const char* text;
    // Runs while stderr is captured and may make checks of its own, such as that the read gave
    // null.
    std::function<void()> read;
    const char* reason;  // in the line beside the file's path
};

TEST_F(DamagedPackagedDataTest, EachDamagedFileIsOneLineOnStderrNamingItAndWhy) {
    // Both folders are made up front, before a case writes its file into them.
    std::filesystem::create_directories(folder_.root() / "Templates");
    std::filesystem::create_directories(folder_.root() / "Localization");
    const std::vector<DamagedFile> files = {
        {"a pooled template cut short", "Templates/Block.json", R"({"name": "Block", "components": [)",
         [] {
             // Hands the pool an empty setting, so this case turns on the damaged template and not
             // on pool settings.
             PoolManager::SetSettingOverride(std::make_shared<PoolSetting>());
             try {
                 TivraModule::Pool::GetItem("Block");
             } catch (const std::exception&) {
                 // the pool's own failure for a template it cannot load
             }
         },
         "not valid JSON"},
        {"a page template cut short", "Templates/PlayScene.json", R"({"name": "PlayScene", "chil)",
         [] { EXPECT_EQ(engine::TemplateRegistry::Get("PlayScene"), nullptr); }, "not valid JSON"},
        {"a template that is no object", "Templates/Shelf.json", "[1, 2]",
         [] { EXPECT_EQ(engine::TemplateRegistry::Get("Shelf"), nullptr); }, "must be a JSON object"},
        {"pool settings cut short", "KVPoolSetting.json", R"({"templates": [)",
         [] { EXPECT_EQ(PoolSetting::Load(), nullptr); }, "not valid JSON"},
        {"pool settings of the wrong shape", "KVPoolSetting.json", R"({"warmUpInfos": [{"itemName": 5}]})",
         [] { EXPECT_EQ(PoolSetting::Load(), nullptr); }, "warm-up entry"},
        {"a string table cut short", "Localization/Play.json",
         R"([{"key": "Language", "values": ["English"]},)",
         [] {
             // A new manager for each case starts without tables from the one before.
             TivraModule::LoadAllLocalizationManager manager;
             manager.Initialize();
         },
         "could not be read: parse error"},
        {"a string table with a row past its header", "Localization/Play.json",
         R"([{"key": "Language", "values": ["English"]}, {"key": "PLAY", "values": ["Play", "extra"]}])",
         [] {
             TivraModule::LoadAllLocalizationManager manager;
             manager.Initialize();
         },
         "stopped loading part-way"},
    };
    for (const auto& f : files) {
        // Adds the case name to any failure inside the loop, also to those raised within the read
        // function.
        SCOPED_TRACE(f.name);
        // The file must be on disk before the root is set again, because setting the root drops
        // what was cached and the read then finds this text.
        folder_.Write(f.file, f.text);
        engine::Resources::SetRoot(folder_.root());  // nothing cached from the case before
        engine::TemplateRegistry::SetResourceFolder("Templates");
        // An assertion that ends the test: with the console on, its echo could supply the line and
        // the check would prove nothing.
        ASSERT_FALSE(engine::Console::IsEnabled()) << "the default level switches the console off";
        ::testing::internal::CaptureStderr();
        f.read();
        // Capture ends before the checks below, so their own failure messages are not swallowed.
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string path = (folder_.root() / f.file).string();
        std::size_t naming = 0;
        std::string line;
        std::size_t start = 0;
        // Walks the captured text line by line. For "a\nb\n" it takes "a" from 0 to 1, then "b"
        // from 2 to 3, and stops at 4. Text after the last line break is not looked at, so the
        // message must end its line.
        for (std::size_t end = err.find('\n'); end != std::string::npos; end = err.find('\n', start)) {
            std::string one = err.substr(start, end - start);
            if (one.find(path) != std::string::npos) {
                // Counts lines that hold the full path; other output is allowed, but a failure
                // reported twice is not.
                ++naming;
                line = one;
            }
            start = end + 1;
        }
        EXPECT_EQ(naming, 1u) << err;
        // If no line named the file, this string is still empty and the reason check fails as
        // well.
        EXPECT_NE(line.find(f.reason), std::string::npos) << line;
        // Several cases share a path or a folder, so each removes its file and the next reads only
        // its own.
        std::filesystem::remove(folder_.root() / f.file);
    }
}

}  // namespace
