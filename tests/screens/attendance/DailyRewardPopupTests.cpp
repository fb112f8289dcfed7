// The attendance popup: what each opening pays and marks, the slot looks, the timed gift
// opening and the ways out, on the kit's screen with a driven clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/CofferoLogger.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/RewardWindow.h"
#include "screens/attendance/AttendanceModule.h"
#include "screens/attendance/DailyRewardPopupHandler.h"
#include "store/Wallet.h"
#include "tests/screens/KitTestSupport.h"
#include "tests/screens/ScreenCatalogue.h"

namespace {

using Screens::DailyReward;
using Screens::DailyRewardPopupHandler;
using Screens::RewardWindow;
using STATUS = DailyRewardPopupHandler::STATUS;
using TivraModule::DateTime;
using TivraModule::TimeSpan;

// The default length of a test frame; the step timing tolerance is also expressed in it.
constexpr double kFrame = 1.0 / 60.0;
constexpr float kShow = 0.7f;  // the template's showDuration

// Writes of the attendance keys and saves, in order, over the in-memory store.
class JournalPrefs final : public engine::IPrefsStore {
  public:
    // Keeps a reference, so the journal must outlive the store. The fixture owns the journal and
    // uninstalls the store in its destructor body, before its members are destroyed.
    explicit JournalPrefs(std::vector<std::string>& journal) : journal_(journal) {}
    bool HasKey(const std::string& key) override { return inner_.HasKey(key); }
    int GetInt(const std::string& key, int def) override { return inner_.GetInt(key, def); }
    void SetInt(const std::string& key, int value) override { inner_.SetInt(key, value); }
    float GetFloat(const std::string& key, float def) override { return inner_.GetFloat(key, def); }
    void SetFloat(const std::string& key, float value) override { inner_.SetFloat(key, value); }
    std::string GetString(const std::string& key, const std::string& def) override {
        return inner_.GetString(key, def);
    }
    void SetString(const std::string& key, std::string value) override {
        // rfind with position 0 is a prefix test: "REWARD_0" is recorded, a key that merely
        // contains the word later is not. The line is built before the value is moved into the
        // inner store.
        if (key.rfind("REWARD", 0) == 0) journal_.push_back("set " + key + "=" + value);
        inner_.SetString(key, std::move(value));
    }
    void DeleteKey(const std::string& key) override { inner_.DeleteKey(key); }
    void DeleteAll() override { inner_.DeleteAll(); }
    bool Save() override {
        // Recorded without a key, so a save is tied to its write purely by its place in the
        // journal.
        journal_.push_back("save");
        return inner_.Save();
    }

  private:
    engine::MemoryPrefsStore inner_;
    std::vector<std::string>& journal_;
};

class JournalWallet final : public Store::IWalletPort {
  public:
    explicit JournalWallet(std::vector<std::string>& journal) : journal_(journal) {}
    std::int64_t GetItemCount(const std::string& id) override { return inner_.GetItemCount(id); }
    bool Gain(const std::string& id, std::int64_t count, const std::string& where) override {
        // Noted before the inner wallet is asked, so the entry shows the attempt and its place in
        // the order, whatever Gain returns.
        journal_.push_back("gain " + id + " " + std::to_string(count) + " " + where);
        return inner_.Gain(id, count, where);
    }
    bool Use(const std::string& id, std::int64_t count, const std::string& where) override {
        // Spending is passed through without an entry; the journal follows what the popup pays in.
        return inner_.Use(id, count, where);
    }

