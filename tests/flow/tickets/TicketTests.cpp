// Tickets: creation by kind, use-limited and time-limited validity, the saved record's
// entries by kind at each change, and activations that would leave the tick range.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "flow/tickets/Ticket.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "tests/foundation/time/TimeTestSupport.h"
#include "tests/platform/PlatformTestSupport.h"

namespace {

using Flow::Ticket;
using nlohmann::ordered_json;
using KIND = Ticket::KIND;
using PERIODKIND = Ticket::PERIODKIND;
using TivraModule::DateTime;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;

// The kinds that have a ticket class. Their numeric values are also the positions in the record's
// two lists, so GARBAGE is entry 1 and SCORE entry 2.
constexpr KIND kKinds[] = {KIND::COIN, KIND::GARBAGE, KIND::SCORE};

// The fixture gives each test an empty game record under the key "SaveData" and a clock it can
// move. Tests act on a ticket and then parse the stored JSON, comparing the ticket's own state
// with the two parallel lists ticketPeriodKind and ticketPeriod.
class TicketTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The root, context pool, file system and game data are static and outlive a test, so they
        // are reset both before the set-up and in TearDown. The root is installed after the reset,
        // which would otherwise drop it.
        Reset();
        TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
        auto root = std::make_shared<Data::Root>();
        root->gameData = std::make_shared<Data::GameData>();
        root->gameData->key = "SaveData";
        Puzzle::Root::SetStaticInstance(root);
        // 27 December 2026, 10:00 local time (UTC+9).
        pump_.clock().SetLocalOffset(std::chrono::hours(9));
        pump_.clock().SetUtcNow(time_test::Utc(2026, 12, 27, 1));
    }
    void TearDown() override {
        Reset();
        PlatformTest::TearDown();
    }
    static void Reset() {
        Puzzle::Root::ResetForTests();
        TivraPlatform::ContextPool::Reset();
        TivraPlatform::JsonFileSystem::ResetForTests();
        Puzzle::GameData::ResetForTests();
    }
    void AdvanceClock(std::chrono::seconds by) { pump_.clock().SetUtcNow(pump_.clock().UtcNow() + by); }

    // The record as stored, so every change must have been saved to show here.
    static ordered_json Stored() {
        // When nothing has been saved the fallback text "null" parses to a JSON null, so the parse
        // itself does not throw on a missing record.
        return ordered_json::parse(engine::PlayerPrefs::GetString("SaveData", "null"));
    }
    static ordered_json StoredKinds() { return Stored()["ticketPeriodKind"]; }
    static ordered_json StoredPeriods() { return Stored()["ticketPeriod"]; }
    static std::size_t Index(KIND kind) { return static_cast<std::size_t>(kind); }
};

TEST_F(TicketTest, CreateTicketGivesOneClassPerRealKind) {
    EXPECT_NE(std::dynamic_pointer_cast<Flow::CoinTicket>(Ticket::CreateTicket(KIND::COIN)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Flow::GarbageTicket>(Ticket::CreateTicket(KIND::GARBAGE)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Flow::ScoreTicket>(Ticket::CreateTicket(KIND::SCORE)), nullptr);
    // Besides the two marker values, numbers outside the enum (7 and -2) must give a null pointer,
    // so a caller with a kind read from data has to check the result.
    for (KIND none : {KIND::NONE, KIND::MAX, static_cast<KIND>(7), static_cast<KIND>(-2)})
        EXPECT_EQ(Ticket::CreateTicket(none), nullptr) << static_cast<int>(none);
}

TEST_F(TicketTest, ANewTicketAnswersFalseAndChangesNothing) {
    for (KIND kind : kKinds) {
        auto ticket = Ticket::CreateTicket(kind);
        EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::NONE);
        // A new ticket does not yet carry the kind it was created for. It reports NONE until
        // UseTicket or SetTicket has succeeded.
        EXPECT_EQ(ticket->GetTicketKindd(), KIND::NONE);
        EXPECT_FALSE(ticket->IsAvailable());
        EXPECT_FALSE(ticket->IsAvailable());
    }
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("SaveData"));
    EXPECT_EQ(Puzzle::GameData::Record()->ticketPeriodKind, (std::vector<std::int32_t>{-1, -1, -1}));
}

