// The achievement overlay, the free item, push message and update popups, driven through
// the screen fixture: the banner's timing, what each popup pays, logs and shows, and each
// way out of each popup.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/CofferoLogger.h"
#include "backend/ControlCenter.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/OverlayManager.h"
#include "platform/config/StoreType.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/cache/CacheLists.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/popups/small/AchieveOverlayHandler.h"
#include "screens/popups/small/FreeItemPopupHandler.h"
#include "screens/popups/small/PushNotiPopupHandler.h"
#include "screens/popups/small/SmallPopupSprites.h"
#include "screens/popups/small/UpdatePopupHandlers.h"
#include "store/Coffero.h"
#include "store/StoreUpdateChecker.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/SmallPopupsSupport.h"
#include "tests/support/InputDriver.h"
#include "tests/support/PopupSoundWatch.h"
#include "tests/support/ScreenFixture.h"

namespace {

using Backend::ControlCenter;
using Navlor::PopupManager;
using Screens::AchieveOverlayHandler;
using Store::VersionSuggestion;
using Store::Wallet;
using testing_support::ScreenFixture;

// Every gain with its reason, over the in-memory wallet.
class RecordingWallet : public Store::IWalletPort {
  public:
    std::vector<std::string> gains;
    std::int64_t GetItemCount(const std::string& id) override { return inner_.GetItemCount(id); }
    // The gain is noted before it is forwarded, so an entry shows that it was asked for, whatever
    // the inner wallet answers. Paying 100 coins for "UX_freeBooster" gives "coin 100
    // UX_freeBooster".
    bool Gain(const std::string& id, std::int64_t count, const std::string& where) override {
        gains.push_back(fmt::format("{} {} {}", id, count, where));
        return inner_.Gain(id, count, where);
    }
    // Spending is passed on without a record; the tests here compare gains alone.
    bool Use(const std::string& id, std::int64_t count, const std::string& where) override {
        return inner_.Use(id, count, where);
    }

  private:
    Store::MemoryWallet inner_;
};

// Gives the update popup a known version to show: "2.7.1" must appear as "v.2.7.1".
class FixedVersionDevice : public TivraPlatform::NativeInterfaceBase {
  public:
    std::string GetBundleVersion() override { return "2.7.1"; }
};

// Builds a message as the popup receives it: the amount is text, and desc is still
// percent-encoded. The index, title and source are the same for all messages, so cases differ just
// in item, amount and description.
ControlCenter::Msg Message(std::string item, std::string amount, std::string desc) {
    ControlCenter::Msg msg;
    msg.idx = "7";
    msg.title = "News";
    msg.desc = std::move(desc);
    msg.source = "inventory";
    msg.item = std::move(item);
    msg.amount = std::move(amount);
    return msg;
}

// These services keep static state that would carry over from one test to the next. The fixture
// calls this both before and after a test, so a test neither inherits state nor leaves its ports
// and journals behind.
void ResetServices() {
    Wallet::ResetForTests();
    ControlCenter::ResetForTests();
    Store::Coffero::ResetForTests();
    Store::StoreUpdateChecker::ResetForTests();
    Flow::EconomyLog::ResetForTests();
    Flow::CofferoCustomLogger::ResetForTests();
    Analytics::CofferoLogger::ResetForTests();
    TivraModule::KVSoundHelper::ResetForTests();
}

// Common ground for the popup tests: a screen with a backdrop page, a recording wallet, and the
// last answer a popup gave. Open queues a popup and waits for it, Press works one of its controls,
// and the callback set by Open fills answer, answered and soundBeforeAnswer. A test that opens
// several popups has to clear those fields itself.
class SmallPopupsTest : public ::testing::Test {
  protected:
    // Small frames are enough for behaviour; the catalogue renders the full size.
    SmallPopupsTest() : fixture(360, 640) {
        // The reset comes first, so that it can't undo the wallet port installed after it.
        ResetServices();
        wallet = std::make_shared<RecordingWallet>();
        Wallet::SetPort(wallet);
        // An EXPECT, because the fatal ASSERT macros return from the function and can't be used in
        // a constructor.
        EXPECT_TRUE(small_popups_test::ShowBackdrop(fixture));
    }
    ~SmallPopupsTest() override {
        TivraModule::KVSoundHelper::StopAll();
        // Removes a device a test may have installed, so that its fixed version doesn't reach
        // later tests.
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        ResetServices();
    }