  private:
    Store::MemoryWallet inner_;
    std::vector<std::string>& journal_;
};

float Alpha(const engine::GameObject* go) {
    auto* g = go != nullptr ? go->GetComponent<engine::Graphic>() : nullptr;
    // -1 marks a null object or one without a Graphic. It lies outside the 0 to 1 alpha range, so
    // the near-value checks on alpha cannot mistake it for a real one.
    return g != nullptr ? g->color().a : -1.0f;
}
bool Visible(const engine::GameObject* go) {
    // Alpha is compared with exactly 0, so an active object without a Graphic (-1) counts as
    // visible, and so does one with a barely started fade.
    return go != nullptr && go->activeInHierarchy() && Alpha(go) != 0.0f;
}
bool Active(const engine::Ref<engine::GameObject>& go) {
    // An empty Ref counts as inactive, and a switched-off parent makes its children inactive too.
    return go && go->activeInHierarchy();
}
void ExpectRgb(const engine::Ref<engine::GameObject>& go, int r, int g, int b, const char* what) {
    // The asserts leave this helper but not the calling test; they keep the colour reads below
    // from going through a null pointer.
    ASSERT_TRUE(go) << what;
    auto* graphic = go->GetComponent<engine::Graphic>();
    ASSERT_NE(graphic, nullptr) << what;
    // Colours are stored as 0 to 1 floats. Scaled by 255, a tolerance of 0.5 accepts the nearest
    // whole channel value, so 28 passes for 27.6 but not for 27.4.
    EXPECT_NEAR(graphic->color().r * 255, r, 0.5) << what;
    EXPECT_NEAR(graphic->color().g * 255, g, 0.5) << what;
    EXPECT_NEAR(graphic->color().b * 255, b, 0.5) << what;
}

// Puts the popup over journalling doubles and a driven clock. Queue opens it, Tick moves time and
// stamps the animation steps, and RunToStep and Run are loops over Tick. Preferences, wallet and
// economy log write to one journal, so their relative order can be checked as a single list.
class DailyRewardPopupTest : public kit_test::KitTest {
  protected:
    DailyRewardPopupTest() {
        Screens::AttendanceModule::Install();
        // A small screen: the steps are timed by frames, not by pixels.
        driver.Resize(360, 640);
        sandbox.InstallDoubles();
        sandbox.RecordMainThread();
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        // The slide-in measures the screen through the main camera.
        engine::GameObject* eye = engine::GameObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->AddComponent<engine::Camera>();
        // The installed store takes ownership of the double, so tests look at its writes through
        // the shared journal and never through the object.
        engine::PlayerPrefs::Install(std::make_unique<JournalPrefs>(journal));
        Store::Wallet::SetPort(std::make_shared<JournalWallet>(journal));
        // The port captures this and writes to the fixture's journal, so it must not be called
        // once the fixture is gone.
        Flow::EconomyLog::SetPort([this](Flow::LOG_FROM from, const std::string& item,
                                         std::int32_t quantity) {
            // The store-economy records already sent, to show the order of the two logs.
            journal.push_back("economy " + Flow::ToString(from) + " " + item + " " +
                              std::to_string(quantity) + " after " +
                              std::to_string(Analytics::CofferoLogger::Journal().size()) + " inventory log");
        });
        // 2026-03-10 10:00:00 local.
        driver.pump().clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1773136800)));
    }
    // Removes the store while the journal it refers to still exists, as members are destroyed
    // after this body has run.
    ~DailyRewardPopupTest() override { engine::PlayerPrefs::Install(nullptr); }

    // Measured from the driven clock in the format the window itself stores. With the clock at
    // 03/10/2026 10:00:00, a span of 3 days and 1 hour gives 03/07/2026 09:00:00.
    static std::string Ago(TimeSpan span) { return RewardWindow::Format(DateTime::Now() - span); }
    // An absent key reads as "NONE", which lets the case tables state absence as an ordinary
    // expected value.
    static std::string Get(const std::string& key) { return engine::PlayerPrefs::GetString(key, "NONE"); }
    static std::int64_t Coins() { return Store::Wallet::GetItemCount("coin"); }

    // Queues the popup and runs one frame: the opening has paid and drawn.
    DailyRewardPopupHandler* Queue() {
        // The click sound is sampled inside the callback, since by the time a test looks at the
        // answer the sound may have ended. The counter shows a second answer, which the stored
        // result alone would hide.
        Navlor::PopupManager::Queue(DailyRewardPopupHandler::Name, {}, [this](const std::any& result) {
            soundBeforeAnswer = TivraModule::KVSoundHelper::IsPlaying("button");
            answer = result;
            ++answered;
        });
        // Runs through the driver and not through Tick, so this frame is not counted in elapsed:
        // time 0 of the steps is the moment after the opening.
        driver.Frame();
        return Handler();
    }
    static DailyRewardPopupHandler* Handler() {
        for (auto* popup : Navlor::PopupManager::GetOpenedPopups())
            if (auto* h = dynamic_cast<DailyRewardPopupHandler*>(popup)) return h;
        return nullptr;
    }
    // One frame, noting when each step of the gift opening began.
    void Tick(DailyRewardPopupHandler* h) {
        // The frame runs before the clock is advanced and the step is read, so a step is stamped
        // with the end of the frame in which it was first seen, up to one frame late.
        driver.Frame(frame);
        elapsed += frame;
        // Fills in all steps passed since the last look. If one frame went from step 2 to step 4,
        // both 3 and 4 would get the same time instead of 3 having none.
        for (int s = lastStep + 1; h != nullptr && s <= h->AnimationStep(); ++s) stepStart[s] = elapsed;
        if (h != nullptr) lastStep = std::max(lastStep, h->AnimationStep());
    }
    void RunToStep(DailyRewardPopupHandler* h, int step) {
        // Gives up after 1200 ticks, 20 s at the default frame, and then returns without a
        // failure. Callers that depend on the step have to check it themselves.
        for (int i = 0; h->AnimationStep() < step && i < 1200; ++i) Tick(h);
    }
    void Run(DailyRewardPopupHandler* h, double seconds) {
        // Starting half a frame in rounds to the nearest number of ticks and keeps floating-point
        // drift from adding one: 0.05 s at a 0.05 s frame is exactly one Tick.
        for (double t = frame / 2; t < seconds; t += frame) Tick(h);
    }

    // Not constant, so that a test can take longer frames when the fine timing does not matter.
    double frame = kFrame;
    double elapsed = 0;
    // Matches the entry {1, 0.0} below: step 1 counts as begun when Queue returns, and Tick stamps
    // from step 2 on.
    int lastStep = 1;
    std::map<int, double> stepStart{{1, 0.0}};
    std::vector<std::string> journal;
};

