#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/FakeJavaSide.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/Clock.h"
#include "platform/notification/Alarm.h"
#include "platform/notification/AlarmAndroid.h"
#include "platform/notification/LocalNotificationCenter.h"
#include "platform/notification/NotificationHelper.h"
#include "tests/platform/PlatformTestSupport.h"

namespace {

using engine::FakeJavaSide;
using engine::JavaValue;
using TivraModule::DateTime;
using TivraModule::TivraConstants;
using TivraModule::TivraResultType;
using TivraPlatform::Alarm;
using TivraPlatform::NotificationHelper;

// Both the scripted answers and the call lookups are filed under this name, so it is taken from
// AlarmAndroid instead of being spelled out a second time.
constexpr const char* kClass = TivraPlatform::AlarmAndroid::ClassName;

class AlarmTest : public platform_testing::PlatformTest {
  protected:
    // The order matters: the base fixture comes first, the fake is fully scripted before it is
    // installed, and the reset comes last so that Alarm's next use finds the bridge in place.
    void SetUp() override {
        PlatformTest::SetUp();
        side_ = std::make_shared<FakeJavaSide>();
        // Each "instance" call hands out a fresh reference, which the caller releases.
        side_->Script(kClass, "instance",
                      [](FakeJavaSide& side, engine::JavaHandle, const engine::JavaArgs&) {
                          return JavaValue(side.NewObject(kClass));
                      });
        // Scheduling and cancelling succeed by default. Scripting the same method again later
        // replaces the answer, which is how the refusal tests work.
        side_->Script(kClass, "registNotification", JavaValue(true));
        side_->Script(kClass, "unregistNotification", JavaValue(true));
        engine::JavaBridge::Install(side_);
        Reset();
    }
    // Undoes SetUp in reverse: static state first, while the bridge is still installed, then the
    // bridge, then the base fixture.
    void TearDown() override {
        Reset();
        engine::JavaBridge::Install(nullptr);
        PlatformTest::TearDown();
    }
    // Alarm::ResetForTests drops what Alarm holds in memory but leaves the saved preferences, so a
    // test can also call it to imitate a restart.
    static void Reset() {
        Alarm::ResetForTests();
        NotificationHelper::ResetForTests();
        engine::LocalNotificationCenter::ResetForTests();
    }
    // Derives title and message from the key, so Reg("A", 5.0) schedules "title A" with "msg A"
    // five hours ahead and a test can predict each argument.
    static std::int32_t Reg(const std::string& key, double hours = 2.0) {
        return Alarm::Register(key, std::string("title ") + key, std::string("msg ") + key, hours);
    }
    std::vector<std::int32_t> Sent(const char* method) const {
        std::vector<std::int32_t> out;
        // The notification index is argument 4 when registering and argument 0 when cancelling.
        // With at(), a call that has too few arguments throws instead of reading past the end.
        for (const auto& call : side_->CallsTo(kClass, method))
            out.push_back(call.args.at(std::string(method) == "registNotification" ? 4 : 0).AsInt());
        return out;
    }
    // "reg:N" and "unreg:N" in call order.
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        // Walks the calls to both methods in one pass, because two separate lists could not show
        // that a cancel came before the new registration. The "instance" calls in between are
        // skipped.
        for (const auto& call : side_->Calls()) {
            if (call.method == "registNotification")
                out.push_back("reg:" + std::to_string(call.args.at(4).AsInt()));
            if (call.method == "unregistNotification")
                out.push_back("unreg:" + std::to_string(call.args.at(0).AsInt()));
        }
        return out;
    }
    // Shared with the bridge; the fixture keeps its own pointer to read the recorded calls and to
    // change answers in mid-test.
    std::shared_ptr<FakeJavaSide> side_;
    // As a member it is in place before SetUp and outlives TearDown. It makes exact date texts
    // possible: the expected values count from 01/01/2026 00:00:00.
    engine::ScopedFakeClock clock_;
};

