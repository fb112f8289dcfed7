// The localization core: the device language from the locale, the string table and its
// files, the language manager's saved choice, fallbacks and listeners, and the shared
// access point over the packaged "Localization" folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SystemLanguage.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/localization/LocalizationHelper.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::LogType;
using engine::PlayerPrefs;
using TivraModule::BaseLocalizationManager;
using TivraModule::DeviceLanguage;
using TivraModule::ILocalizationListener;
using TivraModule::LoadAllLocalizationManager;
using TivraModule::LoadOnlyLocalizationManager;
using TivraModule::LocalizationHelper;
using TivraModule::LocalizationString;
using TivraModule::LocalizationStringKey;
using TivraModule::TivraConstants;

// The prefs entry that holds the saved choice as the language's number, so 10 after a change to
// English. It is spelled out here, so a renamed entry, which would orphan saved choices, fails
// these tests.
constexpr const char* kLanguageKey = "TIVRAMODULE_LOCALIZATION_LANGUAGE";

// English and Korean columns, one text row per (key, english, korean).
std::string Table(const std::vector<std::vector<std::string>>& rows,
                  const std::vector<std::string>& header = {"English", "Korean"}) {
    // The header is an ordinary row with the key "Language" and has to come first, because a text
    // row ahead of it ends the load. Texts are pasted in without JSON escaping, so a row must hold
    // no quotes or backslashes; tests that need those write their JSON by hand. {{"QUIT", "Quit"}}
    // with the header {"English"} gives [{"key": "Language", "values": ["English"]}, {"key":
    // "QUIT", "values": ["Quit"]}].
    std::string out = "[{\"key\": \"Language\", \"values\": [";
    for (std::size_t i = 0; i < header.size(); ++i) out += (i ? ", \"" : "\"") + header[i] + "\"";
    out += "]}";
    for (const auto& row : rows) {
        // row[0] is read unchecked, so every row needs at least its key.
        out += ", {\"key\": \"" + row[0] + "\", \"values\": [";
        // Texts start at index 1, after the key, which is why the comma test here is i > 1 and not
        // i > 0 as in the header. A row may have fewer texts than the header has columns.
        for (std::size_t i = 1; i < row.size(); ++i) out += (i > 1 ? ", \"" : "\"") + row[i] + "\"";
        out += "]}";
    }
    return out + "]";
}

// Writes each call as "name:Old>New" into a log it borrows and does not own. Tests pass the
// fixture's log_, which the unload hook also writes to, so a single list shows the order of both.
struct RecordingListener : ILocalizationListener {
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> action;
    RecordingListener(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void OnChangeLanguage(DeviceLanguage oldLanguage, DeviceLanguage newLanguage) override {
        log->push_back(name + ":" + TivraModule::DeviceLanguageName(oldLanguage) + ">" +
                       TivraModule::DeviceLanguageName(newLanguage));
        // Runs after the entry is logged, so a listener whose action throws still shows that it
        // was reached.
        if (action) action();
    }
};

// Gives each test empty preferences, a temporary resource root and a Korean device. Korean is used
// because English is the text fallback: with an English device the two could not be told apart.
class LocalizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        engine::DeviceLocale::SetSystemLanguageOverride(DeviceLanguage::Korean);
        engine::Resources::SetRoot(folder_.root());
        // Replaces the real unloading of assets with a log entry, so tests can see whether it ran,
        // how often, and that it came after the listeners.
        BaseLocalizationManager::SetUnloadUnusedAssetsForTests([this] { log_.push_back("unload"); });
        ResetAll();
    }
    void TearDown() override {
        // The shared objects are dropped while the preferences, locale override and resource root
        // they were used with are still in place.
        ResetAll();
        // The hook captures this fixture, so it must be taken out before the fixture dies; a later
        // language change would otherwise write to a destroyed log_.
        BaseLocalizationManager::SetUnloadUnusedAssetsForTests(nullptr);
        engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
        engine::Application::SetEditorForTests(false);
        engine::Resources::SetRoot({});
        PlayerPrefs::Install(nullptr);
    }
    // These helpers keep static state that outlives a test. It is cleared on both sides of each
    // test, so nothing cached by an earlier test answers a lookup in this one.
    static void ResetAll() {
        LocalizationHelper::ResetForTests();
        TivraModule::SpriteCacheHelper::ResetForTests();
        TivraModule::MaterialCacheHelper::ResetForTests();
        TivraModule::GUIStyleCacheHelper::ResetForTests();
        TivraModule::FontAssetCacheHelper::ResetForTests();
        engine::SpriteLibrary::Clear();
    }
    void Write(const std::string& name, const std::string& text) const {
        // The name may contain folders, such as "Localization/a.json", and those have to exist
        // before the file is written.
        std::filesystem::create_directories((folder_.root() / name).parent_path());
        folder_.Write(name, text);
    }
    // The full form of a line written through the module's Debugger. Lines that reach the console
    // without this prefix, such as the broken-file error, are compared without it.
    static std::string Line(const std::string& text) { return TivraModule::Debugger::GetLogPrefix() + text; }
    // Counts messages of every log type, and a message that contains the text twice still counts
    // once.
    std::size_t CountContaining(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& m : console_.Messages())
            if (m.find(text) != std::string::npos) ++n;
        return n;
    }

    testing_support::FramePump pump_;
    testing_support::TempFolder folder_{"localization"};
    testing_support::CapturingConsole console_;
    std::vector<std::string> log_;
};