TEST(DailyRewardCoins, TableEndsAtTheSeventhDay) {
    // Both ends of the table with the day just outside each: days 0 and 6 pay 50 and 350, days -1
    // and 7 pay nothing.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 50}, {6, 350}, {7, 0}};
    for (auto [day, coins] : cases) EXPECT_EQ(DailyRewardPopupHandler::GetRewardCoin(day), coins) << day;
}

// Whole days are full 24-hour periods, rounded down also before the start.
TEST(RewardWindowDays, WholePeriodsRoundDown) {
    const DateTime start = RewardWindow::Parse("03/01/2026 09:30:00");
    // One second before the start must give -1. Division that truncates toward zero would give 0
    // and make it look like the first day.
    const std::pair<TimeSpan, std::int64_t> cases[] = {
        {TimeSpan(0, 0, 0, 0), 0},  {TimeSpan(0, 23, 59, 59), 0}, {TimeSpan(1, 0, 0, 0), 1},
        {TimeSpan(6, 23, 0, 0), 6}, {TimeSpan(0, 0, -1, 0), -1},  {TimeSpan(-1, 0, 0, 0), -1},
    };
    for (const auto& [span, days] : cases) EXPECT_EQ(RewardWindow::WholeDays(start, start + span), days);
    EXPECT_EQ(RewardWindow::Format(start), "03/01/2026 09:30:00");
    // "NONE" is the text these tests read for an absent key; it has to raise a format error and
    // not turn into some date.
    EXPECT_THROW(RewardWindow::Parse("NONE"), TivraModule::FormatException);
}

