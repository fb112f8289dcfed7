/*
 * Covers calling non-public methods by an identifier, through wrappers registered together with an
 * access level and an optional mark. CounterRegistration lists the wrappers in an order that
 * matters, because the first match wins. Arguments travel as a list of std::any and each wrapper
 * unpacks its own, so a wrong list shows up only during the call. A lookup that finds nothing and
 * a call that throws both end in an empty result and a warning.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "foundation/util/PrivateInvoker.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::Utility::MethodAccess;
using TivraModule::Utility::PrivateInvoker;
using TivraModule::Utility::UnitTestableAttribute;

namespace {

class Counter {
  public:
    int value() const { return value_; }

  private:
    // Lets the registration lambdas call the private members directly.
    friend struct CounterRegistration;
    int Add(int n) { return value_ += n; }
    // Adds double the argument so that its effect differs from Add: for 5 the counter would read
    // 10 instead of 5.
    int AddTwice(int n) { return value_ += 2 * n; }
    void Reset() { value_ = 0; }
    static std::string Version() { return "1.0"; }
    int value_ = 0;
};

struct CounterRegistration {
    CounterRegistration() {
        using Args = PrivateInvoker::Arguments;
        // The wrapper throws if the list is empty, through at(0), or if the value is not exactly
        // an int, through any_cast. The failing-call test relies on both.
        PrivateInvoker::RegisterMethod<Counter>(
            "Add", MethodAccess::NonPublic, UnitTestableAttribute("add"),
            [](Counter& c, const Args& a) -> std::any { return c.Add(std::any_cast<int>(a.at(0))); });
        // Same identifier, listed later: never found.
        PrivateInvoker::RegisterMethod<Counter>(
            "AddTwice", MethodAccess::NonPublic, UnitTestableAttribute("add"),
            [](Counter& c, const Args& a) -> std::any { return c.AddTwice(std::any_cast<int>(a.at(0))); });
        // Marked without an identifier: found by its own name.
        PrivateInvoker::RegisterMethod<Counter>("Reset", MethodAccess::NonPublic, UnitTestableAttribute(),
                                                [](Counter& c, const Args&) -> std::any {
                                                    c.Reset();
                                                    // A void method has no result to box, so an empty
                                                    // std::any stands for it. The caller therefore can't
                                                    // tell this success from a failure by the result
                                                    // alone, only by the absence of a warning.
                                                    return {};
                                                });
        // Marked but public, so the lookup must pass over it.
        PrivateInvoker::RegisterMethod<Counter>(
            "value", MethodAccess::Public, UnitTestableAttribute("value"),
            [](Counter& c, const Args&) -> std::any { return c.value(); });
        // The nullopt means no mark at all, which differs from a mark without an identifier: this
        // method can't be found even by its own name.
        PrivateInvoker::RegisterMethod<Counter>("Unmarked", MethodAccess::NonPublic, std::nullopt,
                                                [](Counter&, const Args&) -> std::any { return 1; });
        PrivateInvoker::RegisterStaticMethod<Counter>(
            "Version", MethodAccess::NonPublic, UnitTestableAttribute(),
            [](const Args&) -> std::any { return Counter::Version(); });
    }
};

}  // namespace

class PrivateInvokerTest : public LogCaptureTest {
  protected:
    // Constructed once per process, which keeps the list free of repeated entries if the suite
    // runs again.
    static void SetUpTestSuite() { static CounterRegistration once; }
};

TEST_F(PrivateInvokerTest, CallsMarkedNonPublicMethods) {
    Counter counter;
    EXPECT_EQ(5, std::any_cast<int>(PrivateInvoker::Invoke(counter, "add", {5})));
    EXPECT_EQ(5, counter.value()) << "the first of two equal identifiers wins";
    EXPECT_FALSE(PrivateInvoker::Invoke(counter, "Reset", {}).has_value());
    EXPECT_EQ(0, counter.value());
    EXPECT_EQ("1.0", std::any_cast<std::string>(PrivateInvoker::InvokeStatic<Counter>("Version", {})));
    EXPECT_EQ(0u, LineCount());
}

TEST_F(PrivateInvokerTest, MissingMethodsWarnAndAnswerNone) {
    Counter counter;
    struct Case {
        const char* name;
        std::any result;
        const char* message;
    };
    // Braced initialisers are evaluated in order, so warning i belongs to case i. The loop below
    // depends on that.
    const Case cases[] = {
        {"public", PrivateInvoker::Invoke(counter, "value", {}),
         "Method with identifier 'value' not found in Counter."},
        {"unmarked", PrivateInvoker::Invoke(counter, "Unmarked", {}),
         "Method with identifier 'Unmarked' not found in Counter."},
        {"static sought as instance", PrivateInvoker::Invoke(counter, "Version", {}),
         "Method with identifier 'Version' not found in Counter."},
        {"instance sought as static", PrivateInvoker::InvokeStatic<Counter>("add", {}),
         "Static method with identifier 'add' not found in Counter."},
    };
    auto warnings = Warnings();
    // This must be fatal, because the loop indexes warnings by the case count.
    ASSERT_EQ(std::size(cases), warnings.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FALSE(cases[i].result.has_value()) << cases[i].name;
        EXPECT_NE(std::string::npos, warnings[i].find(cases[i].message))
            << cases[i].name << ": " << warnings[i];
    }
}

TEST_F(PrivateInvokerTest, AFailingCallWarnsAndAnswersNone) {
    Counter counter;
    EXPECT_FALSE(PrivateInvoker::Invoke(counter, "add", {std::string("five")}).has_value());
    EXPECT_FALSE(PrivateInvoker::Invoke(counter, "add", {}).has_value());
    EXPECT_EQ(2u, Warnings().size());
    // Both calls throw while unpacking the argument, before Add is reached, so the counter is
    // still 0.
    EXPECT_EQ(0, counter.value());
}
