// The older five-language table: the language from the device, the current row of the
// two packaged CSV files, and the per-language record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/SystemLanguage.h"
#include "presentation/locale/Locale.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::LogType;
using engine::SystemLanguage;
using TivraModule::Locale;
using TivraModule::LocaleString;
using TivraModule::LocaleType;

// Checks text lookup by key against small CSV files written into a temporary folder that serves as
// the resource root. A test sets the device language and writes its files before the first lookup,
// because Locale picks its language and loads its tables once and then keeps them. Starting over
// within a test takes ResetForTests() for a new language, or Reset() when the files have changed
// as well. The captured console shows which problems were reported and how often.
class LocaleTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Resources::SetRoot(folder_.root()); }
    void TearDown() override {
        // The language override and the resource root are global and would outlive the fixture and
        // its folder.
        engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
        engine::Resources::SetRoot({});
    }
    // The files are read again (the loaded text assets are dropped with the table).
    static void Reset() {
        Locale::ResetForTests();
        engine::Resources::UnloadUnusedAssets();
    }
    void Device(SystemLanguage language) { engine::DeviceLocale::SetSystemLanguageOverride(language); }
    // Adds the extension, so tests name a table as the messages do, without .csv.
    void Write(const std::string& name, const std::string& text) { folder_.Write(name + ".csv", text); }
    // Counts messages of any type that contain the text; console_.Count() counts by type instead.
    std::size_t CountContaining(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& m : console_.Messages())
            if (m.find(text) != std::string::npos) ++n;
        return n;
    }

    testing_support::TempFolder folder_{"locale"};
    testing_support::CapturingConsole console_;
};

TEST_F(LocaleTest, TheLanguageComesFromTheDeviceOnceAndForAll) {
    struct Case {
        SystemLanguage device;
        const char* name;
        LocaleType type;
    };
    // Languages without a column of their own, here French and Korean, fall back to EN.
    const Case cases[] = {
        {SystemLanguage::Norwegian, "NO", LocaleType::NO}, {SystemLanguage::French, "EN", LocaleType::EN},
        {SystemLanguage::Danish, "DK", LocaleType::DK},    {SystemLanguage::German, "DE", LocaleType::DE},
        {SystemLanguage::Swedish, "SE", LocaleType::SE},   {SystemLanguage::Korean, "EN", LocaleType::EN},
    };
    for (const Case& c : cases) {
        // Without this the language chosen for the previous case would stay.
        Locale::ResetForTests();
        Device(c.device);
        EXPECT_EQ(Locale::name(), c.name);
        EXPECT_EQ(Locale::current(), c.type);
        Device(SystemLanguage::German);  // chosen once: a later device change does not count
        EXPECT_EQ(Locale::name(), c.name);
    }
}

TEST_F(LocaleTest, OnlyTheCurrentRowIsLoadedAndAMissingKeyAnswersItself) {
    Device(SystemLanguage::Norwegian);
    // The header holds the keys and the first cell of each row its language, so TITLE for NO is
    // the second cell of the NO row, Hei.
    Write("platformCommonText", "LANG,TITLE,OK\nEN,Hello,Yes\nNO,Hei,Ja\n");
    Write("StringTable", "LANG,NAME\nEN,Zentra\nNO,Zentra Norge\n");
    EXPECT_EQ(Locale::GetString("TITLE"), "Hei");
    EXPECT_EQ(Locale::GetString("OK"), "Ja");
    // Keys of both files are found through the same lookup.
    EXPECT_EQ(Locale::GetString("NAME"), "Zentra Norge");
    EXPECT_EQ(Locale::GetString("CANCEL"), "CANCEL");
    EXPECT_EQ(Locale::GetString(std::nullopt), "");
    // A key that is not found is no error and leaves no message.
    EXPECT_TRUE(console_.Lines().empty());

    // The files are unchanged, so resetting the table is enough to load the EN row this time.
    Locale::ResetForTests();
    Device(SystemLanguage::English);
    EXPECT_EQ(Locale::GetString("TITLE"), "Hello");
    EXPECT_EQ(Locale::GetString("CANCEL"), "CANCEL");
}

TEST_F(LocaleTest, AMissingAssetWarnsAndTheOtherFileStillLoads) {
    Device(SystemLanguage::English);
    Write("StringTable", "LANG,NAME\nEN,Zentra\n");
    EXPECT_EQ(Locale::GetString("NAME"), "Zentra");
    // Checked before the explicit load below, which adds a message of its own.
    EXPECT_EQ(console_.Count(LogType::Warning), 1u);
    EXPECT_EQ(CountContaining("stringTable [platformCommonText] not found"), 1u);
    EXPECT_FALSE(Locale::LoadStringTable("Nothing"));
    EXPECT_EQ(CountContaining("stringTable [Nothing] not found"), 1u);
}

