// The support facade and the mail channel: the channel choice, what ShowHelp attaches and
// logs, the support mail's title, body and escaping, and the ad report mail.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/UrlEscape.h"
#include "platform/core/Platform.h"
#include "tests/tools/HelpTestSupport.h"
#include "tools/help/Email.h"
#include "tools/help/HelpShiftManager.h"
#include "tools/help/HelpUtility.h"

namespace {

using Tools::Help;
using Tools::HelpBase::AdReportReason;
using Tools::HelpBase::Email;

// Writes each call into one shared list, so a test can check the order across different methods.
// Metadata appears as key=value, and each call returns 0.
class RecordingChannel : public Tools::IHelpable {
  public:
    std::vector<std::string> calls;
    std::int32_t Initialize() override {
        calls.push_back("Initialize");
        return 0;
    }
    std::int32_t ShowHelp() override {
        calls.push_back("ShowHelp");
        return 0;
    }
    std::int32_t ShowContact() override {
        calls.push_back("ShowContact");
        return 0;
    }
    std::int32_t SetCustomMetaData(const std::string& key, const std::string& value) override {
        calls.push_back(key + "=" + value);
        return 0;
    }
};

using HelpTest = help_testing::HelpTest;

// With no channel set, the facade still counts calls and keeps metadata. ShowHelp logs its click,
// while ShowContact logs no event.
TEST_F(HelpTest, WithoutAChannelCallsAreRecordedOnlyTheClickIsLoggedAndTheLastValueOfAKeyWins) {
    Help::SetCustomMetaData("quibel_pu", "false");
    Help::SetCustomMetaData("DeviceMemory", "3072");
    Help::SetCustomMetaData("quibel_pu", "true");
    Help::ShowHelp();
    Help::ShowContact();

    EXPECT_EQ(Help::ShowHelpCalls(), 1);
    EXPECT_EQ(Help::ShowContactCalls(), 1);
    // The record holds three calls for two keys; MetaData looks up the latest value, so quibel_pu
    // gives "true".
    ASSERT_EQ(Help::MetaDataCalls().size(), 3u) << "no purchase metadata without a channel";
    EXPECT_EQ(Help::MetaDataCalls()[1].key, "DeviceMemory");
    EXPECT_EQ(Help::MetaData("quibel_pu"), "true");
    // A key that was never set gives an empty optional, not empty text.
    EXPECT_FALSE(Help::MetaData("varnok_user_id").has_value());
    EXPECT_EQ(EventNames(), std::vector<std::string>{"helpshift_click"});
    EXPECT_TRUE(analytics->events[0].values.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(HelpTest, ShowHelpAttachesThePurchaseTotalsAsDecimalTextThenOpensTheChannel) {
    TivraPlatform::Platform::SetTotalPurchaseCount(3);
    TivraPlatform::Platform::SetTotalPurchaseAmount(1299);
    auto channel = std::make_shared<RecordingChannel>();
    Help::SetChannel(channel);
    Help::SetCustomMetaData("varnok_user_id", "u-17");
    Help::ShowHelp();
    Help::ShowContact();
    // Taking the channel away leaves the facade working: the second ShowHelp is counted and logged
    // but adds nothing to the channel's list.
    Help::SetChannel(nullptr);
    Help::ShowHelp();

    // The totals are attached by ShowHelp itself, just before it opens the channel, so the help
    // screen already has them. ShowContact adds none.
    EXPECT_EQ(channel->calls, (std::vector<std::string>{"varnok_user_id=u-17", "purchase_count=3",
                                                        "purchase_amount=1299", "ShowHelp", "ShowContact"}));
    EXPECT_EQ(Help::ShowHelpCalls(), 2);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"helpshift_click", "helpshift_click"}));
}

