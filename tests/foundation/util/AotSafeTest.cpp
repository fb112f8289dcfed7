/*
 * Checks that a typed callback can be run over a sequence hidden inside std::any, whether it is
 * held by value, by shared pointer or by raw pointer. ForEach reports through a status code, and
 * the captured log shows which failures also write an error line.
 */
#include <gtest/gtest.h>

#include <any>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/util/AotSafe.h"
#include "tests/foundation/collections/LogCapture.h"

using Korvane::AotSafe;
using TivraModule::TivraConstants;

class AotSafeTest : public LogCaptureTest {};

TEST_F(AotSafeTest, WalksAnUntypedSequence) {
    int count = 0;
    EXPECT_EQ(TivraConstants::Success,
              AotSafe::ForEach<int>(std::any(std::vector<int>{1, 2, 3}), [&](int) { ++count; }));
    EXPECT_EQ(3, count);

    auto shared = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", "b"});
    std::string joined;
    EXPECT_EQ(TivraConstants::Success,
              AotSafe::ForEach<std::string>(std::any(shared), [&](const std::string& s) { joined += s; }));
    EXPECT_EQ("ab", joined);

    // The list type is registered before the walk, and the list itself is passed as a pointer, so
    // it must outlive the call.
    AotSafe::RegisterSequence<std::list<char>>();
    std::list<char> letters{'x', 'y'};
    joined.clear();
    EXPECT_EQ(TivraConstants::Success,
              AotSafe::ForEach<char>(std::any(&letters), [&](char c) { joined += c; }));
    EXPECT_EQ("xy", joined);
    EXPECT_EQ(0u, LineCount());
}

TEST_F(AotSafeTest, Failures) {
    EXPECT_EQ(TivraConstants::Fail, AotSafe::ForEach<int>(std::any(), [](int) {}));
    EXPECT_EQ(0u, LineCount()) << "an absent object fails without a line";

    // An int is present but is not a sequence, so this failure does log an error.
    EXPECT_EQ(TivraConstants::Fail, AotSafe::ForEach<int>(std::any(42), [](int) {}));
    EXPECT_EQ(1u, Lines(TivraModule::LogLevel::Error).size());

    // Elements before the failing one have been handed over.
    std::vector<std::any> mixed{std::any(1), std::any(2), std::any(std::string("three")), std::any(4)};
    // Elements 1 and 2 reach the callback, the string stops the walk, and 4 is not visited.
    int seen = 0;
    EXPECT_EQ(TivraConstants::Fail, AotSafe::ForEach<int>(std::any(mixed), [&](int) { ++seen; }));
    EXPECT_EQ(2, seen);
    EXPECT_EQ(2u, Lines(TivraModule::LogLevel::Error).size());
}