TEST_F(LocaleTest, QuotedCellsKeepCommasAndQuotesAndBackslashNBreaksTheLine) {
    Device(SystemLanguage::German);
    // A quoted cell may hold a comma, and a doubled quote in it stands for one. The file holds a
    // backslash and an n in the last cell, which become a line break. The lines end in CR LF, and
    // the CR must not stay in that cell.
    Write("platformCommonText",
          "LANG,A,B,C\r\n"
          "EN,x,y,z\r\n"
          "DE,\"Hallo, Welt\",\"Er sagte \"\"Ja\"\"\",Zeile 1\\nZeile 2\r\n");
    // A table with only the language column is valid: it has no keys and gives no warning.
    Write("StringTable", "LANG\nDE\n");
    EXPECT_EQ(Locale::GetString("A"), "Hallo, Welt");
    EXPECT_EQ(Locale::GetString("B"), "Er sagte \"Ja\"");
    EXPECT_EQ(Locale::GetString("C"), "Zeile 1\nZeile 2");
    EXPECT_TRUE(console_.Lines().empty());
}

TEST_F(LocaleTest, MismatchedFilesAreReportedAndLoadWhatTheyCan) {
    Device(SystemLanguage::English);
    // No EN row in the first file; the second repeats a key and has a short and a long row.
    Write("platformCommonText", "LANG,GONE\nDE,Weg\n");
    // ONE heads the second and the fourth column, with the texts 1 and uno.
    Write("StringTable", "LANG,ONE,TWO,ONE\nEN,1,2,uno\n");
    EXPECT_EQ(Locale::GetString("GONE"), "GONE");
    EXPECT_EQ(Locale::GetString("ONE"), "1");  // the first text is kept
    EXPECT_EQ(Locale::GetString("TWO"), "2");
    EXPECT_EQ(CountContaining("stringTable [platformCommonText] has no row for EN"), 1u);
    // The missing row is a warning, the repeated key an error, one of each.
    EXPECT_EQ(console_.Count(LogType::Warning), 1u);
    EXPECT_EQ(CountContaining("stringTable [StringTable] repeats the key ONE"), 1u);
    EXPECT_EQ(console_.Count(LogType::Error), 1u);

    // Across files, and a row shorter than its header.
    Reset();
    // The same message is expected again below, so the count has to start from zero.
    console_.Clear();
    // This file is loaded before StringTable, so its text for ONE wins over the later one.
    Write("platformCommonText", "LANG,ONE,TWO\nEN,first,second\n");
    // Four headers but three cells: THREE still gets its text, while FOUR has none and answers
    // itself.
    Write("StringTable", "LANG,ONE,THREE,FOUR\nEN,again,3\n");
    EXPECT_EQ(Locale::GetString("ONE"), "first");
    EXPECT_EQ(Locale::GetString("THREE"), "3");
    EXPECT_EQ(Locale::GetString("FOUR"), "FOUR");
    EXPECT_EQ(CountContaining("stringTable [StringTable] repeats the key ONE"), 1u);
    EXPECT_EQ(CountContaining("Miss match Locale String Table : FOUR"), 1u);

    // A row longer than its header loads only the header's columns.
    Reset();
    console_.Clear();
    Write("platformCommonText", "LANG,ONE\nEN,1,extra,more\n");
    Write("StringTable", "LANG\nEN\n");
    EXPECT_EQ(Locale::GetString("ONE"), "1");
    // The cells beyond the header have no key, so looking one up gives back the name asked for.
    EXPECT_EQ(Locale::GetString("extra"), "extra");
    EXPECT_EQ(CountContaining("Miss match Locale String Table : "), 1u);

    // An empty file and an empty line before the row: nothing loads, nothing fails.
    Reset();
    console_.Clear();
    Write("platformCommonText", "");
    Write("StringTable", "LANG,ONE\n\nEN,1\n");
    // An EN row follows the empty line, yet ONE answers itself: the row is not reached.
    EXPECT_EQ(Locale::GetString("ONE"), "ONE");
    EXPECT_EQ(console_.Count(LogType::Warning), 2u);
}

TEST_F(LocaleTest, LocaleStringAnswersTheCurrentLanguage) {
    Device(SystemLanguage::German);
    LocaleString yes;
    yes.Set("EN", "Yes");
    yes.Set("DE", "Ja");
    EXPECT_EQ(static_cast<std::string>(yes), "Ja");
    EXPECT_EQ(yes.ToString(), "Ja");

    console_.Clear();
    // FR is not one of the five languages, and the names are case-sensitive, so de is refused too.
    // Both calls log an error and leave the texts as they were.
    yes.Set("FR", "Oui");
    yes.Set("de", "ja");
    EXPECT_EQ(console_.Count(LogType::Error), 2u);
    EXPECT_EQ(yes.ToString(), "Ja");
    EXPECT_EQ(yes.EN, "Yes");

    yes.SetAll("OK");
    EXPECT_EQ(yes.EN, "OK");
    EXPECT_EQ(yes.DK, "OK");
    EXPECT_EQ(yes.ToString(), "OK");

    // The language was fixed as German by the first lookup, so it is reset before the device
    // changes.
    Locale::ResetForTests();
    Device(SystemLanguage::Danish);
    // The third text is the Danish one, so the order of the values in the braces matters.
    LocaleString tak{"Thanks", "Tack", "Tak", "Takk", "Danke"};
    EXPECT_EQ(tak.ToString(), "Tak");
}

}  // namespace
