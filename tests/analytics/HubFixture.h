/*
 * Gives tests a controlled environment for the hub and a record of what leaves it. HubTest
 * installs the fakes before a test and takes them out afterwards; the test then registers
 * recording senders, which must happen before the events it wants to observe. Those senders append
 * to one journal owned by the fixture, so its order shows delivery across senders as well as
 * within one. Log output goes to a separate capturing console, which the line counters search.
 */
#pragma once
// A clean hub for each test: this thread as the main thread, local logging on and captured,
// an in-memory preference store, a fake clock under the pausable clock, a device whose
// country is scripted (no consent needed by default), and recording senders.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "analytics/AnalyticsSenders.h"
#include "analytics/hub/BackupHandler.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/Culture.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"
#include "platform/core/Platform.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "tests/support/CapturingConsole.h"

namespace analytics_test {

using Analytics::ANALYTICS_TYPE;
using Analytics::EventParameters;

class CountryDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    // Read anew at each call, so a test can change it after the device is installed.
    std::string country = "US";
    std::string GetCurrentLocaleID() override { return country; }
};

// One sent event as a sender saw it.
struct Sent {
    std::string sender;
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;  // named, invariant text, in order
    // Zero stands for a null array as well as an empty one.
    std::size_t arrayLength = 0;
    ANALYTICS_TYPE mask = ANALYTICS_TYPE::NONE;
};

// Keeps the map's iteration order, so comparisons are order-sensitive. A null map gives an empty
// list.
inline std::vector<std::pair<std::string, std::string>> Named(const EventParameters& p) {
    std::vector<std::pair<std::string, std::string>> out;
    if (p.dict())
        p.dict()->ForEach([&](const std::string& k, const Analytics::AnalyticsValue& v) {
            out.emplace_back(k, v.InvariantText());
        });
    return out;
}

// Records what it is sent into a journal shared by the test's senders; can be told to fail.
class RecordingSender : public Analytics::IAnalyticsSender,
                        public Analytics::IUserPropertyListener,
                        public Analytics::IAnalyticsRequestableSender {
  public:
    RecordingSender(ANALYTICS_TYPE type, std::shared_ptr<std::vector<Sent>> journal)
        : type_(type), journal_(std::move(journal)) {}
    ANALYTICS_TYPE Type() const override { return type_; }
    EventParameters MakeParamsFromValues(const Analytics::ParamArray& values) override {
        // Stored before the base class turns the values into named entries, so a test can still
        // see the kinds the caller passed.
        namedArrays.push_back(values);
        return IAnalyticsSender::MakeParamsFromValues(values);
    }
    std::int32_t SendLog(const std::string& eventName, const EventParameters& p,
                         ANALYTICS_TYPE mask) override {
        // Counts failed calls too. With failOnCall at 2, the first call is recorded, the second
        // throws before it reaches the journal, and the third is recorded again.
        ++sendCalls;
        if (failOnCall == sendCalls) throw std::runtime_error("sender down");
        // Named copies the texts, so a later change to the parameters does not alter what the
        // journal holds.
        journal_->push_back({Analytics::AnalyticsTypeName(type_), eventName, Named(p),
                             p.array() ? p.array()->size() : 0, mask});
        return TivraModule::TivraConstants::Success;
    }
    void OnSetUserProperty(const std::string& key, const std::string& value) override {
        properties.emplace_back(key, value);
    }
    void SetInterval(std::int32_t ms) override { interval = ms; }
    void SetRequestCountAtOnce(std::int32_t count) override { countAtOnce = count; }

    int sendCalls = 0;
    int failOnCall = 0;  // 1-based; 0 never
    std::vector<Analytics::ParamArray> namedArrays;
    std::vector<std::pair<std::string, std::string>> properties;
    // Minus one shows that the setter has not been called.
    std::int32_t interval = -1, countAtOnce = -1;

  private:
    ANALYTICS_TYPE type_;
    std::shared_ptr<std::vector<Sent>> journal_;
};

class HubTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Clock::Install(&clock_);
        TivraModule::TivraLogger::OnRuntimeMethodLoad();
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        TivraPlatform::NativeInterface::SetImplementation(device_);
        // Created last and released first in TearDown, so it captures the test's own lines and not
        // those of installing or removing the fakes.
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }
    void TearDown() override {
        console_.reset();
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        engine::PlayerPrefs::Install(nullptr);
        // The clock was installed by address and is a member of this fixture, so it has to be
        // uninstalled before the fixture is destroyed.
        engine::Clock::Install(nullptr);
    }

    // Returns the sender so that a test can script or inspect it after registration. A refused
    // registration fails the test but does not stop it.
    std::shared_ptr<RecordingSender> AddSender(ANALYTICS_TYPE type) {
        auto sender = std::make_shared<RecordingSender>(type, journal_);
        EXPECT_TRUE(Analytics::AnalyticsHelper::AddSender(sender));
        return sender;
    }
    // The game's three, in the order the start-up adds them.
    void AddGameSenders() {
        // Expected journals list the senders in this same order, so changing it breaks comparisons
        // such as those on SentOrder.
        appsflyer_ = AddSender(ANALYTICS_TYPE::APPSFLYER);
        strell_ = AddSender(ANALYTICS_TYPE::STRELL);
        firebase_ = AddSender(ANALYTICS_TYPE::FIREBASE);
    }
    // Entries read like "STRELL:kept". Parameters and mask are left out; tests look those up in
    // the journal.
    std::vector<std::string> SentOrder() const {
        std::vector<std::string> out;
        for (const Sent& s : *journal_) out.push_back(s.sender + ":" + s.name);
        return out;
    }
    // Counts log lines that contain the text, not occurrences: a line holding it twice counts
    // once.
    std::size_t Lines(engine::LogType type, const std::string& text) const {
        std::size_t n = 0;
        for (const auto& line : console_->Lines())
            if (line.type == type && line.message.find(text) != std::string::npos) ++n;
        return n;
    }
    // Like Lines, but for any log type.
    std::size_t LinesWith(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& line : console_->Messages())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    engine::FakeClock clock_;
    std::shared_ptr<CountryDevice> device_ = std::make_shared<CountryDevice>();
    std::shared_ptr<std::vector<Sent>> journal_ = std::make_shared<std::vector<Sent>>();
    // Null until AddGameSenders runs or the test assigns them.
    std::shared_ptr<RecordingSender> appsflyer_, strell_, firebase_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

}  // namespace analytics_test