// A manager whose table the test fills directly.
class TableManager : public LoadOnlyLocalizationManager {
  public:
    LocalizationString& table() { return localizationString; }
    // Names the base class explicitly to step over the load-only manager's own version, which
    // tells no listener. Without this override the listener tests would see an empty log.
    std::int32_t OnChangeLanguage(DeviceLanguage oldLanguage, DeviceLanguage newLanguage) override {
        return BaseLocalizationManager::OnChangeLanguage(oldLanguage, newLanguage);
    }
};

TEST(DeviceLanguage, ComesFromTheLocale) {
    struct Case {
        const char* locale;
        DeviceLanguage language;
    };
    // The encoding and the "@" suffix do not matter, but for Chinese the region does: TW and HK
    // give traditional, CN and SG simplified, and no region plain Chinese. An unrecognised
    // language is Unknown, while an empty, "C" or "POSIX" locale is English.
    const Case cases[] = {
        {"ko_KR.UTF-8", DeviceLanguage::Korean},
        {"nb_NO", DeviceLanguage::Norwegian},
        {"nn_NO.UTF-8", DeviceLanguage::Norwegian},
        {"zh_TW", DeviceLanguage::ChineseTraditional},
        {"zh_HK.UTF-8", DeviceLanguage::ChineseTraditional},
        {"zh_CN.UTF-8", DeviceLanguage::ChineseSimplified},
        {"zh_SG", DeviceLanguage::ChineseSimplified},
        {"zh", DeviceLanguage::Chinese},
        {"sr_RS", DeviceLanguage::SerboCroatian},
        {"hr_HR.UTF-8", DeviceLanguage::SerboCroatian},
        {"en_US.UTF-8", DeviceLanguage::English},
        {"de_DE@euro", DeviceLanguage::German},
        {"xx_YY", DeviceLanguage::Unknown},
        {"", DeviceLanguage::English},
        {"C", DeviceLanguage::English},
        {"POSIX", DeviceLanguage::English},
        {"C.UTF-8", DeviceLanguage::English},
    };
    // Clears any forced language, so that the answer comes from the environment.
    engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
    // Both of these variables outrank LANG, so a value inherited from the shell would hide every
    // case below.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        setenv("LANG", c.locale, 1);
        EXPECT_EQ(engine::DeviceLocale::systemLanguage(), c.language) << c.locale;
    }
    // A LANG that is missing altogether gives the same answer as the empty one in the table.
    unsetenv("LANG");
    EXPECT_EQ(engine::DeviceLocale::systemLanguage(), DeviceLanguage::English);
    // The variables are added from weakest to strongest, each with a different language, so each
    // result shows which one won: LC_MESSAGES beats LANG, and LC_ALL beats both.
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    EXPECT_EQ(engine::DeviceLocale::systemLanguage(), DeviceLanguage::Japanese);
    setenv("LC_ALL", "ko_KR.UTF-8", 1);
    EXPECT_EQ(engine::DeviceLocale::systemLanguage(), DeviceLanguage::Korean);
    setenv("LC_ALL", "", 1);  // empty counts as unset
    EXPECT_EQ(engine::DeviceLocale::systemLanguage(), DeviceLanguage::Japanese);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    // These numbers are what the preferences store and what a table header may contain, so
    // renumbering the enum would change the meaning of saved choices and of existing files.
    EXPECT_EQ(static_cast<int>(DeviceLanguage::Korean), 23);
    EXPECT_EQ(static_cast<int>(DeviceLanguage::English), 10);
    EXPECT_EQ(static_cast<int>(DeviceLanguage::Hindi), 42);
    EXPECT_EQ(static_cast<int>(DeviceLanguage::Unknown), 43);
}