TEST_F(HelpTest, ResetForgetsTheChannelAndTheRecord) {
    auto channel = std::make_shared<RecordingChannel>();
    Help::SetChannel(channel);
    Help::SetCustomMetaData("quibel_pu", "true");
    Help::ResetForTests();
    Help::ShowHelp();

    // The one entry is the metadata set before the reset. Had the channel survived, ShowHelp would
    // have added the purchase totals and its own call.
    EXPECT_EQ(channel->calls.size(), 1u);
    EXPECT_TRUE(Help::MetaDataCalls().empty());
    // Counting starts again at the reset, so only the later ShowHelp is in it.
    EXPECT_EQ(Help::ShowHelpCalls(), 1);
    EXPECT_EQ(Help::instance(), nullptr);
}

// Amazon gets the mail without the system version being looked at. Elsewhere the help desk needs a
// first number of 7 or more and a device that has its SDK: Android 6.0.1 gives 6 and the mail,
// Android 7.1 gives 7 and the help desk.
TEST_F(HelpTest, TheChannelFollowsTheStoreTheSystemsFirstNumberAndTheDevice) {
    using engine::RuntimePlatform;
    // One device and the expected choice. The last two rows have no usable number, one without
    // digits and one too large for an int; both fall back to the mail and log an empty version.
    struct Case {
        const char* store;
        RuntimePlatform device;
        const char* system;
        bool helpDesk;
        const char* versionLine;  // null: not logged
    } cases[] = {
        {"AmazonStore", RuntimePlatform::Android, "Android OS 13 / API-33", false, nullptr},
        {"GoogleStore", RuntimePlatform::Android, "Android OS 6.0.1 / API-23", false, "osVersion is 6"},
        {"GoogleStore", RuntimePlatform::Android, "Android OS 7.1 / API-25", true, "osVersion is 7"},
        {"GoogleStore", RuntimePlatform::Android, "Android OS 13 / API-33", true, "osVersion is 13"},
        {"GoogleStore", RuntimePlatform::IPhonePlayer, "iOS 17.2", true, "osVersion is 17"},
        {"GoogleStore", RuntimePlatform::LinuxPlayer, "Linux 6.1.0-18-amd64 #1 SMP x86_64", false, "osVersion is 6"},
        // A desktop has no help-desk SDK: a 7.x kernel still gets the mail, not a channel that opens nothing.
        {"GoogleStore", RuntimePlatform::LinuxPlayer, "Linux 7.3.0-1-amd64 #1 SMP x86_64", false, "osVersion is 7"},
        {"GoogleStore", RuntimePlatform::Android, "Haiku", false, "osVersion is "},
        {"GoogleStore", RuntimePlatform::Android, "OS 99999999999", false, "osVersion is "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " / " + c.system);
        // Removes the channel chosen for the previous case; the store, device and system must then
        // be in place before ChooseChannel reads them.
        Help::ResetForTests();
        WriteTable(c.store);
        engine::ApplicationInfo::SetPlatformForTests(c.device);
        engine::ApplicationInfo::SetOperatingSystemForTests(c.system);
        // Cleared for each case, so the line counts below belong to this choice alone.
        console_->Clear();
        Help::ChooseChannel();
        auto* helpDesk = dynamic_cast<Tools::HelpBase::HelpShiftManager*>(Help::instance().get());
        auto* mail = dynamic_cast<Email*>(Help::instance().get());
        EXPECT_EQ(helpDesk != nullptr, c.helpDesk);
        // Exactly one of the two casts succeeds in each case, so a missing channel fails here as
        // well.
        EXPECT_EQ(mail != nullptr, !c.helpDesk);
        EXPECT_EQ(LinesWith("osVersion is").size(), c.versionLine != nullptr ? 1u : 0u);
        if (c.versionLine != nullptr) {
            // Checks the number after checking that there is a single version line. For the rows
            // without a number this text is just the prefix.
            EXPECT_EQ(LinesWith(c.versionLine).size(), 1u);
        }
        // The Amazon store's mail is never initialized.
        EXPECT_EQ(LinesWith("HelpBase Email Initialize").size(), mail != nullptr && c.versionLine ? 1u : 0u);
    }
}