// The openers' start of the window: written once, then left alone.
TEST(RewardWindowDays, StartIsStoredOnlyWhenAbsent) {
    engine::ScopedFakeClock clock(engine::UtcTime(std::chrono::seconds(1773136800)));
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    // With no start stored there is no day number at all, which is kept apart from day 0.
    EXPECT_FALSE(RewardWindow::DaysSinceStart().has_value());
    EXPECT_TRUE(RewardWindow::StartIfAbsent());
    const std::string first = engine::PlayerPrefs::GetString("REWARD_START");
    EXPECT_EQ(first, "03/10/2026 10:00:00");
    clock->Advance(3600);
    // Two full days and one minute after the start. The extra minute must be dropped, so 172860 s
    // counts as 2 days.
    clock->SetUtcNow(engine::UtcTime(std::chrono::seconds(1773136800 + 2 * 86400 + 60)));
    // The key exists by now, so the call reports false and must leave the first date in place;
    // moving it would restart the count of days.
    EXPECT_FALSE(RewardWindow::StartIfAbsent());
    EXPECT_EQ(engine::PlayerPrefs::GetString("REWARD_START"), first);
    EXPECT_EQ(RewardWindow::DaysSinceStart(), std::optional<std::int64_t>(2));
    engine::PlayerPrefs::Install(nullptr);
}

// The first opening writes the window's keys, saving after each, then pays and logs.
TEST_F(DailyRewardPopupTest, FirstCollectionPaysDayZeroInOrder) {
    const std::string start = Ago(TimeSpan(0, 0, 5, 0));
    engine::PlayerPrefs::SetString("REWARD_START", start);
    // Drops the entry made by storing the start above, so that the expected list begins with the
    // popup's own first write.
    journal.clear();
    ASSERT_NE(Queue(), nullptr);

    // The day is marked and saved before the coins are gained, so a stop between the two cannot
    // lead to a second payment. The closing words of the last entry show that the inventory log
    // had been sent before the economy record.
    const std::vector<std::string> expected = {
        "set REWARD_CHECK=OK",      "save",
        "set REWARD_TIME=" + start, "save",
        "set REWARD_0=REWARD",      "save",
        "gain coin 50 daily",       "economy DAILY_REWARD coin 50 after 1 inventory log",
    };
    EXPECT_EQ(journal, expected);
    const auto records = Analytics::CofferoLogger::Journal();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].call, "InventoryLog(Earn, daily_attendance, coin, 50)");
    EXPECT_EQ(Coins(), 50);
}

