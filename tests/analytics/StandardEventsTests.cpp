// The hub's own events through real senders: the session end, consent, the install's user
// properties, the native extension's check, items, the stage funnel and account deletion.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/hub/AnalyticsStandardEvents.h"
#include "engine/bridge/FakeJavaSide.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/Platform.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/profile/Profile.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using Analytics::ANALYTICS_TYPE;
using Analytics::AnalyticsHelper;
using Analytics::AnalyticsStandardEvents;
using Analytics::AnalyticsValue;
using Analytics::EventParameters;
using Strings = std::vector<std::string>;

// What every sender got, in order: "FLAG name [mask] k=v k=v".
struct Journal {
    Strings lines;
    // Keeps the parameters themselves for the one sender, because the text lines no longer show a
    // value's kind.
    std::vector<std::pair<std::string, EventParameters>> firebase;
    // Entries read "key=value". Take leaves this list alone, so tests that need a fresh one clear
    // it themselves.
    Strings properties;
};

// Three of these, one per type, write to a shared journal, so its lines show the order in which
// the senders were served.
class RecordingSender final : public Analytics::IAnalyticsSender, public Analytics::IUserPropertyListener {
  public:
    RecordingSender(ANALYTICS_TYPE type, std::shared_ptr<Journal> journal)
        : type_(type), journal_(std::move(journal)) {}
    ANALYTICS_TYPE Type() const override { return type_; }
    std::int32_t SendLog(const std::string& eventName, const EventParameters& parameters,
                         ANALYTICS_TYPE mask) override {
        // The number in brackets is the mask of the event and not the type of the receiver: an
        // event for STRELL and FIREBASE reads [3] in both of their lines, one for all three reads
        // [7].
        std::string line = Analytics::AnalyticsTypeName(type_) + " " + eventName + " [" +
                           std::to_string(static_cast<int>(mask)) + "]";
        parameters.dict()->ForEach([&](const std::string& key, const AnalyticsValue& value) {
            line += " " + key + "=" + value.InvariantText();
        });
        journal_->lines.push_back(line);
        // Cloned so that the journal owns its copy and can be read after the call has returned.
        if (type_ == ANALYTICS_TYPE::FIREBASE) journal_->firebase.emplace_back(eventName, parameters.Clone());
        return TivraModule::TivraConstants::Success;
    }
    void OnSetUserProperty(const std::string& key, const std::string& value) override {
        // All three senders listen for properties. Recording just one of them makes a change
        // appear once and not three times.
        if (type_ == ANALYTICS_TYPE::STRELL) journal_->properties.push_back(key + "=" + value);
    }

  private:
    ANALYTICS_TYPE type_;
    std::shared_ptr<Journal> journal_;
};

class StandardEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.InstallDoubles();
        sandbox_.RecordMainThread();
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        TivraPlatform::Platform::SetTOSAgreed(true);  // the consent gate lets everything through
        // A fixed time gives the install-time property a text that a test can spell out.
        TivraPlatform::Profile::SetInstallTime(TivraModule::DateTime(2026, 1, 1, 0, 0, 0));
        for (ANALYTICS_TYPE type :
             {ANALYTICS_TYPE::APPSFLYER, ANALYTICS_TYPE::STRELL, ANALYTICS_TYPE::FIREBASE})
            AnalyticsHelper::AddSender(std::make_shared<RecordingSender>(type, journal_));
        AnalyticsStandardEvents::BindEvents();
        // Drops whatever registering the senders and binding the events produced, so a test sees
        // only its own output.
        journal_->lines.clear();
        journal_->properties.clear();
        console_.Clear();
    }
    void TearDown() override {
        // Only the native extension test installs a bridge, but clearing it here means that test
        // needs no cleanup of its own.
        engine::JavaBridge::Install(nullptr);
        engine::PlayerPrefs::Install(nullptr);
    }
    // Hands over the lines and empties the record for the next step. The Firebase copies go too,
    // so a test has to look at them before calling this.
    Strings Take() {
        Strings out = std::move(journal_->lines);
        // A vector that was moved from has no guaranteed contents, so it is cleared explicitly.
        journal_->lines.clear();
        journal_->firebase.clear();
        return out;
    }
    // One event as every sender of its mask got it.
    static Strings To(ANALYTICS_TYPE mask, const std::string& rest) {
        Strings out;
        for (ANALYTICS_TYPE type :
             {ANALYTICS_TYPE::APPSFLYER, ANALYTICS_TYPE::STRELL, ANALYTICS_TYPE::FIREBASE})
            if ((type & mask) != ANALYTICS_TYPE::NONE)
                out.push_back(Analytics::AnalyticsTypeName(type) + " " + rest);
        return out;
    }
    static Strings Join(std::initializer_list<Strings> parts) {
        Strings out;
        for (const Strings& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    }

    testing_support::FramePump pump_;
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::CapturingConsole console_;
    std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
};