    // Queues the popup with a callback that records its answer; passes once it is on top and
    // has slid in.
    ::testing::AssertionResult Open(const std::string& name, std::any param = {}) {
        // The sound is sampled inside the callback, since the question is whether it was heard
        // before the answer; by the time Press returns, that order can no longer be told. The
        // callback writes through this, so it must not run after the fixture is gone.
        PopupManager::Queue(name, std::move(param), [this](const std::any& result) {
            soundBeforeAnswer = sound.HeardBeforeAnswer();
            answer = result;
            ++answered;
        });
        if (auto opened = fixture.WaitPopupOpen(name); !opened) return opened;
        // Being open is not enough: Press and TopHandler act on the top popup, so another one
        // above it would make the test work the wrong one.
        if (Top() != name) return ::testing::AssertionFailure() << name << " is open but not on top";
        return ::testing::AssertionSuccess();
    }
    // An empty name means that no popup is showing, which is how the tests check that one has
    // closed.
    std::string Top() const {
        auto* top = PopupManager::CurrentPopup();
        return top != nullptr ? top->GetName() : std::string();
    }
    template <typename T>
    T* TopHandler() const {
        // Gives null both when no popup is up and when the top one is of another type, so callers
        // assert on the result before using it.
        return dynamic_cast<T*>(PopupManager::CurrentPopup());
    }
    // "back" presses the back key; anything else taps that control of the top popup.
    void Press(const std::string& control) {
        // Silences what is still playing, so that a sound heard afterwards comes from this press.
        TivraModule::KVSoundHelper::StopAll();
        if (control == "back")
            fixture.Back();
        else
            ASSERT_TRUE(fixture.Tap(control)) << control;
        fixture.Settle();
    }

    ScreenFixture fixture;
    std::shared_ptr<RecordingWallet> wallet;
    std::any answer;
    int answered = 0;
    bool soundBeforeAnswer = false;
    testing_support::PopupSoundWatch sound;
};

// --- AchieveOverlay ------------------------------------------------------------------------

class AchieveOverlayTest : public SmallPopupsTest {
  protected:
    // Adds the overlay without showing it. If it or its handler is missing, handler stays null, so
    // each test asserts on it before calling BannerY, which dereferences it.
    AchieveOverlayTest() {
        overlay = small_popups_test::AddOverlay(fixture);
        EXPECT_NE(overlay, nullptr);
        handler = overlay != nullptr ? overlay->GetComponent<AchieveOverlayHandler>() : nullptr;
        EXPECT_NE(handler, nullptr);
    }
    // The local height of the banner: 0 at rest and falling to ShownY, which is negative, as it
    // slides down.
    float BannerY() const { return handler->achieve->localPosition().y; }
    bool Active() const { return Navlor::OverlayManager::IsActive(AchieveOverlayHandler::Name); }
    // Advances in frames of kStep rather than one big jump, so tweens and delays go through their
    // intermediate states. 0.32 s is 16 frames.
    void Run(double seconds) { fixture.pump().Seconds(seconds, kStep); }