// Later openings over the fake clock and the stored keys.
TEST_F(DailyRewardPopupTest, LaterCollectionsPayOnlyTheDayDue) {
    // One opening: what is stored before it, then the coins, slot looks, keys and log text
    // expected after it. Keys not listed under after are not checked.
    struct Case {
        const char* name;
        std::string start;                          // "REWARD_START"
        std::map<std::string, std::string> stored;  // other keys before the opening
        int paid;                                   // coins
        const char* looks;                          // P = PAST, F = FUTURE look, slots 0..6
        std::map<std::string, std::string> after;   // keys after ("NONE": absent)
        const char* logged;                         // an error that must be logged, or null
    };
    // Lies apart from the clock's present time, so a REWARD_TIME still equal to it was left
    // untouched, while a paid day replaces it with now.
    const std::string t0 = "03/01/2026 09:00:00";
    // The first case, traced: 3 days and 1 hour round down to day 3. Days 1 and 2 have no mark and
    // become FAIL, day 3 is marked REWARD and pays 200, and day 4 stays absent. Slot 3 still reads
    // F because its gift is yet to open, and the missed days read F as well.
    const std::vector<Case> cases = {
        {"day 3 after only day 0",
         Ago(TimeSpan(3, 1, 0, 0)),
         {{"REWARD_TIME", t0}, {"REWARD_0", "REWARD"}},
         200,
         "PFFFFFF",
         {{"REWARD_1", "FAIL"},
          {"REWARD_2", "FAIL"},
          {"REWARD_3", "REWARD"},
          {"REWARD_4", "NONE"},
          {"REWARD_TIME", RewardWindow::Format(DateTime::Now())}},
         nullptr},
        {"collected and missed days",
         Ago(TimeSpan(2, 5, 0, 0)),
         {{"REWARD_TIME", t0}, {"REWARD_0", "REWARD"}, {"REWARD_1", "FAIL"}},
         150,
         "PFFFFFF",
         {{"REWARD_1", "FAIL"}, {"REWARD_2", "REWARD"}},
         nullptr},
        {"23 h 59 min is still day 0",
         Ago(TimeSpan(0, 23, 59, 0)),
         {{"REWARD_TIME", t0}, {"REWARD_0", "REWARD"}},
         0,
         "PFFFFFF",
         {{"REWARD_TIME", t0}, {"REWARD_1", "NONE"}},
         nullptr},
        {"start that does not parse",
         "2026-03-01 09:00",
         {{"REWARD_TIME", t0}},
         0,
         "FFFFFFF",
         {{"REWARD_0", "NONE"}, {"REWARD_TIME", t0}},
         "String '2026-03-01 09:00' was not recognized"},
        {"window past day 6",
         Ago(TimeSpan(9, 2, 0, 0)),
         {{"REWARD_TIME", t0}, {"REWARD_0", "REWARD"}},
         0,
         "PFFFFFF",
         {{"REWARD_6", "FAIL"}, {"REWARD_7", "NONE"}, {"REWARD_9", "NONE"}, {"REWARD_TIME", t0}},
         "day 9 has no slot"},
        {"lost collection time never pays day 0 twice",
         Ago(TimeSpan(0, 2, 0, 0)),
         {{"REWARD_0", "REWARD"}},
         0,
         "FFFFFFF",
         {{"REWARD_TIME", "NONE"}},
         "day 0 was already collected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so marks and coins of the case before must go first; the
        // balance below is compared with the paid amount alone.
        engine::PlayerPrefs::DeleteAll();
        Store::Wallet::ResetForTests();
        // Without this, an error logged by an earlier case could satisfy the text search of a
        // later one.
        console.Clear();
        // Stored after the wipe and before Queue, because the popup reads the keys while it opens.
        engine::PlayerPrefs::SetString("REWARD_START", c.start);
        for (const auto& [key, value] : c.stored) engine::PlayerPrefs::SetString(key, value);

        DailyRewardPopupHandler* h = Queue();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Coins(), c.paid);
        // Written in the refused cases too: an unreadable start or a day past the last slot still
        // leaves this mark.
        EXPECT_EQ(Get("REWARD_CHECK"), "OK");
        std::string looks;
        // P needs the check mark shown and the gift hidden. Anything else becomes F, including a
        // slot whose gift opening has just begun.
        for (const auto& slot : h->daily) looks += Active(slot->Check) && !Active(slot->Gift) ? 'P' : 'F';
        EXPECT_EQ(looks, c.looks);
        for (const auto& [key, value] : c.after) EXPECT_EQ(Get(key), value) << key;
        if (c.logged != nullptr) {
            EXPECT_TRUE(console.Contains(c.logged)) << c.logged;
        }
        // Nothing due: no gift opens and the way out is there at once.
        if (c.paid == 0) {
            // With nothing paid there is no opening to wait for, so the button must be active
            // right after the first frame.
            EXPECT_TRUE(Active(h->confirmButton));
        }
        Settle();  // a close asked while the popup still opens is ignored
        Navlor::PopupManager::CloseByName(DailyRewardPopupHandler::Name, {}, true);
        Settle();
        // The old popup has to be gone, or the next Queue could hand back the previous case's
        // handler.
        ASSERT_EQ(Handler(), nullptr);
    }
}

