// The key-value recorder: typed reads and writes in memory and in the preference store,
// documents with their keys and version, the JSON form of a document, and the typed record.
#include <gtest/gtest.h>

#include "analytics/recorder/Documents.h"
#include "analytics/recorder/RecordBase.h"
#include "analytics/recorder/Recorder.h"
#include "foundation/time/DateTime.h"
#include "tests/analytics/commonlog/CommonLogFixture.h"

namespace commonlog_test {
namespace {

using Analytics::DocumentJsonSerializer;
using Analytics::MemoryDocument;
using Analytics::MemoryRecorder;
using Analytics::PrefsDocument;
using Analytics::PrefsRecorder;
using TivraModule::DateTime;

// A type of the caller's own, kept through its JSON fields. In the preference store it is JSON
// text, which the test with a broken text relies on.
struct Point {
    std::int32_t x = 0;
    std::string label;
    TIVRA_JSON_FIELDS(Point, x, label)
};

// The same checks run on both recorders, so they have to agree on defaults, round trips and
// deletion. The template keyword before Get and Set is needed because Recorder is a template
// parameter here.
template <typename Recorder>
void TypedRoundTrips(Recorder& recorder) {
    EXPECT_EQ(recorder.template Get<std::string>("absent", "fallback"), "fallback");
    EXPECT_EQ(recorder.template Get<std::string>("absent", ""), "");
    EXPECT_TRUE(recorder.template Set<bool>("flag", true));
    EXPECT_TRUE(recorder.template Get<bool>("flag", false));
    EXPECT_TRUE(recorder.template Set<std::int32_t>("n", -7));
    EXPECT_EQ(recorder.template Get<std::int32_t>("n", 0), -7);
    EXPECT_TRUE(recorder.template Set<float>("f", 0.25f));
    EXPECT_EQ(recorder.template Get<float>("f", 0), 0.25f);
    // The stored preference text ends at the second, so the 750 milliseconds are lost there.
    // Dividing the ticks by TicksPerSecond compares whole seconds only.
    const DateTime date(2026, 12, 28, 23, 59, 58, 750);
    EXPECT_TRUE(recorder.template Set<DateTime>("d", date));
    EXPECT_EQ(recorder.template Get<DateTime>("d", DateTime()).Ticks() / TivraModule::TimeSpan::TicksPerSecond,
              date.Ticks() / TivraModule::TimeSpan::TicksPerSecond);
    EXPECT_TRUE(recorder.template Set<Point>("p", Point{3, "three"}));
    const Point p = recorder.template Get<Point>("p", Point{});
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.label, "three");
    EXPECT_TRUE(recorder.HasKey("p"));
    recorder.DeleteKey("p");
    EXPECT_FALSE(recorder.HasKey("p"));
    // After the deletion the caller's default 9 must come back, not the 3 stored earlier.
    EXPECT_EQ(recorder.template Get<Point>("p", Point{9, ""}).x, 9);
}

TEST_F(CommonLogTest, TypedValuesRoundTripInBothRecorders) {
    {
        SCOPED_TRACE("memory");
        MemoryRecorder memory;
        TypedRoundTrips(memory);
    }
    {
        SCOPED_TRACE("preferences");
        PrefsRecorder prefs;
        TypedRoundTrips(prefs);
        // The stored forms are fixed too: a date is text down to the second, and a bool is the
        // integer 1.
        EXPECT_EQ(engine::PlayerPrefs::GetString("d"), "2026-12-28 23:59:58");
        EXPECT_EQ(engine::PlayerPrefs::GetInt("flag"), 1);
        // Compared as a difference, so that earlier saves do not matter.
        const int saves = store_->SaveCount();
        prefs.SaveAll();
        EXPECT_EQ(store_->SaveCount(), saves + 1);
    }
}

TEST_F(CommonLogTest, ReadsOfAnotherKindGiveTheDefault) {
    PrefsRecorder prefs;
    // A stored 2 reads as false although the default is true: a present integer is compared with 1
    // and is not treated as missing.
    engine::PlayerPrefs::SetInt("flag", 2);
    EXPECT_FALSE(prefs.Get<bool>("flag", true)) << "only 1 is true";
    engine::PlayerPrefs::SetString("date", "12/28/2026 10:00:00");
    EXPECT_EQ(prefs.Get<DateTime>("date", DateTime()).Ticks(), 0) << "not the exact form";
    // Text that does not parse as JSON gives the caller's default, here the 5.
    engine::PlayerPrefs::SetString("point", "{broken");
    EXPECT_EQ(prefs.Get<Point>("point", Point{5, ""}).x, 5);

    MemoryRecorder memory;
    memory.Set<std::string>("text", "7");
    memory.Set<float>("ratio", 2.5f);
    // 2.5 lies halfway between 2 and 3 and goes to the even 2; 3.5 would go to 4. A number held as
    // text converts as well, so the text 7 reads as 7.0.
    EXPECT_EQ(memory.Get<std::int32_t>("ratio", 0), 2) << "numbers convert (half to even)";
    EXPECT_EQ(memory.Get<float>("text", 0), 7.0f);
    // A bool is not converted from text: the default comes back and a console line names the key.
    EXPECT_FALSE(memory.Get<bool>("text", false)) << "other kinds must match";
    EXPECT_TRUE(console_->Contains("MemoryRecorder.Get: Invalid Type: text, "));
    memory.Set<std::string>("word", "x");
    // Conversion is tried for a number, but x is none, so the default -1 is returned.
    EXPECT_EQ(memory.Get<std::int32_t>("word", -1), -1);
}

TEST_F(CommonLogTest, APrefsDocumentKeepsItsKeysAndVersionUnderItsPrefix) {
    PrefsDocument document("a.");
    // The caller writes the whole key, prefix included. The document puts its prefix only before
    // its own version and key-list entries.
    document.Set<std::int32_t>("a.one", 1);
    document.Set<std::string>("a.two", "2");
    // Setting a known key again replaces the value without listing the key twice, and the list
    // keeps the order of the first writes.
    document.Set<std::int32_t>("a.one", 11);
    document.SaveAll();
    // Each SaveAll raises the version by one, so two saves give version 2.
    document.SaveAll();
    EXPECT_EQ(document.Version(), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("a.PrefsDocument_Version"), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetString("a.PrefsDocument_Keys"), R"(["a.one","a.two"])");

    // A second document with the same prefix gets the key list from the store. That list tells
    // DeleteAll what to remove, which is why the key other survives.
    PrefsDocument reopened("a.");
    EXPECT_EQ(reopened.GetKeys(), (Strings{"a.one", "a.two"}));
    engine::PlayerPrefs::SetString("other", "kept");
    reopened.DeleteAll();
    for (const char* key : {"a.one", "a.two", "a.PrefsDocument_Version", "a.PrefsDocument_Keys"})
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(key)) << key;
    EXPECT_EQ(engine::PlayerPrefs::GetString("other"), "kept");
    EXPECT_EQ(reopened.GetKeys().size(), 2u) << "the keys stay known";
}