TEST(DeviceLanguage, HeaderValuesParseByNameOrNumber) {
    struct Case {
        const char* text;
        DeviceLanguage language;
    };
    // Names are trimmed but case-sensitive. Numbers count from 0 to 43, where 43 is Unknown
    // itself; 44, -1 and a number too big for 64 bits all end as Unknown without an error.
    const Case cases[] = {
        {"English", DeviceLanguage::English},
        {"  Korean ", DeviceLanguage::Korean},
        {"english", DeviceLanguage::Unknown},
        {"23", DeviceLanguage::Korean},
        {"0", DeviceLanguage::Afrikaans},
        {"43", DeviceLanguage::Unknown},
        {"44", DeviceLanguage::Unknown},
        {"-1", DeviceLanguage::Unknown},
        {"99999999999999999999", DeviceLanguage::Unknown},
        {"Klingon", DeviceLanguage::Unknown},
        {"", DeviceLanguage::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(TivraModule::ParseDeviceLanguage(c.text), c.language) << c.text;
}

TEST(LocalizationStringKeyTest, EqualityHashAndTextForm) {
    LocalizationStringKey play(DeviceLanguage::English, "PLAY");
    EXPECT_EQ(play, LocalizationStringKey(DeviceLanguage::English, "PLAY"));
    // Keys differ by case, so "PLAY" and "play" are separate entries.
    EXPECT_FALSE(play == LocalizationStringKey(DeviceLanguage::English, "play"));
    EXPECT_FALSE(play == LocalizationStringKey(DeviceLanguage::Korean, "PLAY"));
    // A missing key is a value of its own and does not equal a present one.
    EXPECT_FALSE(play == LocalizationStringKey(DeviceLanguage::English, std::nullopt));
    EXPECT_EQ(play.GetHashCode(), LocalizationStringKey(DeviceLanguage::English, "PLAY").GetHashCode());
    // Pins the hash of a missing key: 43 * 397 is 17071, and flipping its lowest bit gives 17070.
    EXPECT_EQ(LocalizationStringKey(DeviceLanguage::Unknown, std::nullopt).GetHashCode(), (43 * 397) ^ 1);
    EXPECT_EQ(play.ToString(), "[English, PLAY]");
}

TEST_F(LocalizationTest, FirstLaunchUsesTheDeviceLanguageAndAChoiceSurvivesARelaunch) {
    auto manager = std::make_shared<LoadAllLocalizationManager>();
    EXPECT_EQ(manager->GetLanguage(), DeviceLanguage::Korean);
    // Taking the device language does not save it, so a user who never chooses keeps following the
    // device.
    EXPECT_FALSE(PlayerPrefs::HasKey(kLanguageKey));
    EXPECT_EQ(manager->ChangeLanguage(DeviceLanguage::English), TivraConstants::Success);
    // The choice is already stored when ChangeLanguage returns; no separate save is needed.
    EXPECT_EQ(PlayerPrefs::GetInt(kLanguageKey), 10);
    // A second manager over the same preferences stands in for the relaunch. The device is still
    // Korean, so English can only come from the saved number.
    auto relaunched = std::make_shared<LoadAllLocalizationManager>();
    EXPECT_EQ(relaunched->GetLanguage(), DeviceLanguage::English);

    // A saved number that is no language falls back to the device's, with a warning.
    PlayerPrefs::SetInt(kLanguageKey, 77);
    console_.Clear();
    // Languages end at 43, so 77 is out of range. Building the manager and asking for its language
    // warn once between them.
    EXPECT_EQ(std::make_shared<LoadAllLocalizationManager>()->GetLanguage(), DeviceLanguage::Korean);
    EXPECT_EQ(console_.Count(LogType::Warning), 1u);
}

TEST_F(LocalizationTest, ChangingLanguageTellsListenersInOrderThenUnloadsOnce) {
    TableManager manager;
    // The manager is given plain pointers, so the listeners must stay alive for as long as it may
    // call them.
    RecordingListener a(&log_, "a"), b(&log_, "b");
    manager.AddListener(&a);
    manager.AddListener(&b);
    manager.AddListener(&a);  // told twice
    EXPECT_FALSE(engine::Application::isEditor());
    engine::Application::SetEditorForTests(true);
    console_.Clear();

    // Changing to the current language succeeds but does nothing else: no listener is told,
    // nothing is unloaded and nothing is saved.
    EXPECT_EQ(manager.ChangeLanguage(DeviceLanguage::Korean), TivraConstants::Success);  // the current one
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(PlayerPrefs::HasKey(kLanguageKey));
    EXPECT_TRUE(console_.Lines().empty());

    manager.ChangeLanguage(DeviceLanguage::English);
    // The second registration of a is neither dropped nor merged; it keeps its place after b. The
    // unload comes once for the whole pass, not once per listener.
    EXPECT_EQ(log_, (std::vector<std::string>{"a:Korean>English", "b:Korean>English", "a:Korean>English",
                                              "unload"}));
    // (The editor's info line goes to the module logger's info level, which the engine's
    // console does not show.)

    // Outside the editor nothing is logged; the first occurrence is removed.
    engine::Application::SetEditorForTests(false);
    // The list goes from a, b, a to b, a. Had the last occurrence been removed, the log below
    // would start with a.
    manager.RemoveListener(&a);
    log_.clear();
    console_.Clear();
    manager.ChangeLanguage(DeviceLanguage::French);
    EXPECT_EQ(log_, (std::vector<std::string>{"b:English>French", "a:English>French", "unload"}));
    EXPECT_TRUE(console_.Lines().empty());

    // A destroyed listener object is skipped.
    struct ObjectListener : engine::Component, ILocalizationListener {
        std::vector<std::string>* log = nullptr;
        void OnChangeLanguage(DeviceLanguage, DeviceLanguage) override { log->push_back("object"); }
    };
    auto* object = engine::GameObject::Create("listener");
    auto* component = object->AddComponent<ObjectListener>();
    component->log = &log_;
    // The component joins the same list as the plain listeners, and is therefore told last.
    manager.AddListener(component);
    log_.clear();
    manager.ChangeLanguage(DeviceLanguage::German);
    EXPECT_EQ(log_, (std::vector<std::string>{"b:French>German", "a:French>German", "object", "unload"}));
    // The component is destroyed without being removed from the manager, so its entry is still in
    // the list at the next change. The pass has to step over it and still reach the unload.
    engine::DestroyImmediate(object);
    log_.clear();
    manager.ChangeLanguage(DeviceLanguage::Italian);
    EXPECT_EQ(log_, (std::vector<std::string>{"b:German>Italian", "a:German>Italian", "unload"}));
}

TEST_F(LocalizationTest, AFailingOrMeddlingListenerEndsThePass) {
    struct Case {
        const char* name;
        std::function<void(TableManager&, RecordingListener&)> act;
    };
    RecordingListener extra(&log_, "extra");
    // Besides an exception, any change to the listener list during a pass ends that pass. The
    // added listener extra is not told of this change either.
    const Case cases[] = {
        {"throws", [](TableManager&, RecordingListener&) { throw std::runtime_error("listener broke"); }},
        {"adds", [&](TableManager& m, RecordingListener&) { m.AddListener(&extra); }},
        {"removes itself", [](TableManager& m, RecordingListener& self) { m.RemoveListener(&self); }},
    };
    for (const Case& c : cases) {
        // The previous case saved English. Left in place, it would make the next manager start in
        // English, and the change below would be to the current language and tell nobody.
        PlayerPrefs::DeleteAll();
        TableManager manager;
        RecordingListener first(&log_, "first"), later(&log_, "later");
        // Captures the manager, the listener and the case by reference; all three live until the
        // end of this loop round.
        first.action = [&] { c.act(manager, first); };
        manager.AddListener(&first);
        manager.AddListener(&later);
        log_.clear();
        console_.Clear();
        // The trouble is reported only as a warning. The change itself counts as successful, and
        // the new language is both current and saved.
        EXPECT_EQ(manager.ChangeLanguage(DeviceLanguage::English), TivraConstants::Success) << c.name;
        EXPECT_EQ(log_, std::vector<std::string>{"first:Korean>English"}) << c.name;  // no later, no unload
        EXPECT_EQ(console_.Count(LogType::Warning), 1u) << c.name;
        EXPECT_EQ(manager.GetLanguage(), DeviceLanguage::English) << c.name;
        EXPECT_EQ(PlayerPrefs::GetInt(kLanguageKey), 10) << c.name;
    }
}

TEST_F(LocalizationTest, InitializeTellsTheCurrentLanguageUnlessUnknown) {
    TableManager korean;
    RecordingListener a(&log_, "a");
    korean.AddListener(&a);
    // Initialize announces the starting language as a change from Unknown, so listeners need no
    // separate path for the first load.
    EXPECT_EQ(korean.Initialize(), TivraConstants::Success);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:Unknown>Korean", "unload"}));

    // This must precede the next manager, which takes its language from the device. It also relies
    // on the first Initialize having saved nothing, or the new manager would start in Korean.
    engine::DeviceLocale::SetSystemLanguageOverride(DeviceLanguage::Unknown);
    TableManager unknown;
    unknown.AddListener(&a);
    log_.clear();
    unknown.Initialize();
    // With nothing to announce, the unload is skipped as well as the listener.
    EXPECT_TRUE(log_.empty());

    // The load-only manager tells nobody, but the choice is saved.
    LoadOnlyLocalizationManager loadOnly;
    loadOnly.AddListener(&a);
    EXPECT_EQ(loadOnly.ChangeLanguage(DeviceLanguage::French), TivraConstants::Success);
    EXPECT_EQ(loadOnly.GetLanguage(), DeviceLanguage::French);
    EXPECT_EQ(PlayerPrefs::GetInt(kLanguageKey), 14);
    // The log would also show an unload, so the load-only manager does neither step.
    EXPECT_TRUE(log_.empty());
}

TEST_F(LocalizationTest, GetStringFallsBackToEnglishThenTheDefault) {
    TableManager manager;  // Korean
    // PLAY lacks Korean text, ONLY_KO lacks English, and EMPTY_EN has both columns present but
    // empty, which is not the same as a missing key.
    manager.table().LoadStringInfosFromJson(Table(
        {{"PLAY", "Play", ""}, {"EMPTY_EN", "", ""}, {"ONLY_KO", "", "한국어"}, {"BOTH", "Both", "둘 다"}}));
    // oneArgument picks the overload. With one argument the key itself is the default, so the
    // result is never null; with two, the given default comes back as it is, even when that is
    // null.
    struct Case {
        const char* key;
        std::optional<std::string> defaultValue;
        bool oneArgument;
        std::optional<std::string> expected;
        bool notFound;
    };
    const Case cases[] = {
        {"BOTH", std::nullopt, true, "둘 다", false},
        {"PLAY", std::nullopt, true, "Play", false},  // Korean empty: English
        {"ONLY_KO", std::nullopt, true, "한국어", false},
        {"EMPTY_EN", std::nullopt, true, "", false},  // English empty: the empty text, no error
        {"K", std::nullopt, true, "K", true},
        {"K", "D", false, "D", true},
        {"K", std::nullopt, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        console_.Clear();
        // The one-argument result is wrapped in an optional so that both overloads can be compared
        // with the same expected value.
        std::optional<std::string> got = c.oneArgument ? std::optional<std::string>(manager.GetString(c.key))
                                                       : manager.GetString(c.key, c.defaultValue);
        EXPECT_EQ(got, c.expected) << c.key;
        auto errors = console_.Messages(LogType::Error);
        if (c.notFound) {
            // The lookup may try Korean and then English, yet a missing key gives one error, not
            // one per language.
            ASSERT_EQ(errors.size(), 1u) << c.key;
            EXPECT_EQ(errors[0], Line(std::string("LocalizationString Not Found: ") + c.key));
        } else {
            EXPECT_TRUE(errors.empty()) << c.key;
        }
    }
    // TryGetString: the raw text of the current language only, no line.
    console_.Clear();
    // Starts with a value to show that a miss clears the output and does not leave the old text
    // behind.
    std::optional<std::string> message = "stale";
    EXPECT_FALSE(manager.TryGetString("K", message));
    EXPECT_EQ(message, std::nullopt);
    // An empty Korean text counts as found here and is returned empty, where GetString would go on
    // to "Play".
    EXPECT_TRUE(manager.TryGetString("PLAY", message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(console_.Lines().empty());
}

TEST_F(LocalizationTest, LineBreakMarkersBecomeLineBreaksOnlyThroughGetString) {
    TableManager manager;
    // The table below has an English column only, so the manager has to leave Korean before the
    // raw lookups.
    manager.ChangeLanguage(DeviceLanguage::English);
    // In a raw literal only JSON unescapes, so "\\n" reaches the table as a backslash and an n,
    // not as a line break.
    manager.table().LoadStringInfosFromJson(R"([{"key": "Language", "values": ["English"]},
        {"key": "A", "values": ["one\\ntwo"]}, {"key": "B", "values": ["one[newline]two"]},
        {"key": "C", "values": ["\\\\n[newline[newline]]\\"]}])");
    EXPECT_EQ(manager.GetString("A"), "one\ntwo");
    EXPECT_EQ(manager.GetString("B"), "one\ntwo");
    // C is stored as two backslashes, n, "[newline[newline]]" and a backslash. The second
    // backslash pairs with the n, and the inner "[newline]" is replaced; what is left around it,
    // "[newline" and "]", stays, as does the lone backslash at the end.
    EXPECT_EQ(manager.GetString("C"), "\\\n[newline\n]\\");
    std::optional<std::string> raw;
    ASSERT_TRUE(manager.TryGetString("A", raw));
    EXPECT_EQ(raw, "one\\ntwo");
    ASSERT_TRUE(manager.TryGetString("B", raw));
    EXPECT_EQ(raw, "one[newline]two");
}

TEST_F(LocalizationTest, StringTableFilesLoadUpToTheirFirstFault) {
    // One table serves all the cases, so texts add up and the checks after the loop cover every
    // file. A failed load does not remove what earlier ones added.
    LocalizationString table;
    struct Case {
        const char* name;
        std::string json;
        std::int32_t status;
        std::size_t warnings;
    };
    // A fault in a row ends the file with one warning, but the status stays Success and the rows
    // before it are kept. Only text that is not a JSON array gives Fail. A made-up header name is
    // no fault: its column is filed under Unknown.
    const Case cases[] = {
        {"good", Table({{"PLAY", "Play", "플레이"}}), TivraConstants::Success, 0},
        {"row before header",
         R"([{"key": "EARLY", "values": ["x"]}, {"key": "Language", "values": ["English"]}, {"key": "LATE", "values": ["y"]}])",
         TivraConstants::Success, 1},
        {"too many values",
         R"([{"key": "Language", "values": ["English"]}, {"key": "KEPT", "values": ["k"]},
             {"key": "WIDE", "values": ["w1", "w2"]}, {"key": "AFTER", "values": ["a"]}])",
         TivraConstants::Success, 1},
        {"not an array", R"({"key": "Language"})", TivraConstants::Fail, 1},
        {"not JSON", "[{\"key\": ", TivraConstants::Fail, 1},
        {"made-up header", R"([{"key": "Language", "values": ["English", "Elvish", "7"]},
             {"key": "ELF", "values": ["e", "elvish", "czech"]}])",
         TivraConstants::Success, 0},
    };
    for (const Case& c : cases) {
        console_.Clear();
        EXPECT_EQ(table.LoadStringInfosFromJson(c.json), c.status) << c.name;
        EXPECT_EQ(console_.Count(LogType::Warning), c.warnings) << c.name;
    }
    std::optional<std::string> text;
    EXPECT_TRUE(table.TryGetString(DeviceLanguage::Korean, "PLAY", text));
    EXPECT_FALSE(table.TryGetString(DeviceLanguage::English, "EARLY", text));
    // LATE has a valid header before it, but the load had already stopped at EARLY.
    EXPECT_FALSE(table.TryGetString(DeviceLanguage::English, "LATE", text));
    EXPECT_TRUE(table.TryGetString(DeviceLanguage::English, "KEPT", text));
    EXPECT_TRUE(table.TryGetString(DeviceLanguage::English, "WIDE", text));  // its first column went in
    EXPECT_FALSE(table.TryGetString(DeviceLanguage::English, "AFTER", text));
    // "Elvish" is no known name, so its column went to Unknown; "7" is read as a number and means
    // Czech.
    EXPECT_TRUE(table.TryGetString(DeviceLanguage::Unknown, "ELF", text));
    EXPECT_EQ(text, "elvish");
    EXPECT_TRUE(table.TryGetString(DeviceLanguage::Czech, "ELF", text));
    EXPECT_EQ(text, "czech");
    // The two-step loader reports the row fault itself.
    std::vector<TivraModule::LocalizationStringInfo> rows = {{"X", {"x"}}};
    // The row X comes before any header. The JSON loader turns this same fault into Success with a
    // warning, so a caller who needs to know of it has to use this step.
    EXPECT_EQ(table.LoadStringInfos(rows), TivraConstants::Fail);
    EXPECT_EQ(table.ClearStringInfos(), TivraConstants::Success);
    EXPECT_EQ(table.Count(), 0u);
}