const ANALYTICS_TYPE kDefault = ANALYTICS_TYPE::STRELL | ANALYTICS_TYPE::FIREBASE;
const ANALYTICS_TYPE kFirebase = ANALYTICS_TYPE::FIREBASE;

// --- session, consent, install properties, end of start-up ---

TEST_F(StandardEventsTest, APauseEndsTheSessionOnceAndRaisesTheDailySessionCounter) {
    Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::SessionEvent>());
    pump_.Seconds(2.0, 0.25);
    AnalyticsHelper::OnApplicationPause(true);
    // The pause has already ended the session, so the quit that follows must add no second session
    // event.
    AnalyticsHelper::OnApplicationQuit();
    const Strings sent = Take();
    // The session event goes to two senders, the counter AEO_SESS to the same two, and AEO_SESS_1
    // to all three: seven lines.
    ASSERT_EQ(sent.size(), 2u + 2u + 3u) << ::testing::PrintToString(sent);
    // Only the start of the line is compared, as the values depend on timing and frame rate.
    EXPECT_EQ(sent[0].rfind("STRELL session [3] v1=", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1].rfind("FIREBASE session [3] v1=", 0), 0u);
    EXPECT_EQ(Strings(sent.begin() + 2, sent.end()),
              Join({To(kDefault, "AEO_SESS [3] v1=1"), To(ANALYTICS_TYPE::ALL, "AEO_SESS_1 [7] v1=1")}));
    EXPECT_EQ(TivraPlatform::Profile::DailySessionCount(), 1);
    EXPECT_EQ(TivraPlatform::Profile::AccumSessionCount(), 1);
    EXPECT_TRUE(console_.Contains("AnalyticsManager.OnEndSession"));

    // Five values, the last the target frame rate; the senders name them as invariant texts.
    AnalyticsHelper::OnApplicationPause(false);
    // Resuming opened a new session, so this pause ends one again and the event is sent a second
    // time.
    AnalyticsHelper::OnApplicationPause(true);
    // Take emptied this list after the first session, so the front entry belongs to the second
    // one.
    ASSERT_FALSE(journal_->firebase.empty());
    const EventParameters& session = journal_->firebase.front().second;
    EXPECT_EQ(journal_->firebase.front().first, "session");
    EXPECT_EQ(session.dict()->Count(), 5u);
    ASSERT_NE(session.dict()->Get("v5"), nullptr);
    EXPECT_EQ(session.dict()->Get("v5")->InvariantText(),
              std::to_string(engine::Application::targetFrameRate()));
    ASSERT_NE(session.dict()->Get("v4"), nullptr);
    EXPECT_EQ(session.dict()->Get("v4")->InvariantText(), "1000000000") << "no frame-rate samples yet";
    // The counter rises once per ended session: two sessions, and nothing for the quit in between.
    EXPECT_EQ(Analytics::ActionEventManager::GetActionEvent("AEO_SESS")->Value(), 2);
}

TEST_F(StandardEventsTest, ConsentChangesSetTheirPropertyAndSendTheirEvent) {
    TivraPlatform::Platform::SetConsentAgree(TivraPlatform::CONSENT::TOS_Agreed, true);
    TivraPlatform::Platform::SetConsentAgree(TivraPlatform::CONSENT::Targeting_Ads_Agreed, false);
    // The events arrive in the order of the consent calls, with the new state as the text True or
    // False in v1.
    EXPECT_EQ(Take(), Join({To(kDefault, "TOS_Agreed [3] v1=True"),
                            To(kDefault, "Targeting_Ads_Agreed [3] v1=False")}));
    // The value is checked in the hub and, two lines on, at the sender, because a property has to
    // be both remembered and passed on.
    EXPECT_EQ(AnalyticsHelper::GetUserProperty("agreed_tos"), "True");
    EXPECT_EQ(AnalyticsHelper::GetUserProperty("agreed_ad_targeting"), "False");
    EXPECT_EQ(journal_->properties, (Strings{"agreed_tos=True", "agreed_ad_targeting=False"}));
}