TEST_F(AlarmTest, IndexAllocationTakesTheSmallestFreeSlot) {
    EXPECT_EQ(Reg("A"), TivraConstants::Success);
    EXPECT_EQ(Reg("B"), TivraConstants::Success);
    EXPECT_EQ(Reg("C"), TivraConstants::Success);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("KV_ALARM_A", -1), 0);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("KV_ALARM_B", -1), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("KV_ALARM_C", -1), 2);
    // Cancelling B frees index 1 while 0 and 2 stay taken, so D gets 1 and not 3.
    EXPECT_EQ(Alarm::Unregister("B"), TivraConstants::Success);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("KV_ALARM_B"));
    EXPECT_EQ(Reg("D"), TivraConstants::Success);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("KV_ALARM_D", -1), 1);
    // Registering A again first gives up index 0, which is then the smallest free one and is
    // handed straight back.
    EXPECT_EQ(Reg("A"), TivraConstants::Success);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("KV_ALARM_A", -1), 0);
    // A, C and D remain: four keys were registered, one was removed, and the repeated A replaced
    // its own entry.
    EXPECT_EQ(Alarm::AlarmCount(), 3);
    EXPECT_EQ(Order(),
              (std::vector<std::string>{"reg:0", "reg:1", "reg:2", "unreg:1", "reg:1", "unreg:0", "reg:0"}));
}

// A second Register under a known key must cancel on the device before it schedules, or the old
// notification would still be pending next to the new one.
TEST_F(AlarmTest, ReRegisterCancelsFirstAndKeepsOneEntry) {
    Reg("A");
    Reg("A", 5.0);
    EXPECT_EQ(Alarm::AlarmCount(), 1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"reg:0", "unreg:0", "reg:0"}));
    // Kept in a local variable because args below refers to an element inside it.
    auto calls = side_->CallsTo(kClass, "registNotification");
    ASSERT_EQ(calls.size(), 2u);
    // message before title; the date as local "MM/dd/yyyy HH:mm:ss"; null picture and background.
    const auto& args = calls[1].args;
    EXPECT_EQ(args.at(0).AsString(), "msg A");
    EXPECT_EQ(args.at(1).AsString(), "title A");
    // Midnight on 01/01/2026 plus the 5.0 hours of the second call; the first call would have
    // given 02:00:00.
    EXPECT_EQ(args.at(2).AsString(), "01/01/2026 05:00:00");
    // Reg leaves both flags at their defaults, true at position 3 and false at position 5, with
    // the index between them at 4.
    EXPECT_TRUE(args.at(3).AsBool());
    EXPECT_FALSE(args.at(5).AsBool());
    EXPECT_TRUE(args.at(6).IsNull());
    EXPECT_TRUE(args.at(7).IsNull());
    EXPECT_EQ(LinesWith("AlarmRegister : Success  (title A - 01/01/2026 05:00:00)").size(), 1u);
}

TEST_F(AlarmTest, SavedListKeepsMemberOrder) {
    Reg("A");
    // Compared as whole text, so a changed member order or an added member fails here even if the
    // list could still be read back.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Alarm"),
              R"([{"key":"A","index":0,"title":"title A","msg":"msg A"}])");
    EXPECT_GE(store_->SaveCount(), 1);
    // A restart reads it back.
    Alarm::ResetForTests();
    EXPECT_EQ(Alarm::AlarmCount(), 1);
    EXPECT_EQ(Alarm::Entrys()[0].key, "A");
    // Alarm has been reset twice by now, once in SetUp and once above, and the log holds one
    // initializer line for each.
    EXPECT_EQ(LinesWith("Alarm static initializer called").size(), 2u);
}

// A date that is not in the future reports Success yet touches nothing: the alarm already
// registered under the key stays scheduled and keeps its index.
TEST_F(AlarmTest, DateFormInThePastDoesNothing) {
    Reg("A");
    DateTime now = DateTime::Now();
    // The boundary case: a date equal to the current time already counts as past.
    EXPECT_EQ(Alarm::Register("A", std::string("t"), std::string("m"), now), TivraConstants::Success);
    EXPECT_EQ(Alarm::Register("A", std::string("t"), std::string("m"), now.AddSeconds(-60)),
              TivraConstants::Success);
    EXPECT_EQ(Order(), (std::vector<std::string>{"reg:0"}));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("KV_ALARM_A", -1), 0);
    // One hour ahead is a real request again, so the usual cancel and register pair follows.
    EXPECT_EQ(Alarm::Register("A", std::string("t"), std::string("m"), now.AddSeconds(3600)),
              TivraConstants::Success);
    EXPECT_EQ(Order(), (std::vector<std::string>{"reg:0", "unreg:0", "reg:0"}));
}

// The old alarm is cancelled before the title is checked, so a failed Register still costs the key
// its earlier alarm, both on the device and in the preferences.
TEST_F(AlarmTest, NullTitleFailsAfterCancellingTheOldOne) {
    Reg("A");
    EXPECT_EQ(Alarm::Register("A", std::nullopt, std::string("m"), 1.0), TivraConstants::Fail);
    EXPECT_EQ(Order(), (std::vector<std::string>{"reg:0", "unreg:0"}));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("KV_ALARM_A"));
    EXPECT_TRUE(ForwardedContains("Alarm.Register title instance is null or empty"));
}