TEST_F(LocalizationTest, TheFolderLoadsEveryFileAndTheFirstTextOfAKeyWins) {
    Write("Localization/a.json", Table({{"PLAY", "Play", "플레이"}}));
    Write("Localization/b.json", Table({{"PLAY", "Play again"}, {"QUIT", "Quit"}}, {"English"}));
    Write("Localization/broken.json", "{\"not\": \"rows\"}");
    // Set before the shared manager is first used, so that its current language is English and not
    // the fixture's Korean.
    engine::DeviceLocale::SetSystemLanguageOverride(DeviceLanguage::English);

    // Before Initialize the shared manager exists with an empty table.
    EXPECT_EQ(LocalizationHelper::GetString("PLAY"), "PLAY");
    EXPECT_EQ(CountContaining("LocalizationString Not Found: PLAY"), 1u);

    console_.Clear();
    LocalizationHelper::Initialize();
    // a.json is read before b.json, so its text stays and "Play again" is refused.
    EXPECT_EQ(LocalizationHelper::GetString("PLAY"), "Play");
    // QUIT follows the refused PLAY in b.json, so a duplicate key costs only its own text and does
    // not end the file as a row fault does.
    EXPECT_EQ(LocalizationHelper::GetString("QUIT"), "Quit");
    auto errors = console_.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 2u);
    // rfind with position 0 tests for a prefix, so the wording after the key is left open. The key
    // is printed in the form that LocalizationStringKey::ToString gives.
    EXPECT_EQ(errors[0].rfind(Line("exception: stringKey: '[English, PLAY]', "), 0), 0u);
    // The broken file: one line naming it and why, beside the guard's warning.
    EXPECT_EQ(errors[1].rfind("Localization: the string table '", 0), 0u) << errors[1];
    EXPECT_NE(errors[1].find("Localization/broken.json' could not be read: a string-table file is not a JSON "
                             "array of rows"),
              std::string::npos)
        << errors[1];
    EXPECT_EQ(console_.Count(LogType::Warning), 1u);
    EXPECT_TRUE(LocalizationHelper::GlobalSetting()->AutoInitializeComponent());

    // Initialising again loads everything again: each key once as a duplicate.
    console_.Clear();
    LocalizationHelper::Initialize();
    // The texts from a.json clash in English and in Korean, and those of b.json for PLAY and QUIT,
    // which makes four.
    EXPECT_EQ(CountContaining("exception: stringKey: "),
              4u);  // the table's three keys, and b's PLAY once more
}