TEST_F(HelpTest, TheFirstNumberIsReadByHand) {
    using Tools::HelpBase::Utility;
    // Reading stops at the end of the first run of digits, so the API level 33 plays no part.
    EXPECT_EQ(Utility::FirstNumber("Android OS 13 / API-33"), 13);
    // Leading zeros are read as decimal: 007 is 7.
    EXPECT_EQ(Utility::FirstNumber("v007"), 7);
    EXPECT_EQ(Utility::FirstNumber("none"), std::nullopt);
    EXPECT_EQ(Utility::FirstNumber(""), std::nullopt);
    // 2147483648 is one more than the largest 32-bit int.
    EXPECT_EQ(Utility::FirstNumber("x 2147483648"), std::nullopt) << "does not fit: absent, no overflow";
    EXPECT_EQ(Utility::TryParseInt("-12"), -12);
    // Unlike FirstNumber, TryParseInt takes the whole text or nothing: trailing letters make it
    // absent, while a leading minus is accepted.
    EXPECT_EQ(Utility::TryParseInt("12a"), std::nullopt);
}

TEST_F(HelpTest, TheSupportMailNamesStoreAppVersionPlatformSystemDeviceAndPlayer) {
    // The system text is part of the title, so it is fixed here instead of taken from the machine
    // that runs the test.
    engine::ApplicationInfo::SetOperatingSystemForTests("Linux 6.1 x86_64");
    const std::string platform =
        engine::RuntimePlatformName(engine::ApplicationInfo::platform()) + std::string(", Linux 6.1 x86_64");
    const std::string version = TivraPlatform::NativeInterface::GetBundleVersion().value_or("");
    // No user id has been set yet, so the last field reads "none". The app name comes from the
    // bundle "com.korvane.hex merge": its last part, without the blank.
    EXPECT_EQ(Email::CreateMailTitle(),
              "GoogleStore | hexmerge-" + version + " | " + platform + " | vid-42 | none");

    Email email;
    email.SetCustomMetaData("varnok_user_id", "u-1");
    // The second value replaces the first. It contains a blank on purpose, to send one through the
    // escaping further down.
    email.SetCustomMetaData("varnok_user_id", "u 2");
    const std::string title = "GoogleStore | hexmerge-" + version + " | " + platform + " | vid-42 | u 2";
    // The title is built by a static method and still shows the id set through the instance, so
    // that metadata is shared and not tied to one Email object.
    EXPECT_EQ(Email::CreateMailTitle(), title);

    email.ShowHelp();
    email.ShowContact();
    ASSERT_EQ(opened.size(), 2u);
    // The mail channel has a single mail: help and contact open the same URL.
    EXPECT_EQ(opened[0], opened[1]);
    const std::string body = "From my " + engine::ApplicationInfo::deviceModel() + "\r\n";
    EXPECT_EQ(opened[0],
              "mailto:help@127.0.0.1?subject=" + Email::EscapeURL(title) + "&body=" + Email::EscapeURL(body));
    EXPECT_EQ(opened[0].find('+'), std::string::npos) << "blanks as %20, never +";
    EXPECT_NE(opened[0].find("GoogleStore%20%7C%20hexmerge-"), std::string::npos);
    EXPECT_NE(opened[0].find("%0D%0A"), std::string::npos) << "the body ends with CR LF";
    // Unescaping gives back the exact title, so no character is lost on the way.
    EXPECT_EQ(engine::UnescapeUrl(Email::EscapeURL(title)), title);
}

// A literal plus must become %2B, because a reader that decodes plus as a blank would change the
// text. é is escaped byte by byte from its UTF-8 form, C3 A9; letters, digits and - _ . ~ stay as
// they are.
TEST_F(HelpTest, EscapingSendsBlanksAsPercent20AndAPlusAsPercent2B) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a b", "a%20b"}, {"a+b", "a%2Bb"},         {"x|y", "x%7Cy"},
        {"é", "%C3%A9"},  {"A-z_0.9~", "A-z_0.9~"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Email::EscapeURL(c.text), c.escaped) << c.text;
}