// Non-default flags and names show that each value lands in its own position; with the defaults,
// two swapped arguments could go unnoticed.
TEST_F(AlarmTest, InstanceHandlesAreReleasedAndNamesPassedThrough) {
    EXPECT_EQ(Alarm::Register("A", std::string("t"), std::string("m"), 1.0, false, true, std::string("pic"),
                              std::string("bg")),
              TivraConstants::Success);
    EXPECT_EQ(Alarm::Unregister("A"), TivraConstants::Success);
    auto reg = side_->CallsTo(kClass, "registNotification");
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_FALSE(reg[0].args.at(3).AsBool());
    EXPECT_TRUE(reg[0].args.at(5).AsBool());
    EXPECT_EQ(reg[0].args.at(6).AsString(), "pic");
    EXPECT_EQ(reg[0].args.at(7).AsString(), "bg");
    // The object is the reference the scripted "instance" call handed out for this one call. Each
    // holds its own, so the register and the unregister are checked separately.
    EXPECT_TRUE(side_->IsReleased(reg[0].object));
    auto unreg = side_->CallsTo(kClass, "unregistNotification");
    ASSERT_EQ(unreg.size(), 1u);
    EXPECT_TRUE(side_->IsReleased(unreg[0].object));
}

// The lookup by key fails first; without an entry there is no index to pass to the device.
TEST_F(AlarmTest, UnknownKeyFailsWithoutCallingTheDevice) {
    EXPECT_EQ(Alarm::Unregister("never"), TivraConstants::Fail);
    EXPECT_TRUE(side_->CallsTo(kClass, "unregistNotification").empty());
}

TEST_F(AlarmTest, AllUnregisterWritesAnEmptyList) {
    Reg("A");
    Reg("B");
    EXPECT_EQ(Alarm::AllUnregister(), TivraConstants::Success);
    // The list is written as an empty array and not deleted, whereas the per-key index entries are
    // removed.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Alarm"), "[]");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("KV_ALARM_A"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("KV_ALARM_B"));
    EXPECT_EQ(Sent("unregistNotification"), (std::vector<std::int32_t>{0, 1}));
    // With both entries gone, numbering starts at 0 again.
    Reg("C");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("KV_ALARM_C", -1), 0);
}

TEST_F(AlarmTest, InvalidSavedListGivesFailAndAnEmptyRegistry) {
    // The text breaks off with the object and the array still open, so it cannot be parsed. Init
    // reports that as Fail, while AlarmCount just sees no entries.
    engine::PlayerPrefs::SetString("Alarm", "[{\"key\":\"A\"");
    EXPECT_EQ(Alarm::AlarmCount(), 0);
    EXPECT_EQ(Alarm::Init(), TivraConstants::Fail);
    EXPECT_EQ(Alarm::AlarmCount(), 0);
}

TEST_F(AlarmTest, RefusedSchedulingFailsAndLeavesNothingSaved) {
    side_->Script(kClass, "registNotification", JavaValue(false));
    EXPECT_EQ(Reg("A"), TivraConstants::Fail);
    EXPECT_EQ(Alarm::AlarmCount(), 0);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("KV_ALARM_A"));
    // The list is saved after a refusal too, so the preferences show no trace of the alarm that
    // the device did not take.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Alarm"), "[]");
    EXPECT_EQ(LinesWith("AlarmRegister : Fail").size(), 1u);
}

// The entry has to survive a refused cancel. If index 0 were freed, the next key could take it
// while the device still holds a notification under that number.
TEST_F(AlarmTest, RefusedCancelKeepsTheEntryAndItsIndex) {
    Reg("A");
    side_->Script(kClass, "unregistNotification", JavaValue(false));
    EXPECT_EQ(Alarm::Unregister("A"), TivraConstants::Fail);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("KV_ALARM_A", -1), 0);
    EXPECT_EQ(Alarm::AlarmCount(), 1);
    EXPECT_EQ(LinesWith("AlarmUnregister failCnt : 1").size(), 1u);
    // The bulk path follows the same rule: it counts the refusal, returns Fail and keeps the
    // entry.
    EXPECT_EQ(Alarm::AllUnregister(), TivraConstants::Fail);
    EXPECT_EQ(Alarm::AlarmCount(), 1);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("KV_ALARM_A"));
    EXPECT_EQ(LinesWith("AllUnregister failCnt : 1").size(), 1u);
}