TEST_F(DailyRewardPopupTest, SlotLooksOfFutureAndPast) {
    // An hour-old start with day 0 already collected leaves nothing due, so no gift opening
    // changes the slots while this test draws them.
    engine::PlayerPrefs::SetString("REWARD_START", Ago(TimeSpan(0, 1, 0, 0)));
    engine::PlayerPrefs::SetString("REWARD_TIME", Ago(TimeSpan(0, 1, 0, 0)));
    engine::PlayerPrefs::SetString("REWARD_0", "REWARD");
    DailyRewardPopupHandler* h = Queue();
    ASSERT_NE(h, nullptr);
    DailyReward& slot = *h->daily[3];
    // Taken before any redraw. PAST must keep these colour channels and lower the alpha alone.
    const engine::Color icon = slot.Icon->GetComponent<engine::Graphic>()->color();

    struct Case {
        STATUS status;
        bool check, gift, opened, coin;
        int text[3], bg[3];
    };
    // The third row repeats the first after PAST, which shows that drawing FUTURE undoes all that
    // PAST changed in the slot, not just what a new slot needs.
    const Case cases[] = {
        {STATUS::FUTURE, false, true, false, false, {255, 255, 255}, {43, 48, 63}},
        {STATUS::PAST, true, false, false, true, {126, 139, 194}, {28, 32, 44}},
        {STATUS::FUTURE, false, true, false, false, {255, 255, 255}, {43, 48, 63}},  // back again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        h->SetDailyRewardUI(3, c.status);
        EXPECT_EQ(Active(slot.Check), c.check);
        EXPECT_EQ(Active(slot.Gift), c.gift);
        EXPECT_EQ(Active(slot.GiftOpened), c.opened);
        EXPECT_FALSE(Active(slot.New));
        EXPECT_EQ(Active(slot.Coin), c.coin);
        EXPECT_TRUE(Active(slot.Text));
        EXPECT_TRUE(Active(slot.Bg));
        ExpectRgb(slot.Text, c.text[0], c.text[1], c.text[2], "Text");
        ExpectRgb(slot.Bg, c.bg[0], c.bg[1], c.bg[2], "Bg");
        if (c.status == STATUS::PAST) {
            // The faded icon has an alpha of 43 in 255, about 0.17.
            EXPECT_NEAR(Alpha(slot.Icon.Get()), 43.0f / 255.0f, 1e-4);
            // ExpectRgb takes whole channel values, so 0.5 is added before the cast to round to
            // the nearest instead of cutting down.
            ExpectRgb(slot.Icon, static_cast<int>(icon.r * 255 + 0.5f), static_cast<int>(icon.g * 255 + 0.5f),
                      static_cast<int>(icon.b * 255 + 0.5f), "Icon");
        }
    }
    // A day without a slot is logged and drawn nowhere.
    h->SetDailyRewardUI(7, STATUS::PAST);
    EXPECT_TRUE(console.Contains("no slot for day 7"));
}