    static constexpr double kStep = 0.02;
    engine::GameObject* overlay = nullptr;
    AchieveOverlayHandler* handler = nullptr;
};

// Samples the whole course at times away from its turning points. By 0.32 s the banner is down, it
// is still down at 3.28 s, on its way back at 3.46 s and closed at 3.62 s.
TEST_F(AchieveOverlayTest, SlidesDownHoldsThreeSecondsSlidesBackAndCloses) {
    ASSERT_NE(handler, nullptr);
    ASSERT_FALSE(Active()) << "hidden until shown";
    Navlor::OverlayManager::Show(AchieveOverlayHandler::Name, std::string("ignored"));
    EXPECT_TRUE(Active());
    EXPECT_EQ(BannerY(), 0.0f) << "starts from its resting place";
    struct Step {
        double at;  // seconds since it was shown
        const char* where;
    };
    const Step steps[] = {{0.14, "moving"}, {0.32, "down"},   {1.5, "down"},
                          {3.28, "down"},   {3.46, "moving"}, {3.62, "closed"}};
    double now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(fmt::format("{} s", step.at));
        // The table holds times since the start, so just the difference is run: from 0.14 to 0.32
        // s is 0.18 s, or nine frames.
        Run(step.at - now);
        now = step.at;
        const std::string where = step.where;
        if (where == "closed") {
            EXPECT_FALSE(Active());
            EXPECT_FALSE(engine::Tweens::IsTweening(AchieveOverlayHandler::TweenId));
            EXPECT_NEAR(BannerY(), 0.0f, 0.01f) << "back at its resting place";
            continue;
        }
        EXPECT_TRUE(Active());
        if (where == "down") {
            EXPECT_NEAR(BannerY(), AchieveOverlayHandler::ShownY, 0.01f);
            EXPECT_NEAR(handler->achieve->localPosition().x, 0.0f, 0.01f);
        } else {
            // A margin of one unit at both ends keeps a banner that has barely left, or almost
            // reached, an end from counting as moving.
            EXPECT_LT(BannerY(), -1.0f);
            EXPECT_GT(BannerY(), AchieveOverlayHandler::ShownY + 1.0f);
        }
    }
    EXPECT_EQ(fixture.CurrentPage(), small_popups_test::kBackdropPage) << "shown over the page";
}

// Shows that a restart drops the first run's pending close. That close was due about 3.6 s after
// the first start, or 1.6 s after the restart at 2 s; the overlay is still active 3.5 s after the
// restart and gone by 3.62 s.
TEST_F(AchieveOverlayTest, ASecondStartRestartsItAndItClosesThreeSixSecondsAfterTheLast) {
    ASSERT_NE(handler, nullptr);
    Navlor::OverlayManager::Show(AchieveOverlayHandler::Name);
    Run(2.0);
    ASSERT_NEAR(BannerY(), AchieveOverlayHandler::ShownY, 0.01f);
    handler->ShowAnimation();
    EXPECT_EQ(BannerY(), 0.0f) << "from the top again";
    EXPECT_TRUE(Active()) << "a restart does not close it";
    Run(0.32);
    EXPECT_NEAR(BannerY(), AchieveOverlayHandler::ShownY, 0.01f);
    // 0.32 s have already run since the restart, so this brings the total to 3.5 s.
    Run(3.5 - 0.32);
    EXPECT_TRUE(Active()) << "5.5 s after the first start, 3.5 s after the last";
    Run(0.12);
    EXPECT_FALSE(Active());
}

TEST_F(AchieveOverlayTest, TappingTheBannerClosesItAtOnceWithTheSoundAndTheWarning) {
    ASSERT_NE(handler, nullptr);
    Navlor::OverlayManager::Show(AchieveOverlayHandler::Name);
    // By 0.5 s the slide is over, so the point looked up below stays under the banner when the tap
    // lands.
    Run(0.5);
    engine::Vector2 point;
    ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(handler->achieve->gameObject(), point));
    fixture.input().TapAt(point);
    // A single frame has to be enough: the tap closes the overlay at once, without the slide back.
    fixture.pump().Frame(kStep);
    EXPECT_FALSE(Active());
    EXPECT_FALSE(engine::Tweens::IsTweening(AchieveOverlayHandler::TweenId));
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
    EXPECT_TRUE(fixture.console().Contains(engine::LogType::Warning, "SocialInit Fail"));
    // Shown again, it runs its full course.
    Navlor::OverlayManager::Show(AchieveOverlayHandler::Name);
    Run(0.32);
    EXPECT_NEAR(BannerY(), AchieveOverlayHandler::ShownY, 0.01f);
}

// The banner sliding in, five frames side by side, against its reference.
TEST_F(AchieveOverlayTest, SlidingInStrip) {
    ASSERT_NE(handler, nullptr);
    fixture.Resize(540, 960);
    Navlor::OverlayManager::Show(AchieveOverlayHandler::Name);
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    for (int i = 0; i < 5; ++i) {
        // The first frame advances no time and so catches the banner at its start. The others fall
        // at 0.075, 0.15, 0.225 and 0.3 s, all within the slide, which is over by 0.32 s.
        fixture.pump().Frame(i == 0 ? 0.0 : 0.075);
        // A failed capture is left out here and then caught by the check for five frames.
        if (auto shot = fixture.screen().Capture()) frames.push_back(shot);
    }
    ASSERT_EQ(frames.size(), 5u);
    const std::string path = screen_catalogue::OutputDirectory() + "/AchieveOverlay_strip.png";
    // The strip is saved and read back, so the image compared is the one left in the output folder
    // for a person to look at.
    ASSERT_TRUE(screen_catalogue::SaveStrip(frames, path, 480, 5));
    auto strip = screen_catalogue::LoadPng(path);
    ASSERT_NE(strip, nullptr);
    // An empty text means that the strip matches; otherwise the text becomes part of the failure
    // message.
    EXPECT_EQ(screen_catalogue::CompareWithReference(*strip, "AchieveOverlay_strip"), "");
}