TEST_F(LocalizationTest, FontsAndMaterialsByKeyOrThroughTheTableSpritesOnlyThroughIt) {
    auto texture = std::make_shared<engine::Texture2D>(4, 4);
    auto sprite = engine::Sprite::Create(texture);
    sprite->SetName("icon_ko");
    engine::SpriteLibrary::Register(sprite);
    // A decoy that bears the key's own name, to show that GetSprite does not take it.
    auto named = engine::Sprite::Create(texture);
    named->SetName("ICON");
    engine::SpriteLibrary::Register(named);
    Write("Materials/Outline.mat", R"({"shader": "UI/Default"})");
    Write("Materials/Shadow.mat", R"({"shader": "UI/Default"})");
    // The two columns name different assets, so each lookup shows that the Korean one was used.
    // BLANK holds only spaces in both, so falling back to English cannot rescue it.
    Write("Localization/table.json", Table({{"TITLE_FONT", "DejaVuSans", "DejaVuSans-Bold"},
                                            {"TITLE_MAT", "Outline", "Shadow"},
                                            {"ICON", "icon_en", "icon_ko"},
                                            {"BLANK", "  ", "  "}}));
    // The "type" field tells what kind of asset a list holds. Materials are listed by path but
    // looked up later by name alone, as "Outline".
    Write("Localization/lists.list", R"({"type": "SpriteCacheInfo", "sprites": ["icon_ko", "ICON"]})");
    Write("Localization/fonts.list",
          R"({"type": "FontCacheInfo", "fonts": ["DejaVuSans", "DejaVuSans-Bold"]})");
    Write("Localization/materials.list",
          R"({"type": "MaterialCacheInfo", "materials": ["Materials/Outline", "Materials/Shadow"]})");
    Write("Localization/newer.list", R"({"type": "MaterialCacheScriptable", "materials": []})");
    // The files have to be written first, since this call reads the folder.
    LocalizationHelper::Initialize();  // Korean
    console_.Clear();

    auto bold = LocalizationHelper::GetFont("DejaVuSans-Bold");  // the key itself
    ASSERT_NE(bold, nullptr);
    // Compares pointers: the key and the table's name lead to the same font object, not to two
    // copies.
    EXPECT_EQ(LocalizationHelper::GetFont("TITLE_FONT"), bold);  // through the table
    EXPECT_EQ(LocalizationHelper::GetMaterial("Outline")->GetName(), "Outline");
    EXPECT_EQ(LocalizationHelper::GetMaterial("TITLE_MAT")->GetName(), "Shadow");
    // A sprite named like the key is not tried: the table's name answers.
    EXPECT_EQ(LocalizationHelper::GetSprite("ICON"), sprite);
    EXPECT_EQ(LocalizationHelper::GetFont("TITLE_FONT"), bold);
    // A text of spaces names no asset, so the result is null.
    EXPECT_EQ(LocalizationHelper::GetFont("BLANK"), nullptr);
    EXPECT_EQ(LocalizationHelper::GetSprite("BLANK"), nullptr);

    // The lists were added once; a second Initialize stops each at its first duplicate.
    console_.Clear();
    LocalizationHelper::Initialize();
    EXPECT_EQ(console_.Count(LogType::Warning),
              3u);  // fonts, materials, sprites; the empty list adds nothing
    // Stopping at a duplicate leaves the entries of the first load in place, so lookups still work
    // after the warnings.
    EXPECT_EQ(LocalizationHelper::GetSprite("ICON"), sprite);
}

}  // namespace