// The twelve steps under the driven clock, each looked at from the moment it began.
TEST_F(DailyRewardPopupTest, GiftOpensInTwelveTimedSteps) {
    // A start one second ago with no marks stored makes day 0 due, so slot 0 is the one whose gift
    // opens.
    engine::PlayerPrefs::SetString("REWARD_START", Ago(TimeSpan(0, 0, 1, 0)));
    DailyRewardPopupHandler* h = Queue();
    ASSERT_NE(h, nullptr);
    DailyReward& slot = *h->daily[0];
    EXPECT_EQ(h->AnimationStep(), 1);
    // Read anew at each call, since the scale changes between the checks.
    auto scale = [&] { return slot.Gift->transform()->localScale(); };

    // {step, seconds after that step began, what holds then}
    struct Case {
        int step;
        double after;
        std::function<void()> check;
    };
    // Must stay in time order, as the clock cannot go back. Each offset inside steps 1 to 11 is
    // also shorter than that step's wait, for example 0.65 of 0.7 s in step 4, so the next step
    // has not begun when the check runs.
    const std::vector<Case> cases = {
        {1, 0.0, [&] { EXPECT_FALSE(Active(h->confirmButton)); }},
        {2, 0.25,
         [&] {
             EXPECT_GT(Alpha(slot.New.Get()), 0.2f);  // half-way through its 0.5 s fade
             EXPECT_LT(Alpha(slot.New.Get()), 0.9f);
         }},
        {2, 0.29, [&] { EXPECT_LT(Alpha(slot.New.Get()), 1.0f); }},
        {3, 0.0, [&] { EXPECT_NEAR(scale().x, 1.0f, 0.01f); }},
        {4, 0.22,
         [&] {
             // The fade of New began with step 2. By now 0.3 + 0.1 + 0.22 = 0.62 s have passed,
             // more than its 0.5 s, so it must have reached full alpha.
             EXPECT_NEAR(Alpha(slot.New.Get()), 1.0f, 1e-3);
             EXPECT_NEAR(Alpha(slot.Text.Get()), 0.0f, 1e-3);
             EXPECT_NEAR(scale().x, 1.1f, 1e-3);  // 0.3 s after step 3
         }},
        {4, 0.3, [&] { EXPECT_NEAR(scale().y, 0.8f, 0.01f); }},
        {4, 0.65,
         [&] {
             // Both axes are back at 1 before the 0.7 s wait ends, so the box is at its normal
             // size when step 5 opens it.
             EXPECT_NEAR(scale().x, 1.0f, 1e-3);
             EXPECT_NEAR(scale().y, 1.0f, 1e-3);
             EXPECT_FALSE(Active(h->coloredPapaer));
         }},
        {5, 0.0,
         [&] {
             EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("giftbox_open"));
             EXPECT_TRUE(Active(h->coloredPapaer));
             EXPECT_TRUE(Active(slot.Dust));
             EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("giftbox_reward"));
         }},
        {6, 0.0,
         [&] {
             // The reward sound belongs to this step and not to the one before, where the check
             // above finds it silent.
             EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("giftbox_reward"));
             EXPECT_TRUE(Active(slot.GiftOpened));
             EXPECT_FALSE(Active(slot.Coin));
         }},
        {7, 0.05,
         [&] {
             EXPECT_TRUE(Active(slot.Coin));
             EXPECT_FALSE(Active(slot.Count));
             EXPECT_GT(slot.Coin->transform()->localScale().x, 0.0f);  // popping up
             EXPECT_LT(slot.Coin->transform()->localScale().x, 1.0f);
         }},
        {9, 0.0,
         [&] {
             EXPECT_TRUE(Active(slot.Count));
             EXPECT_FALSE(Active(slot.Check));
         }},
        {10, 0.45, [&] { EXPECT_GT(Alpha(slot.Check.Get()), 0.9f); }},
        {11, 0.0, [&] { ExpectRgb(slot.Bg, 28, 32, 44, "Bg"); }},
        {11, 0.19, [&] { EXPECT_FALSE(Active(h->confirmButton)); }},
        {12, 0.0,
         [&] {
             EXPECT_TRUE(Active(h->confirmButton));
             EXPECT_NEAR(Alpha(h->desc1.Get()), 0.0f, 1e-3);  // the blink starts dark
         }},
        {12, 0.25,
         [&] {
             // One blink takes 0.5 s: dark at 0, full at 0.25 and dark again at 0.5, with both
             // description texts in time.
             EXPECT_NEAR(Alpha(h->desc1.Get()), 1.0f, 0.02f);
             EXPECT_NEAR(Alpha(h->desc2.Get()), 1.0f, 0.02f);
         }},
        {12, 0.5,
         [&] {
             EXPECT_NEAR(Alpha(h->desc1.Get()), 0.0f, 0.02f);
             // The step 11 fades have ended: the slot looks collected.
             ExpectRgb(slot.Bg, 28, 32, 44, "Bg");
             EXPECT_NEAR(Alpha(slot.Bg.Get()), 1.0f, 1e-3);
             EXPECT_NEAR(Alpha(slot.Icon.Get()), 43.0f / 255.0f, 1e-3);
             EXPECT_TRUE(Visible(slot.Check.Get()));
             EXPECT_FALSE(Active(slot.Gift));
             EXPECT_FALSE(Active(slot.GiftOpened));
             EXPECT_FALSE(Active(slot.New));
             EXPECT_TRUE(Active(slot.Coin));
             ExpectRgb(slot.Text, 126, 139, 194, "Text");
             EXPECT_NEAR(Alpha(slot.Text.Get()), 1.0f, 1e-3);
         }},
    };
    // Frames of the steps 3, 6, 7 and 9 and of the end, side by side for review.
    const std::vector<std::pair<int, double>> strip = {{3, 0.0}, {6, 0.0}, {7, 0.05}, {9, 0.0}, {12, 0.5}};
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " + " + std::to_string(c.after));
        RunToStep(h, c.step);
        // RunToStep also returns when its limit runs out, and if that happened stepStart would
        // have no true time for this step.
        ASSERT_EQ(h->AnimationStep(), c.step);
        // Counted from when the step was really seen to begin, so small delays of earlier steps do
        // not add up. Ticking stops within half a frame of the target: 0.25 s after the start is
        // 15 ticks.
        const double target = stepStart[c.step] + c.after;
        while (elapsed + kFrame / 2 < target) Tick(h);
        c.check();
        // Comparing doubles for equality works here because strip repeats the very same literals
        // as the cases.
        if (std::find(strip.begin(), strip.end(), std::make_pair(c.step, c.after)) != strip.end())
            frames.push_back(driver.Capture());
    }
    EXPECT_TRUE(screen_catalogue::SaveStrip(
        frames, testing_support::ScreenDriver::OutputDirectory() + "/DailyRewardPopup_opening_strip.png",
        640));
    // Each step began its wait after the previous one; step 2 after showDuration.
    const double waits[] = {kShow, 0.3, 0.1, 0.7, 0.3, 0.4, 0.1, 0.4, 0.5, 0.5, 0.2};
    for (int step = 2; step <= 12; ++step)
        EXPECT_NEAR(stepStart[step] - stepStart[step - 1], waits[step - 2], 1.5 * kFrame) << step;
}