TEST_F(HelpTest, TheAdReportTitlesItsReasonAndListsTheLastAdWithItsRules) {
    // Pairs each reason with the text shown in the subject, which is not always the enumerator's
    // name: Reward reads "NO Reward".
    struct Case {
        AdReportReason reason;
        const char* text;
    } cases[] = {{AdReportReason::Bug, "BUG"},
                 {AdReportReason::Reward, "NO Reward"},
                 {AdReportReason::Inappropriate, "Inappropriate"},
                 {AdReportReason::Report, "Report"}};
    const std::string title = Email::CreateMailTitle();
    for (const Case& c : cases) {
        auto url = Email::GetAdReportMailtoUrl(c.reason);
        ASSERT_TRUE(url.has_value()) << c.text;
        // rfind with start position 0 can only match at the beginning, so a result of 0 means the
        // URL starts with this prefix. The body is left out here and checked below.
        EXPECT_EQ(
            url->rfind("mailto:help@127.0.0.1?subject=" +
                           Email::EscapeURL(std::string("[AD Report-") + c.text + "] | " + title) + "&body=",
                       0),
            0u)
            << c.text;
    }
    // Only two of the stored ad values are set; the report must show "none" for the others.
    engine::PlayerPrefs::SetString("promotion.lastViewed.adType", "Interstitial");
    engine::PlayerPrefs::SetString("promotion.lastViewed.adSourceInstanceId", "17");
    auto record = Email::GetAdMetaData();
    ASSERT_TRUE(record.has_value());
    const std::string text = record->ToString();
    // The two missing parts of adSource are joined as none-none, and the stored 17 appears on the
    // first adSourceInstance line.
    EXPECT_EQ(text,
              "\nadType: Interstitial\nresponse: none\nnetworkAdapter: none\nadSource: none-none"
              "\nadAdapterClass: none\nadSourceInstance: 17\nadSourceInstance: none\nadLatency: none\n");
    // The record's text begins and ends with a line break, so the sentence before it and the
    // closing underscores need none of their own.
    const std::string body =
        "Please write your information here.\n\n\n\n________\n"
        "Please send the information below without editing it." +
        text + "________";
    auto url = Email::GetAdReportMailtoUrl(AdReportReason::Report);
    ASSERT_TRUE(url.has_value());
    // "&body=" has 6 characters, so this takes everything after it.
    EXPECT_EQ(url->substr(url->find("&body=") + 6), Email::EscapeURL(body));

    Email::SendAdReport(AdReportReason::Bug);
    ASSERT_EQ(opened.size(), 1u);
    // The subject has to start right after the question mark, so its position equals the length of
    // the part before it, 22 characters. %5B and %5D are the square brackets of the title.
    EXPECT_EQ(opened[0].find("subject=%5BAD%20Report-BUG%5D%20%7C%20"),
              std::string("mailto:help@127.0.0.1?").size());
}

// Values that name no reason are handled at three levels: the description throws, the URL builder
// returns an empty optional, and sending logs the value and opens no mail.
TEST_F(HelpTest, AnAdReportReasonOutOfRangeIsLoggedAndOpensNothing) {
    EXPECT_THROW(Tools::HelpBase::AdReportReasonExtensions::Description(static_cast<AdReportReason>(4)),
                 std::out_of_range);
    EXPECT_FALSE(Email::GetAdReportMailtoUrl(static_cast<AdReportReason>(-1)).has_value());
    Email::SendAdReport(static_cast<AdReportReason>(4));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(LinesWith("AdReportReason 4").empty());
}

TEST_F(HelpTest, AMailTitleThatCannotBeBuiltIsEmptyAndLogged) {
    // Replaces the fixture's table with one that has a store but no bundle. The two resets after
    // it are needed for the same reason as in WriteTable: values already read would hide the
    // change.
    assets_.Write("tivraplatform.configuration.json", R"({"storeType": "GoogleStore"})");
    TivraPlatform::PlatformContext::ResetForTests();
    TivraPlatform::ConfigurationTableStore::ResetForTests();
    EXPECT_EQ(Email::CreateMailTitle(), "") << "no bundle: no app id";
    Email().ShowHelp();
    ASSERT_EQ(opened.size(), 1u);
    // A failed title does not stop the player from writing: the mail opens with an empty subject
    // and its usual body.
    EXPECT_EQ(opened[0].find("mailto:help@127.0.0.1?subject=&body=From%20my%20"), 0u);
}

}  // namespace