TEST_F(StandardEventsTest, TheInstallPropertiesAtBackEndStartAndAgainOnAPrefixChange) {
    TivraPlatform::Profile::SetInstallVersion("1.2.0");
    // Written straight into the store because SetPrefix would itself send properties, as the end
    // of this test shows, and spoil the count of four.
    engine::PlayerPrefs::SetString(TivraPlatform::Profile::INSTALL_PREFIX_KEY, "a");
    TivraPlatform::Platform::InitBAAS().Raise();
    const std::string version = engine::ApplicationInfo::version();
    ASSERT_EQ(journal_->properties.size(), 4u);
    EXPECT_EQ(journal_->properties[0], "vid=" + TivraPlatform::Profile::VID());
    // The install version is followed by the install prefix: 1.2.0 and a give 1.2.0a.
    EXPECT_EQ(journal_->properties[1], "iv=1.2.0a");
    EXPECT_EQ(journal_->properties[2], "it=" + TivraPlatform::Profile::InstallTimeStr());
    // The time is sent in its query form, with plus signs for spaces and %3a for colons.
    EXPECT_EQ(journal_->properties[2], "it=2026-01-01+00%3a00%3a00+GMT");
    EXPECT_EQ(journal_->properties[3], "v=" + version);
    journal_->properties.clear();
    TivraPlatform::Profile::SetPrefix("b");
    // A new prefix changes the current version only. The install version keeps the prefix a from
    // the installation, and the vid and install time are not sent again.
    EXPECT_EQ(journal_->properties, (Strings{"iv=1.2.0a", "v=" + version + "b"}));
    EXPECT_EQ(Take(), Strings{}) << "properties are no events";
}

TEST_F(StandardEventsTest, TheNativeExtensionIsAskedOnAndroidOnlyAndAFalseAnswerIsAnEvent) {
    struct Case {
        bool android;
        std::optional<bool> answer;  // none: the class is missing
        Strings sent;
    };
    // Only the first row yields an event: Android, class present, answer false. A missing class is
    // not treated as a false answer and stays silent.
    const std::vector<Case> cases = {
        {true, false, To(kDefault, "TS_AsycTaskNotExist [3] v1= v2=")},
        {true, true, {}},
        {true, std::nullopt, {}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.android << " " << (c.answer ? *c.answer : -1));
        auto java = std::make_shared<engine::FakeJavaSide>();
        // Either the class answers as scripted or it is removed altogether, so that the
        // missing-class row exercises a failed lookup.
        if (c.answer)
            java->Script(AnalyticsStandardEvents::NativeExtensionClass, "init", engine::JavaValue(*c.answer));
        else
            java->RemoveClass(AnalyticsStandardEvents::NativeExtensionClass);
        engine::JavaBridge::Install(java);
        engine::ApplicationInfo::SetPlatformForTests(c.android ? engine::RuntimePlatform::Android
                                                               : engine::RuntimePlatform::LinuxPlayer);
        float reported = 0.0f;
        engine::Task<void> step = AnalyticsStandardEvents::OnCompleteInitializeEvent(
            TivraPlatform::MakeProgress([&](float value) { reported = value; }));
        // The step finishes within the call; no frame has to be pumped for it.
        EXPECT_TRUE(step.IsCompleted());
        EXPECT_FLOAT_EQ(reported, 1.0f);
        EXPECT_EQ(Take(), c.sent);
        // The condition asks whether an answer was scripted, not what it was. A row with the
        // answer false therefore still expects one call, and a missing class or another platform
        // expects none.
        EXPECT_EQ(java->CountCalls(AnalyticsStandardEvents::NativeExtensionClass, "init"),
                  c.android && c.answer ? 1u : 0u);
        const auto made =
            java->CallsTo(AnalyticsStandardEvents::NativeExtensionClass, engine::FakeJavaSide::kConstructor);
        EXPECT_EQ(made.size(), c.android && c.answer ? 1u : 0u);
        // Holds for the true answer as well as the false one, so the Java object must be released
        // on both paths.
        for (const auto& call : made) EXPECT_TRUE(java->IsReleased(call.object)) << "released in every case";
        EXPECT_TRUE(console_.Contains("AnalyticsManager.OnCompleteInitializeEvent: END "));
    }
}

// --- items ---

