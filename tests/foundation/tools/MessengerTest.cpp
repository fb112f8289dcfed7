/*
 * Checks a static messenger that calls the listeners registered under an event name, with the
 * argument types fixed by the Messenger template. AddListener, RemoveListener and Broadcast share
 * one event table across all signatures, so a name can be reached with the wrong types. Such
 * failures come back as a status and a log warning, not as an exception, and the tests compare the
 * calls made, the status and the captured warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tools/Messenger.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::TivraConstants;

namespace {

// The table lives for the run: every test uses names of its own.
std::string Name(const char* suffix) {
    // Listeners capture locals of their test by reference, and some stay registered when it ends,
    // so a name must not be broadcast from another test. Call this only inside a running test,
    // since current_test_info() is null elsewhere.
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." + suffix;
}

}  // namespace

class MessengerTest : public LogCaptureTest {
  protected:
    bool WarnedWith(const std::string& text) const {
        for (auto& w : Warnings()) {
            if (w.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(MessengerTest, BroadcastCallsListenersInOrderWithArguments) {
    std::vector<std::string> calls;
    Callback<int, std::string> first = [&](int n, std::string s) {
        calls.push_back("first " + std::to_string(n) + s);
    };
    Callback<int, std::string> second = [&](int n, std::string s) {
        calls.push_back("second " + std::to_string(n) + s);
    };
    auto name = Name("e");
    // The extra parentheses stop the macro from splitting its argument at the comma in the
    // template list.
    EXPECT_EQ(TivraConstants::Success, (Messenger<int, std::string>::AddListener(name, first)));
    EXPECT_EQ(TivraConstants::Success, (Messenger<int, std::string>::AddListener(name, second)));
    EXPECT_EQ(TivraConstants::Success, (Messenger<int, std::string>::Broadcast(name, 7, "x")));
    EXPECT_EQ((std::vector<std::string>{"first 7x", "second 7x"}), calls);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(MessengerTest, BroadcastWithoutListener) {
    auto name = Name("nobody");
    // By default a listener is required, but its absence only logs a warning and the status stays
    // Success. DONT_REQUIRE_LISTENER drops the warning too.
    EXPECT_EQ(TivraConstants::Success, Messenger<>::Broadcast(name));
    ExpectOneWarning("Broadcasting message " + name + " but no listener found.");
    ClearLines();
    EXPECT_EQ(TivraConstants::Success, Messenger<>::Broadcast(name, MessengerMode::DONT_REQUIRE_LISTENER));
    EXPECT_EQ(0u, LineCount());
    EXPECT_EQ(TivraConstants::Success, Messenger<int>::Broadcast(name, 1, MessengerMode::REQUIRE_LISTENER));
    EXPECT_EQ(1u, Warnings().size());
}

TEST_F(MessengerTest, SameHandlerTwiceAndCaseSensitiveNames) {
    int calls = 0;
    Callback<> handler = [&] { ++calls; };
    auto name = Name("twice");
    Messenger<>::AddListener(name, handler);
    Messenger<>::AddListener(name, handler);
    Messenger<>::Broadcast(name);
    EXPECT_EQ(2, calls);
    // One removal takes off one of the two registrations, so the next broadcast adds a single
    // call: 2 + 1 = 3.
    Messenger<>::RemoveListener(name, handler);
    Messenger<>::Broadcast(name);
    EXPECT_EQ(3, calls);

    auto upper = Name("TWICE");
    Messenger<>::Broadcast(upper);
    EXPECT_EQ(3, calls);
    ExpectOneWarning("Broadcasting message " + upper + " but no listener found.");
}

TEST_F(MessengerTest, SignatureMismatches) {
    struct Case {
        const char* name;
        // Makes one call with the wrong signature on a name that already holds a listener taking
        // an int.
        std::function<std::int32_t(const std::string&)> act;
        std::int32_t status;
        std::vector<std::string> warnings;
    };
    Callback<std::string> textHandler = [](std::string) {};
    // Add and remove log two warnings, their own message and the failed cast, while broadcast logs
    // one. The loop compares the lists by count and in order.
    const Case cases[] = {
        {"add of another signature",
         [&](const std::string& n) { return Messenger<std::string>::AddListener(n, textHandler); },
         TivraConstants::Fail,
         {"Attempting to add listener with inconsistent signature for event type ", "Unable to cast"}},
        {"remove of another signature",
         [&](const std::string& n) { return Messenger<std::string>::RemoveListener(n, textHandler); },
         TivraConstants::Fail,
         {"Attempting to remove listener with inconsistent signature for event type ", "Unable to cast"}},
        {"broadcast of another signature",
         [&](const std::string& n) { return Messenger<>::Broadcast(n); },
         TivraConstants::Fail,
         {"but listeners have a different signature than the broadcaster."}},
    };
    for (const auto& c : cases) {
        auto name = Name(c.name);
        int calls = 0;
        Callback<int> counting = [&](int) { ++calls; };
        Messenger<int>::AddListener(name, counting);
        // Drops whatever registration logged, so the warnings below come from act alone.
        ClearLines();
        EXPECT_EQ(c.status, c.act(name)) << c.name;
        auto warnings = Warnings();
        ASSERT_EQ(c.warnings.size(), warnings.size()) << c.name;
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            EXPECT_NE(std::string::npos, warnings[i].find(c.warnings[i])) << c.name << ": " << warnings[i];
        }
        // The first listener stays registered and reachable.
        EXPECT_EQ(TivraConstants::Success, Messenger<int>::Broadcast(name, 1)) << c.name;
        EXPECT_EQ(1, calls) << c.name;
    }
}

TEST_F(MessengerTest, RemovingTheLastListenerForgetsTheName) {
    Callback<int> handler = [](int) {};
    Callback<int> stranger = [](int) {};
    auto name = Name("gone");
    Messenger<int>::AddListener(name, handler);
    // Having the same signature is not enough for a removal: stranger has the same type and an
    // equally empty body, yet it does not match handler.
    EXPECT_EQ(TivraConstants::Success, Messenger<int>::RemoveListener(name, stranger));
    EXPECT_TRUE(Warnings().empty()) << "a handler that is not there changes nothing, silently";
    EXPECT_EQ(TivraConstants::Success, Messenger<int>::RemoveListener(name, handler));
    // The entry goes with its last listener, so the removal below meets an unknown event and
    // returns Fail with two warnings, of which the first is checked.
    EXPECT_FALSE(MessengerInternal::eventTable().contains(name));

    EXPECT_EQ(TivraConstants::Fail, Messenger<int>::RemoveListener(name, handler));
    auto warnings = Warnings();
    ASSERT_EQ(2u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("Attempting to remove listener for type " + name +
                                                  " but Messenger doesn't know about this event type."));
}

TEST_F(MessengerTest, AnAbsentHandlerLeavesAnEntryWithoutListeners) {
    auto name = Name("absent");
    // An empty callback is accepted and creates an entry with nothing to call. Broadcast then
    // reports it as a signature mismatch and returns Fail, while RemoveListener only warns of the
    // null listener and returns Success.
    EXPECT_EQ(TivraConstants::Success, Messenger<int>::AddListener(name, Callback<int>()));
    EXPECT_TRUE(MessengerInternal::eventTable().contains(name));
    EXPECT_EQ(TivraConstants::Fail, Messenger<int>::Broadcast(name, 1));
    ExpectOneWarning("Broadcasting message " + name +
                     " but listeners have a different signature than the broadcaster.");
    ClearLines();
    Callback<int> handler = [](int) {};
    EXPECT_EQ(TivraConstants::Success, Messenger<int>::RemoveListener(name, handler));
    ExpectOneWarning("Attempting to remove listener with for event type " + name +
                     " but current listener is null.");
}

TEST_F(MessengerTest, ListenersChangedDuringABroadcastCountFromTheNextOne) {
    auto name = Name("changing");
    std::vector<std::string> calls;
    Callback<> late = [&] { calls.push_back("late"); };
    Callback<> second = [&] { calls.push_back("second"); };
    Callback<> first = [&] {
        calls.push_back("first");
        Messenger<>::RemoveListener(name, second);
        Messenger<>::AddListener(name, late);
    };
    Messenger<>::AddListener(name, first);
    Messenger<>::AddListener(name, second);
    // The broadcast works with the listeners present when it began: second still runs although
    // first has just removed it, and late has to wait for the next one.
    Messenger<>::Broadcast(name);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), calls);
    // Left in place, first would run again in the next broadcast and add late a second time.
    Messenger<>::RemoveListener(name, first);
    calls.clear();
    Messenger<>::Broadcast(name);
    EXPECT_EQ((std::vector<std::string>{"late"}), calls);
}

TEST_F(MessengerTest, AFailingListenerStopsTheBroadcast) {
    auto name = Name("failing");
    bool laterCalled = false;
    Callback<> failing = [] { throw TivraModule::InvalidOperationException("listener failed"); };
    Callback<> later = [&] { laterCalled = true; };
    Messenger<>::AddListener(name, failing);
    Messenger<>::AddListener(name, later);
    // Broadcast catches the exception, puts its text in a warning and returns Fail; the listener
    // after the failing one is not called.
    EXPECT_EQ(TivraConstants::Fail, Messenger<>::Broadcast(name));
    EXPECT_FALSE(laterCalled);
    ExpectOneWarning("listener failed");
}