TEST_F(CommonLogTest, MemoryDocumentsAndTheirJsonForm) {
    MemoryDocument document;
    document.Set<std::int32_t>("count", 3);
    document.Set<std::string>("name", "tivra");
    document.Set<bool>("on", true);
    // SaveAll stores the version as one more key. Being written last, it comes last in the key
    // list and in the JSON.
    document.SaveAll();
    EXPECT_EQ(document.GetKeys(), (Strings{"count", "name", "on", "MemoryDocument_Version"}));
    const std::string json = DocumentJsonSerializer::Serialize(document);
    EXPECT_EQ(json, R"({"count":3,"name":"tivra","on":true,"MemoryDocument_Version":1})");

    auto back = DocumentJsonSerializer::Deserialize<MemoryDocument>(json);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Get<std::int32_t>("count", 0), 3);
    EXPECT_EQ(back->Get<std::string>("name", ""), "tivra");
    EXPECT_TRUE(back->Get<bool>("on", false));
    EXPECT_EQ(back->Version(), 1);
    // Writing the document again must give the same text, which holds only if the kinds, the
    // version and the order of the keys all survived.
    EXPECT_EQ(DocumentJsonSerializer::Serialize(*back), json);
    // A text that is not a JSON object gives null instead of a document without keys, so callers
    // have to check the pointer.
    for (const char* bad : {"[1]", "3", "{oops", ""}) EXPECT_EQ(DocumentJsonSerializer::Deserialize<MemoryDocument>(bad), nullptr) << bad;
}

TEST_F(CommonLogTest, ThePrefsRecordersDeleteAllDeletesNothing) {
    engine::PlayerPrefs::SetString("TOS_Agreed", "yes");
    engine::PlayerPrefs::SetString("wallet", "secret");
    PrefsRecorder prefs;
    prefs.Set<std::string>("mine", "x");
    // The preference store is shared, and this recorder keeps no list of its keys. Clearing the
    // store would take the terms and the wallet with it, so the call deletes nothing, not even the
    // key just set, and leaves a console line.
    prefs.DeleteAll();
    for (const char* key : {"TOS_Agreed", "wallet", "mine"}) EXPECT_TRUE(engine::PlayerPrefs::HasKey(key)) << key;
    EXPECT_TRUE(console_->Contains("PrefsRecorder.DeleteAll: the preference recorder does not know its own keys"));

    MemoryRecorder memory;
    memory.Set<std::string>("a", "b");
    // A memory recorder owns everything it holds, so here DeleteAll does empty it.
    memory.DeleteAll();
    EXPECT_FALSE(memory.HasKey("a"));
}

// Supplies only the key. Loading, caching and saving come from RecordBase, and the inherited
// constructor takes the recorder.
class PointRecord final : public Analytics::RecordBase<Point> {
  public:
    using RecordBase::RecordBase;
    std::string Key() const override { return "point"; }
};

TEST_F(CommonLogTest, ATypedRecordLoadsOnceAndSavesThroughItsRecorder) {
    auto memory = std::make_shared<MemoryRecorder>();
    PointRecord record(memory);
    EXPECT_EQ(record.Record().x, 0) << "a new value when none is stored";
    // Record gives a reference to the cached value, so this write stays inside the record until
    // Save hands it to the recorder.
    record.Record().x = 4;
    EXPECT_TRUE(record.Save());
    EXPECT_EQ(memory->Get<Point>("point", Point{}).x, 4);
    PointRecord again(memory);
    EXPECT_EQ(again.Record().x, 4);
    // Changes the stored value behind a record that has already loaded. It keeps its 4, while a
    // record made now would read 8.
    memory->Set<Point>("point", Point{8, ""});
    EXPECT_EQ(again.Record().x, 4) << "cached";
}

}  // namespace
}  // namespace commonlog_test