TEST_F(TicketTest, ACountTicketGivesItsUsesThenTurnsNone) {
    for (KIND kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto ticket = Ticket::CreateTicket(kind);
        ASSERT_EQ(ticket->UseTicket(PERIODKIND::COUNT, DateTime::Now(), 2), TivraConstants::Success);
        EXPECT_EQ(ticket->GetTicketKindd(), kind);
        EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::COUNT);
        // A count ticket gets an end time too, with the period read as hours: 2 gives now plus two
        // hours. Its validity still comes from the uses left. Calling Now() again here is exact
        // because the fake clock has not moved.
        EXPECT_EQ(ticket->EndTime(), (DateTime::Now() + TimeSpan(0, 2, 0, 0)).Ticks());
        EXPECT_EQ(StoredKinds()[Index(kind)], 1);
        EXPECT_EQ(StoredPeriods()[Index(kind)], 2);

        // IsAvailable spends a use whenever it answers true, so it must not be called just to
        // look. With 2 uses the stored period goes 2, 1, 0 while the kind stays 1 (COUNT), and the
        // third call finds 0, answers false and writes the kind as -1.
        EXPECT_TRUE(ticket->IsAvailable());
        EXPECT_EQ(StoredPeriods()[Index(kind)], 1);
        EXPECT_TRUE(ticket->IsAvailable());
        EXPECT_EQ(StoredPeriods()[Index(kind)], 0);
        EXPECT_EQ(StoredKinds()[Index(kind)], 1);
        EXPECT_FALSE(ticket->IsAvailable());
        EXPECT_EQ(StoredKinds()[Index(kind)], -1);
        EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::NONE);
        EXPECT_FALSE(ticket->IsAvailable());
    }
    // Every kind kept its own entry; the last use left each at 0.
    EXPECT_EQ(StoredPeriods(), ordered_json::parse("[0,0,0]"));
}

TEST_F(TicketTest, ATimeTicketHoldsForItsHoursThenTurnsNone) {
    auto ticket = Ticket::CreateTicket(KIND::GARBAGE);
    const DateTime start = DateTime::Now();
    ASSERT_EQ(ticket->UseTicket(PERIODKIND::TIME, start, 24), TivraConstants::Success);
    const std::int64_t end = (start + TimeSpan(1, 0, 0, 0)).Ticks();
    EXPECT_EQ(ticket->EndTime(), end);
    EXPECT_EQ(ticket->During(), 24);
    EXPECT_EQ(StoredKinds(), ordered_json::parse("[-1,0,-1]"));
    // The meaning of a period entry depends on the kind beside it: for TIME (0) it is the end in
    // ticks, for COUNT (1) the uses left. Entries of kinds not used yet stay null.
    EXPECT_EQ(StoredPeriods()[1], end);
    EXPECT_TRUE(StoredPeriods()[0].is_null());

    EXPECT_TRUE(ticket->IsAvailable());
    // The end is exclusive. At 23:59:59 after the start the ticket holds, and one second later,
    // exactly at the end, it has expired.
    AdvanceClock(std::chrono::hours(24) - std::chrono::seconds(1));
    EXPECT_TRUE(ticket->IsAvailable());
    EXPECT_EQ(StoredKinds()[1], 0);
    AdvanceClock(std::chrono::seconds(1));
    EXPECT_FALSE(ticket->IsAvailable());
    EXPECT_EQ(StoredKinds()[1], -1);
    EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::NONE);
    // Once expired it stays so, even with the clock set back.
    AdvanceClock(-std::chrono::hours(48));
    EXPECT_FALSE(ticket->IsAvailable());
}