// --- FreeItemPopup -------------------------------------------------------------------------

TEST_F(SmallPopupsTest, FreeItemClaimPaysSavesLogsInOrderAndCloses) {
    // Both listeners below write to this one list, so comparing it with the expected list checks
    // the order of the steps as well as their content.
    std::vector<std::string> journal;
    // The number of saves is read at the moment of the gain: "saves=0" there, with one save
    // recorded by the end, proves that the coins were added before the wallet was saved.
    Wallet::OnItemChanged().Add([&](const std::string& id, std::int64_t count) {
        journal.push_back(fmt::format("gain {} {} saves={}", id, count, Wallet::SaveCalls().size()));
    });
    // Counts the inventory logs already written when the economy log arrives. "after 1 inventory
    // log" therefore means that the inventory log came first.
    Flow::EconomyLog::SetPort([&](Flow::LOG_FROM from, const std::string& item, std::int32_t quantity) {
        std::size_t inventoryLogs = 0;
        for (const auto& record : Analytics::CofferoLogger::Journal())
            inventoryLogs += record.call.starts_with("InventoryLog") ? 1 : 0;
        journal.push_back(fmt::format("economy {} {} {} after {} inventory log", Flow::ToString(from), item,
                                      quantity, inventoryLogs));
    });
    ASSERT_TRUE(Open("FreeItemPopup"));
    Press("back");
    EXPECT_EQ(Top(), "FreeItemPopup") << "the back key does nothing";
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);

    Press("ClaimButton");
    EXPECT_EQ(wallet->gains, std::vector<std::string>{"coin 100 UX_freeBooster"});
    EXPECT_EQ(Wallet::SaveCalls(), std::vector<bool>{false});
    const std::vector<std::string> expected = {"gain coin 100 saves=0",
                                               "economy UX_FREE_ITEM coin 100 after 1 inventory log"};
    EXPECT_EQ(journal, expected);
    std::vector<std::string> calls;
    for (const auto& record : Analytics::CofferoLogger::Journal()) calls.push_back(record.call);
    // Searched for rather than compared as a whole list, so other analytics records may stand
    // beside it.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "InventoryLog(Earn, event_ux, coin, 100)"), calls.end());
    EXPECT_EQ(answered, 1);
    // The popup answers with an empty value: its callback signals that it closed, not what was
    // paid.
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(soundBeforeAnswer);
    EXPECT_EQ(Top(), "");
}

TEST_F(SmallPopupsTest, FreeItemClaimButtonPulses) {
    ASSERT_TRUE(Open("FreeItemPopup"));
    // One whole cycle (up 0.45 s, down 0.45 s, 1 s at rest) and a little more: the pulse
    // began when the popup was shown, so where in its cycle the slide's end falls varies.
    std::vector<float> scales;
    // 24 frames of 0.1 s make 2.4 s against a cycle of 1.9 s, so a full rise, fall and rest is
    // sampled wherever the count begins.
    for (int i = 0; i < 24; ++i) {
        fixture.pump().Frame(0.1);
        if (auto* button = fixture.screen().Node("ClaimButton"))
            scales.push_back(button->transform()->localScale().x);
    }
    ASSERT_EQ(scales.size(), 24u);
    // The limits leave room for sampling: a frame can miss the exact top or bottom of the pulse,
    // so the peak has to pass just 1.04 and the lowest value has to fall below 1.01.
    const auto [low, high] = std::minmax_element(scales.begin(), scales.end());
    EXPECT_GT(*high, 1.04f) << "it grows";
    EXPECT_LT(*low, 1.01f) << "and comes back";
}

// --- PushNotiPopup -------------------------------------------------------------------------

