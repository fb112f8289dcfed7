#pragma once
// A clean world for the action-event tests: an in-memory preference store, a frame pump
// with its fake clock (2026-01-01 00:00 UTC, local offset 0), the install an hour before
// now, a capturing console, the recorder behind the analytics hub, and empty registries.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsHelper.h"
#include "engine/core/FrameLoop.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/profile/Profile.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace action_event_testing {

using Strings = std::vector<std::string>;

inline constexpr std::int64_t kNewYear = 1767225600;  // 2026-01-01 00:00:00 UTC

// A counter whose settings each test chooses.
class TestCounter final : public Analytics::ActionEventBase {
  public:
    struct Settings {
        std::string key = "TEST";
        Analytics::ActionEventType type = Analytics::ActionEventType::LT;
        bool interpolation = true;
        bool fit = false;
        bool postfix = true;
        bool onChange = false;
        std::vector<std::int32_t> thresholds = {};
    };
    explicit TestCounter(Settings settings) : s_(std::move(settings)) {}

    Analytics::ActionEventType Type() const override { return s_.type; }
    Analytics::CallResponsibility Responsibility() const override {
        return Analytics::CallResponsibility::STUDIO;
    }
    std::string Key() const override { return s_.key; }

  protected:
    bool UseSendWithOnChangeValue() const override { return s_.onChange; }
    bool UseInterpolation() const override { return s_.interpolation; }
    bool UseFitToAllowedPostfix() const override { return s_.fit; }
    bool UsePostfix() const override { return s_.postfix; }
    const std::vector<std::int32_t>& AllowedPostfixes() const override { return s_.thresholds; }

  private:
    Settings s_;
};

// A boundary source that completes a fetch when told.
class ScriptedConfigHelper final : public Analytics::ActionEventConfigHelper {
  public:
    std::vector<Analytics::ActionEventConfig> configs;
    int inits = 0;
    std::vector<Analytics::ActionEventConfig> Configs() const override { return configs; }
    engine::EventToken AddOnFetchComplete(FetchHandler handler) override {
        return fetched_.Add([this, handler = std::move(handler)] { handler(*this); });
    }
    void RemoveOnFetchComplete(engine::EventToken token) override { fetched_.Remove(token); }
    void Init() override { ++inits; }
    void Complete(std::vector<Analytics::ActionEventConfig> entries) {
        configs = std::move(entries);
        fetched_.Raise();
    }

  private:
    engine::Event<> fetched_;
};

class ActionEventTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.InstallDoubles();
        sandbox_.RecordMainThread();
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        store_ = store.get();
        engine::PlayerPrefs::Install(std::move(store));
        recorder_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder_);
        // Now is 2026-01-01 10:00; the app was installed at 09:00.
        SetNow(0, 10);
        TivraPlatform::Profile::SetInstallTime(TivraModule::DateTime(2026, 1, 1, 9, 0, 0));
        console_.Clear();
    }
    void TearDown() override { engine::PlayerPrefs::Install(nullptr); }

    // Local time `days` after new year at `hours` (fractions allowed).
    void SetNow(int days, double hours) {
        pump_.clock().SetUtcNow(engine::UtcTime(
            std::chrono::seconds(kNewYear + days * 86400 + static_cast<std::int64_t>(hours * 3600.0))));
    }
    void AdvanceWallClock(double seconds) {
        pump_.clock().SetUtcNow(
            pump_.clock().UtcNow() +
            std::chrono::duration_cast<engine::UtcTime::duration>(std::chrono::duration<double>(seconds)));
    }
    // `seconds` of foreground time, then a little over one second of game time without
    // moving the clock, so every once-a-second loop runs once with exactly that reading.
    void Play(double seconds) {
        pump_.clock().Advance(seconds);
        for (int i = 0; i < 4; ++i) engine::FrameLoop::RunFrame(0.3);
    }

    // Every event the hub got so far, as "name=v1".
    Strings Sent() const {
        Strings out;
        for (const auto& event : recorder_->events)
            out.push_back(event.name + (event.values.empty() ? "" : "=" + event.values[0]));
        return out;
    }
    Strings TakeSent() {
        Strings out = Sent();
        recorder_->events.clear();
        recorder_->typedEvents.clear();
        recorder_->calls.clear();
        return out;
    }

    static std::shared_ptr<TestCounter> Register(TestCounter::Settings settings) {
        auto counter = std::make_shared<TestCounter>(std::move(settings));
        Analytics::ActionEventManager::SetActionEvent(counter);
        return counter;
    }

    testing_support::FramePump pump_;
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::CapturingConsole console_;
    engine::MemoryPrefsStore* store_ = nullptr;
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_;
};

}  // namespace action_event_testing