TEST_F(StandardEventsTest, ItemEventsCarryTheLastStageAndUseAndEarnTellFirebaseFirst) {
    TivraPlatform::Profile::SetLastStageName("mode1");
    EXPECT_TRUE(AnalyticsHelper::LogItemBuy("coin", 100, 350, "shop", 0.25f));
    // The stage set above is inserted as v4, so the caller's fourth and fifth arguments move to v5
    // and v6.
    EXPECT_EQ(Take(), To(kDefault, "Coffero_Buy [3] v1=coin v2=100 v3=350 v4=mode1 v5=shop v6=0.25"));

    struct Case {
        bool use;
        const char* firebaseEvent;
        const char* main;
    };
    for (const Case& c : {Case{true, "spend_virtual_currency", "Coffero_Use"},
                          Case{false, "earn_virtual_currency", "Coffero_Earn"}}) {
        SCOPED_TRACE(c.main);
        EXPECT_TRUE(c.use ? AnalyticsHelper::LogItemUse("hammer", 2, 5, "play", 1.5f)
                          : AnalyticsHelper::LogItemEarn("hammer", 2, 5, "play", 1.5f));
        ASSERT_FALSE(journal_->firebase.empty());
        // Read before Take, which would clear the Firebase list. The front entry is the currency
        // event because it is sent ahead of the main one.
        const AnalyticsValue* value = journal_->firebase.front().second.dict()->Get("value");
        ASSERT_NE(value, nullptr);
        // The count is passed as an integer but must reach this sender as Double. The journal line
        // shows "2" for either kind, so only this check notices a change.
        EXPECT_EQ(value->kind(), AnalyticsValue::Kind::Double);
        // The currency event goes to Firebase alone with the item as the currency name and the
        // count 2 as the value; the Coffero event follows to both default senders.
        EXPECT_EQ(
            Take(),
            Join({To(kFirebase, std::string(c.firebaseEvent) + " [2] virtual_currency_name=hammer value=2"),
                  To(kDefault, std::string(c.main) + " [3] v1=hammer v2=2 v3=5 v4=mode1 v5=play v6=1.5")}));
    }
}

// --- the stage funnel ---