TEST_F(SmallPopupsTest, PushMessageShowsItsGiftByItemAndIsUsedOnceOnOpening) {
    struct Case {
        const char* item;
        const char* amount;
        const char* desc;        // as the server sends it
        const char* shownDesc;   // as the player reads it
        const char* icon;        // sprite name; "" keeps the template's
        const char* amountLine;  // "" keeps the template's (empty)
    };
    // The ticket stands for an item without its own icon or amount line, so the template's stay.
    // The last case mixes plain and percent-encoded tags; both have to come out as visible text.
    const Case cases[] = {
        {"coin", "500", "Thanks%20for%20playing%21", "Thanks for playing!", "icon_coins", "500 Coins!"},
        {"adfree", "1", "No%20more%20ads", "No more ads", "icon_remove-ads", "AD Free!"},
        {"coin2x", "1", "Double%20up", "Double up", "icon_2xcoin", "Coin x2!"},
        {"ticket", "3", "Just%20news%0Aline%20two", "Just news\nline two", "", ""},
        {"coin", "50", "<color=red>Big</color> %3Cb%3Esale%3C/b%3E", "<color=red>Big</color> <b>sale</b>",
         "icon_coins", "50 Coins!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.desc);
        // Clears the used messages, so that the count of one below belongs to this case alone.
        ControlCenter::ResetForTests();
        ASSERT_TRUE(Open("PushNotiPopup", Message(c.item, c.amount, c.desc)));
        auto* popup = TopHandler<Screens::PushNotiPopupHandler>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->desc->text(), c.shownDesc);
        EXPECT_FALSE(popup->desc->richText()) << "tags from the server are shown as text";
        // The parsed text would lack the tags if they were taken as markup, so it must equal the
        // decoded description too.
        EXPECT_EQ(popup->desc->GetParsedText(), c.shownDesc);
        EXPECT_EQ(popup->amount->text(), c.amountLine);
        const auto& sprite = popup->icon->sprite();
        ASSERT_NE(sprite, nullptr);
        if (std::string(c.icon).empty())
            EXPECT_EQ(sprite->GetName(), "Kit/GiftClosed");
        else
            EXPECT_EQ(sprite->GetName(), c.icon);
        ASSERT_EQ(ControlCenter::UsedMessages().size(), 1u) << "used once, on opening";
        EXPECT_EQ(ControlCenter::UsedMessages()[0].item, c.item);
        Press("OKButton");
        // The count is checked on both sides of the button press, because a second use on
        // confirming would grant the gift twice.
        EXPECT_EQ(ControlCenter::UsedMessages().size(), 1u) << "confirming uses nothing more";
        EXPECT_EQ(Top(), "");
    }
}

// Percent codes are turned into bytes first and the result is then checked as UTF-8. So %C3%A9
// joins into one letter, while a lone %C3 becomes U+FFFD. In "%%41" the first sign is not followed
// by two hex digits and stays, and then %41 gives "A".
TEST_F(SmallPopupsTest, PushMessageDescriptionDecoding) {
    struct Case {
        const char* escaped;
        const char* shown;
    };
    // The literal "byte" stands apart from the escape before it because a hex escape takes in all
    // the hex digits that follow: joined, \xBD would swallow the "b".
    const Case cases[] = {
        {"Hello%20World", "Hello World"},
        {"100%25%20free", "100% free"},
        {"caf%C3%A9%20%E2%9C%93", "caf\xC3\xA9 \xE2\x9C\x93"},
        {"a+b", "a+b"},  // only percent codes
        {"50%", "50%"},  // cut short at the end
        {"%4", "%4"},
        {"%G1%zz", "%G1%zz"},  // not hex
        {"%%41", "%A"},        // the first % is not an escape
        {"bad%FFbyte",
         "bad\xEF\xBF\xBD"
         "byte"},                 // not UTF-8: U+FFFD
        {"%C3", "\xEF\xBF\xBD"},  // a cut sequence
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Screens::PushNotiPopupHandler::DecodeDescription(c.escaped), c.shown) << c.escaped;
}

