// The support facade before the support tools land: calls are recorded and nothing opens; a
// channel, once installed, receives every call in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/Help.h"

namespace {

class RecordingChannel : public Tools::IHelpable {
  public:
    std::vector<std::string> calls;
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

class HelpTest : public ::testing::Test {
  protected:
    void SetUp() override { Tools::Help::ResetForTests(); }
    void TearDown() override { Tools::Help::ResetForTests(); }
};

TEST_F(HelpTest, WithoutAChannelCallsAreRecordedAndTheLastValueOfAKeyWins) {
    Tools::Help::SetCustomMetaData("quibel_pu", "false");
    Tools::Help::SetCustomMetaData("DeviceMemory", "3072");
    Tools::Help::SetCustomMetaData("quibel_pu", "true");
    Tools::Help::ShowHelp();

    EXPECT_EQ(Tools::Help::ShowHelpCalls(), 1);
    EXPECT_EQ(Tools::Help::ShowContactCalls(), 0);
    ASSERT_EQ(Tools::Help::MetaDataCalls().size(), 3u);
    EXPECT_EQ(Tools::Help::MetaDataCalls()[1].key, "DeviceMemory");
    EXPECT_EQ(Tools::Help::MetaData("quibel_pu"), "true");
    EXPECT_EQ(Tools::Help::MetaData("DeviceMemory"), "3072");
    EXPECT_FALSE(Tools::Help::MetaData("varnok_user_id").has_value());
}

TEST_F(HelpTest, AnInstalledChannelReceivesEveryCallInOrderUntilRemoved) {
    auto channel = std::make_shared<RecordingChannel>();
    Tools::Help::SetChannel(channel);
    Tools::Help::SetCustomMetaData("varnok_user_id", "u-17");
    Tools::Help::ShowHelp();
    Tools::Help::ShowContact();
    Tools::Help::SetChannel(nullptr);
    Tools::Help::ShowHelp();

    EXPECT_EQ(channel->calls, (std::vector<std::string>{"varnok_user_id=u-17", "ShowHelp", "ShowContact"}));
    EXPECT_EQ(Tools::Help::ShowHelpCalls(), 2);
}

TEST_F(HelpTest, ResetForgetsTheChannelAndTheRecord) {
    auto channel = std::make_shared<RecordingChannel>();
    Tools::Help::SetChannel(channel);
    Tools::Help::SetCustomMetaData("quibel_pu", "true");
    Tools::Help::ResetForTests();
    Tools::Help::ShowHelp();

    EXPECT_EQ(channel->calls.size(), 1u);
    EXPECT_TRUE(Tools::Help::MetaDataCalls().empty());
    EXPECT_EQ(Tools::Help::ShowHelpCalls(), 1);
}

}  // namespace