TEST_F(StandardEventsTest, TheStageFunnelOpensAndClosesOneStageAtATime) {
    struct Case {
        const char* stage;
        std::int32_t level;
        bool state;
        Strings sent;
    };
    const std::int32_t none = AnalyticsHelper::NoLevel;
    // The funnel covers levels 1 to 5: the row with 5 still gets enter and cleared events, while
    // 6, 0 and no level do not. A lost stage, state false, skips the cleared event. The Firebase
    // start and end events are sent in every row.
    const std::vector<Case> cases = {
        {"mode1", none, true,
         Join({To(kFirebase, "level_start [2] level_name=mode1"),
               To(kFirebase, "level_end [2] level_name=mode1")})},
        {"a", 3, true,
         Join({To(kDefault, "enter_level3 [3] v1=1"), To(kFirebase, "level_start [2] level_name=a"),
               To(kDefault, "cleared_level3 [3] v1=1"), To(kFirebase, "level_end [2] level_name=a")})},
        {"a", 3, false,
         Join({To(kDefault, "enter_level3 [3] v1=1"), To(kFirebase, "level_start [2] level_name=a"),
               To(kFirebase, "level_end [2] level_name=a")})},
        {"a", 5, true,
         Join({To(kDefault, "enter_level5 [3] v1=1"), To(kFirebase, "level_start [2] level_name=a"),
               To(kDefault, "cleared_level5 [3] v1=1"), To(kFirebase, "level_end [2] level_name=a")})},
        {"b", 6, true,
         Join({To(kFirebase, "level_start [2] level_name=b"), To(kFirebase, "level_end [2] level_name=b")})},
        {"b", 0, true,
         Join({To(kFirebase, "level_start [2] level_name=b"), To(kFirebase, "level_end [2] level_name=b")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stage << " " << c.level << " " << c.state);
        EXPECT_TRUE(AnalyticsHelper::StartStageEvent(c.stage, c.level));
        EXPECT_EQ(TivraPlatform::Profile::LastStageName(), c.stage);
        // The level must match the one given at the start, or the end is refused. Ending the stage
        // also lets the next row begin, since only one can be open.
        EXPECT_TRUE(AnalyticsHelper::EndStageEvent(c.state, -1, 0.0f, c.level));
        EXPECT_EQ(Take(), c.sent);
    }
}

TEST_F(StandardEventsTest, ASecondStartIsRefusedButTakesOverAndAnEndWithoutAStartFails) {
    // Nothing is open yet, so the call returns false, logs two messages and sends no event.
    EXPECT_FALSE(AnalyticsHelper::EndStageEvent(true));
    EXPECT_TRUE(console_.Contains("AnalyticsManager.EndStageEvent:: First, you should call startStageEvent"));
    EXPECT_TRUE(console_.Contains("AnalyticsManager.EndStageEvent: exception loggingStageEvent is null"));
    EXPECT_EQ(Take(), Strings{});

    EXPECT_TRUE(AnalyticsHelper::StartStageEvent("first", 2));
    // The events of the accepted start are of no interest here; they are taken out so that the
    // next check sees only what the refused start does.
    Take();
    console_.Clear();
    // Refused and without events, yet the stage name and the level are replaced by the new ones.
    // The next end call is therefore measured against level 4, not 2.
    EXPECT_FALSE(AnalyticsHelper::StartStageEvent("second", 4));
    EXPECT_TRUE(
        console_.Contains("AnalyticsManager.StartStageEvent: exception stageEvent can only one at a time! : "
                          "Profile.LastStageName : first,  stage : second"));
    EXPECT_EQ(Take(), Strings{});
    EXPECT_EQ(TivraPlatform::Profile::LastStageName(), "second");

    // The first call's level no longer matches: a warning, and the stage closes without events.
    EXPECT_FALSE(AnalyticsHelper::EndStageEvent(true, -1, 0.0f, 2));
    EXPECT_TRUE(console_.Contains("AnalyticsManager.EndStageEvent:: level:2 Should be lastPlayedLevel:4!!!"));
    EXPECT_TRUE(
        console_.Contains("AnalyticsManager.EndStageEvent: exception lastPlayedLevel is NOT equal to level"));
    EXPECT_EQ(Take(), Strings{});
    // The mismatch above closed the stage, so even the right level comes too late.
    EXPECT_FALSE(AnalyticsHelper::EndStageEvent(true, -1, 0.0f, 4)) << "already closed";
}

// --- account deletion ---

TEST_F(StandardEventsTest, TextsAreCutIntoPiecesOfTheGivenLength) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces;
    };
    // A length that is an exact multiple of 64 ends in an empty piece: 64 gives 64 and 0. The
    // number of pieces is the length divided by 64, rounded down, plus one, so 130 gives three and
    // an empty text gives one.
    for (const Case& c : {Case{0, {0}}, Case{64, {64, 0}}, Case{130, {64, 64, 2}}, Case{63, {63}}}) {
        SCOPED_TRACE(c.length);
        std::string text;
        // The letters repeat every 26 places, which does not divide 64, so a swapped or repeated
        // piece would show up when the pieces are joined.
        for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
        const Strings pieces = AnalyticsHelper::SplitStrByPartLen(text);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].size(), c.pieces[i]);
            joined += pieces[i];
        }
        EXPECT_EQ(joined, text);
    }
    EXPECT_EQ(AnalyticsHelper::SplitStrByPartLen("abcde", 2), (Strings{"ab", "cd", "e"}));
    EXPECT_EQ(AnalyticsHelper::SplitStrByPartLen("abc", 0), Strings{"abc"}) << "no division by zero";
    // Pieces are counted in characters: a Korean text is not cut inside a letter.
    EXPECT_EQ(AnalyticsHelper::SplitStrByPartLen("가나다", 2), (Strings{"가나", "다"}));
}

TEST_F(StandardEventsTest, AccountDeletionSendsNoTokenAndAtMost192CharactersOfAReason) {
    EXPECT_TRUE(AnalyticsHelper::LogAccountDeleteSucceed(std::string(200, 't')));
    // The 200-character token appears nowhere in the event: the three places after "success" are
    // there but empty.
    EXPECT_EQ(Take(), To(kFirebase, "account_deletion [2] v1=success v2= v3= v4="));
    console_.Clear();

    std::string reason;
    // Letters that change from place to place show whether the pieces were cut at the right
    // offsets, which a run of one letter would hide.
    for (int i = 0; i < 200; ++i) reason.push_back(static_cast<char>('A' + i % 26));
    EXPECT_TRUE(AnalyticsHelper::LogAccountDeleteFailed(reason));
    // Three pieces of 64 make 192 characters, so the last 8 of the 200 are dropped.
    EXPECT_EQ(Take(), To(kFirebase, "account_deletion [2] v1=fail v2=" + reason.substr(0, 64) +
                                        " v3=" + reason.substr(64, 64) + " v4=" + reason.substr(128, 64)));
    EXPECT_FALSE(console_.Contains(reason.substr(0, 64))) << "the pieces stay out of the local log";

    Strings pieces = {"x"};
    // The list is changed by the call: it is filled up with empty texts to three entries, which is
    // why a named variable is passed and checked afterwards.
    EXPECT_TRUE(AnalyticsHelper::LogAccountDeletionWithTokens("s", pieces));
    EXPECT_EQ(pieces, (Strings{"x", "", ""})) << "padded in place";
}

}  // namespace
