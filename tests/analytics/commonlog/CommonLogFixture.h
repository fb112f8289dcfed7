/*
 * Gives each common-log test the same starting state and two places to look afterwards: the rows
 * that reach the recorder, and the lines the console captured. SetUp installs the store and the
 * recorder, the test body drives the loggers, and Events or Names then reads the rows back in the
 * order the recorder holds them. The reset function runs before and after each test, so a derived
 * fixture that overrides SetUp or TearDown has to call the base version too.
 */
#pragma once
// A clean world for the common logs: an in-memory preference store, the hub replaced by a
// recorder, local logging on and captured, a fake clock, "." as the decimal separator, and
// no broadcaster, loggers' journals, wallet or catalogue left from another test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "analytics/ClearInfoLogger.h"
#include "analytics/CofferoLogger.h"
#include "analytics/commonlog/CommonLogEventSender.h"
#include "analytics/commonlog/PerformanceLoggers.h"
#include "engine/core/Clock.h"
#include "engine/core/Culture.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/Platform.h"
#include "platform/events/ApplicationEventHelper.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"
#include "tests/support/CapturingConsole.h"

namespace commonlog_test {

using Strings = std::vector<std::string>;

inline void ResetCommonLogs() {
    Analytics::CommonLogEventSender::ResetForTests();
    Analytics::ClearInfoLogger::ResetForTests();
    Analytics::CofferoLogger::ResetForTests();
    Analytics::BootTimeLogger::ResetForTests();
    Analytics::PerformanceInfoLogger::ResetForTests();
    Store::Wallet::ResetForTests();
    Store::CofferoInstance::ResetForTests();
    TivraPlatform::ApplicationEventHelper::ResetForTests();
    TivraPlatform::Platform::ResetForTests();
    Analytics::AnalyticsHelper::ResetForTests();
}

class CommonLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TivraModule::TivraLogger::ResetForTests();
        TivraModule::TivraLogger::OnRuntimeMethodLoad();
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        TivraModule::Debugger::SetEnableLocalLog(true);
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        // Taken before the move, because the unique_ptr is empty afterwards. The pointer may be
        // used only while this store stays installed.
        store_ = store.get();
        engine::PlayerPrefs::Install(std::move(store));
        engine::Culture::SetDecimalSeparatorForTests('.');
        ResetCommonLogs();
        // Set after ResetCommonLogs, since that call also resets AnalyticsHelper and could drop a
        // port set earlier.
        Analytics::AnalyticsHelper::SetPort(recorder_);
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }
    void TearDown() override {
        console_.reset();
        ResetCommonLogs();
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        TivraModule::TivraLogger::ResetForTests();
        // Removed last, so that the resets above still run with a preference store installed.
        engine::PlayerPrefs::Install(nullptr);
    }

    // An empty name matches every event. The result is a copy, so a row taken from it stays valid
    // after a test clears the recorder.
    std::vector<Analytics::AnalyticsRecorder::Event> Events(const std::string& name = "") const {
        std::vector<Analytics::AnalyticsRecorder::Event> out;
        for (const auto& e : recorder_->events)
            if (name.empty() || e.name == name) out.push_back(e);
        return out;
    }
    Strings Names() const {
        Strings out;
        for (const auto& e : recorder_->events) out.push_back(e.name);
        return out;
    }

    engine::ScopedFakeClock clock_;
    engine::MemoryPrefsStore* store_ = nullptr;
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_ = std::make_shared<Analytics::AnalyticsRecorder>();
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

// 36 characters, 8-4-4-4-12 lower-case hexadecimal groups.
inline bool IsGuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The hyphens sit after 8 digits and then after each further group of 4, at 8, 13, 18 and
        // 23, which leaves 24 to 35 for the last 12 digits.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace commonlog_test