// Confirm and the back key close by name with "button"; what was paid stays paid.
TEST_F(DailyRewardPopupTest, WaysOutKeepThePayment) {
    struct Case {
        const char* way;
        int atStep;  // how far the gift opening has come
    };
    // The last case leaves in the middle of the opening: the coins were paid when the popup
    // opened, so stopping at step 6 must still leave 50.
    const Case cases[] = {{"confirm", 12}, {"back", 12}, {"back", 6}};
    frame = 0.05;  // only the order of things matters here
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.way) + " at step " + std::to_string(c.atStep));
        engine::PlayerPrefs::DeleteAll();
        Store::Wallet::ResetForTests();
        // A click sound still playing from the previous way out would otherwise pass the check
        // below.
        TivraModule::KVSoundHelper::StopAll();
        // Reset for each way, so that the count of 1 after closing belongs to this popup alone.
        answered = 0;
        soundBeforeAnswer = false;
        engine::PlayerPrefs::SetString("REWARD_START", Ago(TimeSpan(0, 0, 1, 0)));
        DailyRewardPopupHandler* h = Queue();
        ASSERT_NE(h, nullptr);
        // Goes by the handler's own step, so the times and lastStep left over from the previous
        // case have no effect here.
        RunToStep(h, c.atStep);
        // One more tick at this frame length, so the step has been on screen for a frame before
        // the popup is left.
        Run(h, 0.05);
        if (std::string(c.way) == "confirm") {
            engine::Vector2 point;
            ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(h->confirmButton.Get(), point));
            input.TapAt(point);
        } else {
            PressBack();
        }
        // Looked at before Settle, while the sound started by the tap or key can still be playing.
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
        Settle();
        EXPECT_EQ(answered, 1);
        // Closing by either way hands back an empty result, so an opener learns that the popup
        // closed but gets no value.
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(Handler(), nullptr);
        EXPECT_EQ(Coins(), 50);
        EXPECT_EQ(Get("REWARD_0"), "REWARD");
    }
}

}  // namespace