TEST_F(TicketTest, AnEndBeyondTheTickRangeFailsAndSavesNothing) {
    struct Case {
        const char* name;
        DateTime start;
        std::int32_t hours;
    };
    // The three cases leave the range in different places. Noon on the last day of year 9999 plus
    // 24 hours passes the maximum date. INT32_MAX hours is about 7.7e19 ticks, more than a 64-bit
    // integer holds, so the span itself fails. Year 1 starts at tick 0, and minus one hour goes
    // below it.
    const Case cases[] = {
        {"past year 9999", DateTime(9999, 12, 31, 12), 24},
        {"hours beyond any span", DateTime(2026, 12, 27), INT32_MAX},
        {"before year 1", DateTime(1, 1, 1), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console_->Clear();
        auto ticket = Ticket::CreateTicket(KIND::COIN);
        EXPECT_EQ(ticket->UseTicket(PERIODKIND::TIME, c.start, c.hours), TivraConstants::Fail);
        // A refused activation leaves no half-set ticket: kind and period kind are both still
        // NONE, and the missing "SaveData" key checked after the loop shows that nothing was
        // written.
        EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::NONE);
        EXPECT_EQ(ticket->GetTicketKindd(), KIND::NONE);
        EXPECT_FALSE(ticket->IsAvailable());
        EXPECT_GE(console_->Count(engine::LogType::Error), 1u);
    }
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("SaveData"));
}

TEST_F(TicketTest, SetTicketFormsAndTheirRefusals) {
    auto ticket = Ticket::CreateTicket(KIND::SCORE);
    ticket->SetTicket(PERIODKIND::TIME, std::optional<std::int64_t>(638'000'000'000'000'000));
    EXPECT_EQ(ticket->GetTicketKindd(), KIND::SCORE);
    EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::TIME);
    EXPECT_EQ(ticket->EndTime(), 638'000'000'000'000'000);
    // The form with one number writes the field that belongs to the period kind: the end for TIME,
    // the uses for COUNT. The other field keeps its value, which is why the earlier end is still
    // there after the switch to COUNT.
    ticket->SetTicket(PERIODKIND::COUNT, std::optional<std::int64_t>(3));
    EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::COUNT);
    EXPECT_EQ(ticket->During(), 3);
    EXPECT_EQ(ticket->EndTime(), 638'000'000'000'000'000);

    // No number, or a use count that does not fit: logged, nothing changed.
    for (auto bad : {std::optional<std::int64_t>(), std::optional<std::int64_t>(std::int64_t{1} << 40)}) {
        console_->Clear();
        // The second bad value is 2 to the power 40, about 1.1e12, which exceeds the 32-bit use
        // count. It is refused whole instead of being cut down to its low bits.
        ticket->SetTicket(PERIODKIND::COUNT, bad);
        EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::COUNT);
        EXPECT_EQ(ticket->During(), 3);
        EXPECT_GE(console_->Count(engine::LogType::Error), 1u);
    }

    ticket->SetTicket(PERIODKIND::TIME, 42, 7);
    EXPECT_EQ(ticket->GetPeriodKind(), PERIODKIND::TIME);
    EXPECT_EQ(ticket->EndTime(), 42);
    EXPECT_EQ(ticket->During(), 7);
    // Setting alone saves nothing.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("SaveData"));
}

TEST_F(TicketTest, ARecordWithShortTicketListsGetsAnEntryPerKind) {
    auto record = Puzzle::GameData::Record();
    // The lists are cut to zero and one entries to act as a short record. Using SCORE, entry 2,
    // first fills both lists to three, with -1 for missing kinds and null for missing periods. The
    // 9 already present is kept.
    record->ticketPeriodKind = {};
    record->ticketPeriod = {std::int64_t{9}};
    auto ticket = Ticket::CreateTicket(KIND::SCORE);
    ASSERT_EQ(ticket->UseTicket(PERIODKIND::COUNT, DateTime::Now(), 5), TivraConstants::Success);
    EXPECT_EQ(StoredKinds(), ordered_json::parse("[-1,-1,1]"));
    EXPECT_EQ(StoredPeriods(), ordered_json::parse("[9,null,5]"));
}

}  // namespace