TEST_F(SmallPopupsTest, PushPopupWithoutAMessageLogsAndGrantsNothing) {
    // The parameter holds a string, not a message. The popup still has to open, since the queue
    // has already shown it by the time the type is found to be wrong.
    ASSERT_TRUE(Open("PushNotiPopup", std::string("not a message")));
    EXPECT_TRUE(fixture.console().Contains("the parameter is not a message"));
    EXPECT_TRUE(ControlCenter::UsedMessages().empty());
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
    Press("back");
    EXPECT_EQ(Top(), "") << "it still closes";
}

TEST_F(SmallPopupsTest, PushPopupClosesByOkCloseAndBackWithTheSound) {
    for (const char* control : {"OKButton", "CloseButton", "back"}) {
        SCOPED_TRACE(control);
        // Open leaves these fields as they are, so each way out starts from a clean count and
        // can't pass on the sound of the one before.
        answered = 0;
        soundBeforeAnswer = false;
        ASSERT_TRUE(Open("PushNotiPopup", Message("coin", "5", "Hi")));
        Press(control);
        EXPECT_EQ(answered, 1);
        EXPECT_FALSE(answer.has_value());
        EXPECT_TRUE(soundBeforeAnswer);
        EXPECT_EQ(Top(), "");
    }
}

// A coin message queued before the free item: both pay into the wallet.
TEST_F(SmallPopupsTest, QueuedPushMessageThenFreeItemBothPay) {
    // Stands in for the real grant by paying the message's item straight into the wallet. The
    // amount arrives as text, and std::stoll throws if it is not a number.
    ControlCenter::SetUsePort(
        [](const ControlCenter::Msg& msg) { Wallet::Gain(msg.item, std::stoll(msg.amount), "pushmessage"); });
    PopupManager::Queue("PushNotiPopup", Message("coin", "500", "Gift"));
    PopupManager::Queue("FreeItemPopup");
    // Waits for the first popup by name, with a limit; if it runs out, the assertion after
    // settling reports it.
    fixture.pump().Until([&] { return Top() == "PushNotiPopup"; }, 300);
    fixture.Settle();
    ASSERT_EQ(Top(), "PushNotiPopup");
    EXPECT_EQ(Wallet::GetItemCount("coin"), 500) << "granted on opening";
    Press("OKButton");
    // Top may be empty between the two popups, so the wait is for the second one's name and not
    // merely for the first to go.
    fixture.pump().Until([&] { return Top() == "FreeItemPopup"; }, 300);
    fixture.Settle();
    ASSERT_EQ(Top(), "FreeItemPopup");
    Press("ClaimButton");
    // 500 from the message and 100 from the free item.
    EXPECT_EQ(Wallet::GetItemCount("coin"), 600);
    EXPECT_EQ(Top(), "");
}

// --- StoreUpdatePopup and UpdatePopup ------------------------------------------------------

TEST_F(SmallPopupsTest, StoreUpdateMessageNamesTheStore) {
    using TivraPlatform::StoreType;
    const std::string google = "New version is now available!\nUpdate from Google Play\n& enjoy Zentra more!";
    const std::string apple = "New version is now available!\nUpdate from App Store\n& enjoy Zentra more!";
    // Casts plain numbers over the range, so a store without a text of its own is tested too:
    // everything but AppleStore must give the Google Play message.
    for (int type = 0; type <= 8; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Screens::StoreUpdatePopupHandler::Description(static_cast<StoreType>(type)),
                  type == static_cast<int>(StoreType::AppleStore) ? apple : google);
    }
    // The packaged table's store (a Linux build) reaches the popup.
    ASSERT_TRUE(Open("StoreUpdatePopup"));
    auto* popup = TopHandler<Screens::StoreUpdatePopupHandler>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->description->text(), google);
}

