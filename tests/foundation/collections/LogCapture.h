#pragma once
// A fixture base that opens the loggers' forwarding into a recorder, so tests read the
// warnings and errors the guard wrote (as forwarded, without the thread prefix).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "tests/foundation/doubles/FoundationDoubles.h"

class LogCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.InstallDoubles();
        engine::Random::ClearScript();
    }
    void TearDown() override { engine::Random::ClearScript(); }

    std::vector<std::string> Lines(TivraModule::LogLevel level) const {
        return sandbox_.reporter->Texts(level);
    }
    std::vector<std::string> Warnings() const { return Lines(TivraModule::LogLevel::Warning); }
    std::size_t LineCount() const { return sandbox_.reporter->Lines().size(); }
    void ClearLines() { sandbox_.reporter->Clear(); }
    // One warning whose text contains `part`.
    void ExpectOneWarning(const std::string& part) const {
        auto warnings = Warnings();
        ASSERT_EQ(1u, warnings.size()) << "expected one warning with: " << part;
        EXPECT_NE(std::string::npos, warnings[0].find(part)) << warnings[0];
    }

    foundation_doubles::LoggerSandbox sandbox_;
};