TEST_F(AlarmTest, WithoutTheBridgeTheDummyLogs) {
    // The bridge is removed before the reset, so that Alarm's next use starts without one. Calls
    // then succeed and only leave log lines.
    engine::JavaBridge::Install(nullptr);
    Alarm::ResetForTests();
    EXPECT_EQ(Reg("A"), TivraConstants::Success);
    EXPECT_EQ(Alarm::AllUnregister(), TivraConstants::Success);
    EXPECT_EQ(LinesWith("Korvane.Alarm - Register").size(), 1u);
    EXPECT_EQ(LinesWith("Korvane.Alarm - AllUnregister").size(), 1u);
}

// Reuses the alarm fixture because its Reset also covers NotificationHelper and the notification
// center.
class NotificationHelperTest : public AlarmTest {};

// With a handler set but Init not yet run, both calls return Fail, and the settings page must not
// have been opened on the way.
TEST_F(NotificationHelperTest, BeforeInitEverythingFails) {
    NotificationHelper::SetHandlerForTests(std::make_shared<TivraPlatform::AndroidNotificationHandler>());
    auto enabled = NotificationHelper::GetNotificationSettingsEnabled();
    EXPECT_EQ(enabled.ResultType, TivraResultType::Fail);
    EXPECT_EQ(enabled.Message, "");
    EXPECT_FALSE(enabled.Data);
    EXPECT_EQ(NotificationHelper::OpenNotificationSettings("c").ResultType, TivraResultType::Fail);
    EXPECT_EQ(engine::LocalNotificationCenter::SettingsOpened(), 0);
}

TEST_F(NotificationHelperTest, AndroidHandlerAfterInit) {
    NotificationHelper::SetHandlerForTests(std::make_shared<TivraPlatform::AndroidNotificationHandler>());
    // A failed Init must not count as done. Once the failure is lifted, the next Init does the
    // work and the one after it only confirms, hence an initialize count of 1.
    engine::LocalNotificationCenter::FailNextCalls("no service");
    EXPECT_FALSE(NotificationHelper::Init());
    engine::LocalNotificationCenter::FailNextCalls(std::nullopt);
    EXPECT_TRUE(NotificationHelper::Init());
    EXPECT_TRUE(NotificationHelper::Init());
    EXPECT_EQ(engine::LocalNotificationCenter::InitializeCount(), 1);
    const auto& channel = engine::LocalNotificationCenter::CurrentChannel();
    // An assertion and not an expectation, since the lines below dereference the channel.
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->presentationOptions, 6);
    EXPECT_EQ(channel->id, engine::ApplicationInfo::productName());

    engine::LocalNotificationCenter::SetPermission(engine::PermissionStatus::Denied);
    auto denied = NotificationHelper::GetNotificationSettingsEnabled();
    // ResultType says whether the query worked and Data holds the answer, so a denied permission
    // is a Success with Data false.
    EXPECT_EQ(denied.ResultType, TivraResultType::Success);
    EXPECT_EQ(denied.Message, "Denied");
    EXPECT_FALSE(denied.Data);
    engine::LocalNotificationCenter::SetPermission(engine::PermissionStatus::Allowed);
    EXPECT_TRUE(NotificationHelper::GetNotificationSettingsEnabled().Data);
    EXPECT_EQ(NotificationHelper::OpenNotificationSettings("chan").ResultType, TivraResultType::Success);
    EXPECT_EQ(engine::LocalNotificationCenter::LastSettingsChannel(), "chan");
    // The text of the failure comes back to the caller as the message of the result.
    engine::LocalNotificationCenter::FailNextCalls("gone");
    auto failed = NotificationHelper::OpenNotificationSettings("chan");
    EXPECT_EQ(failed.ResultType, TivraResultType::Fail);
    EXPECT_EQ(failed.Message, "gone");
}

TEST_F(NotificationHelperTest, DesktopUsesTheDefaultHandler) {
    EXPECT_FALSE(NotificationHelper::IsSupportedPlatform());
    EXPECT_FALSE(NotificationHelper::Init());
    TivraPlatform::DefaultNotificationHandler handler;
    // The expected values fit a flag that starts true and flips on each call: false after one,
    // true after two, false after three.
    handler.OpenNotificationSettings("c");
    handler.OpenNotificationSettings("c");
    EXPECT_TRUE(handler.LocalNotificationEnabled());
    handler.OpenNotificationSettings("c");
    EXPECT_FALSE(handler.GetNotificationSettingsEnabled().Data);
}

}  // namespace