// Just priority 5 makes the update mandatory. The cases 6 and 9 are there to show that it is an
// exact match and not a lower limit; no suggestion at all counts as optional.
TEST_F(SmallPopupsTest, StoreUpdateIsMandatoryOnlyAtTheHighestPriority) {
    struct Case {
        std::optional<int> priority;  // none: no suggestion held
        bool mandatory;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, false},           {4, false},
                          {5, true},  {6, false}, {9, false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority ? std::to_string(*c.priority) : "none");
        answered = 0;
        // Empties the list of store calls, so that exactly one is expected in each round.
        Store::Coffero::ResetForTests();
        // The suggestion is in place before the popup opens, because the close button is checked
        // as soon as it is up.
        Store::StoreUpdateChecker::SetVersionSuggestion(
            c.priority ? std::optional(VersionSuggestion::WithPriority(*c.priority)) : std::nullopt);
        ASSERT_TRUE(Open("StoreUpdatePopup"));
        auto* popup = TopHandler<Screens::StoreUpdatePopupHandler>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->closeButton->activeSelf(), !c.mandatory);
        Press("UpdateButton");
        ASSERT_EQ(Store::Coffero::OpenStoreCalls().size(), 1u);
        EXPECT_EQ(Store::Coffero::OpenStoreCalls()[0].storeParam, std::nullopt);
        EXPECT_FALSE(Store::Coffero::OpenStoreCalls()[0].reviewPage);
        EXPECT_EQ(Top(), "StoreUpdatePopup") << "opening the store leaves it open";
        Press("back");
        // A mandatory popup has no close button and ignores the back key, so the test has to
        // remove it by force, or it would still be on top in the next round. The answer count is
        // checked before that, so a forced close can't affect it.
        if (c.mandatory) {
            EXPECT_EQ(Top(), "StoreUpdatePopup") << "the back key is ignored";
            EXPECT_EQ(answered, 0);
            PopupManager::CloseAllImmediate();
            fixture.Settle();
        } else {
            EXPECT_EQ(Top(), "");
            EXPECT_EQ(answered, 1);
            EXPECT_TRUE(soundBeforeAnswer);
        }
    }
    // Priority 2 is optional, so the close button is there to be pressed; the loop above leaves
    // through the back key alone.
    Store::StoreUpdateChecker::SetVersionSuggestion(VersionSuggestion::WithPriority(2));
    answered = 0;
    ASSERT_TRUE(Open("StoreUpdatePopup"));
    Press("CloseButton");
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(Top(), "");
}

TEST_F(SmallPopupsTest, UpdatePopupShowsTheBundleVersionAndClosesOnEveryWayOut) {
    // Installed before the popup opens, so that it reads this version; the fixture's destructor
    // takes it out again.
    TivraPlatform::NativeInterface::SetImplementation(std::make_shared<FixedVersionDevice>());
    for (const char* control : {"OKButton", "CloseButton", "back"}) {
        SCOPED_TRACE(control);
        answered = 0;
        ASSERT_TRUE(Open("UpdatePopup"));
        auto* popup = TopHandler<Screens::UpdatePopupHandler>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->versionText->text(), "v.2.7.1");
        Press(control);
        EXPECT_EQ(answered, 1);
        EXPECT_FALSE(answer.has_value());
        EXPECT_TRUE(soundBeforeAnswer);
        EXPECT_EQ(Top(), "");
    }
}

// The game fills its sprite cache from the packaged list: the icons must be on it.
TEST_F(SmallPopupsTest, ThePackagedSpriteListNamesTheIcons) {
    auto list = TivraModule::SpriteCacheScriptable::Load(TivraModule::ResourcesCacheHelper::SpriteListName);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> listed;
    // Empty entries in the list are skipped, so a missing icon shows up below as a name not found.
    for (const auto& sprite : list->sprites)
        if (sprite) listed.push_back(sprite->GetName());
    for (const auto& name : Screens::SmallPopupSprites::Names())
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
}

// Every popup of the module opens from its template without a missing reference or sprite.
TEST_F(SmallPopupsTest, TemplatesOpenWithoutMisses) {
    // Messages logged while the fixture was being built are not the popups' doing, so they are
    // dropped first.
    fixture.console().Clear();
    for (const char* name : {"FreeItemPopup", "StoreUpdatePopup", "UpdatePopup"}) {
        ASSERT_TRUE(Open(name)) << name;
        // Each popup is removed before the next opens, since Open requires the new one to be on
        // top.
        PopupManager::CloseAllImmediate();
        fixture.Settle();
    }
    // The message's grant needs a catalogue this world does not load; the template is the point.
    ControlCenter::SetUsePort([](const ControlCenter::Msg&) {});
    ASSERT_TRUE(Open("PushNotiPopup", Message("coin", "1", "x")));
    for (auto type : {engine::LogType::Error, engine::LogType::Warning})
        for (const auto& line : fixture.console().Messages(type))
            if (!line.starts_with("Audio:")) ADD_FAILURE() << line;  // the machine's sound device
}

}  // namespace
