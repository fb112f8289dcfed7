// Event parameters (positional values and their texts, the per-sender copy, JSON, merging
// user properties, the map's order) and the query-text helpers.
#include <gtest/gtest.h>

#include "analytics/hub/AnalyticsUtils.h"
#include "tests/analytics/HubFixture.h"

namespace analytics_test {
namespace {

using Analytics::AnalyticsHelper;
using Analytics::AnalyticsUtils;
using Analytics::AnalyticsValue;
using Analytics::ParamArray;
using Analytics::StringDict;
using engine::LogType;
using Kind = Analytics::AnalyticsValue::Kind;
using Pairs = std::vector<std::pair<std::string, std::string>>;

class EventParametersTest : public HubTest {};

// Walks the map in its own iteration order, so comparing the result with a Pairs literal checks
// the order of the keys as well as their values.
Pairs PairsOf(const StringDict& map) {
    Pairs out;
    map.ForEach([&](const std::string& k, const std::string& v) { out.emplace_back(k, v); });
    return out;
}

TEST_F(EventParametersTest, PositionalValuesAreNamedWithTheirInvariantTextInAnyCulture) {
    // The absent value at place four still takes up a position: it becomes v4 with an empty text,
    // and "a&b" after it stays v5.
    const ParamArray values = {12, 0.25f, true, AnalyticsValue(), "a&b", 1e-5f, -3000000000LL, 0.1, false};
    // The names count from v1. Booleans read True and False, and 1e-5f takes the exponent form
    // 1E-05 with two digits.
    const Pairs invariant = {{"v1", "12"},   {"v2", "0.25"},  {"v3", "True"},        {"v4", ""},
                             {"v5", "a&b"},  {"v6", "1E-05"}, {"v7", "-3000000000"}, {"v8", "0.1"},
                             {"v9", "False"}};
    struct Case {
        std::optional<char> separator;
        const char* culture25;  // 0.25f in the current culture
    };
    // Only the comma row tells the two conversions apart: the same 0.25f becomes "0,25" through
    // ToStringDictionary but stays "0.25" through Named, which asks for the invariant text.
    const Case cases[] = {{std::nullopt, "0.25"}, {'.', "0.25"}, {',', "0,25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator.value_or('-'));
        // Has to be set before the conversions below, because the separator is read while a value
        // is turned into text. The fixture's TearDown puts the default back.
        engine::Culture::SetDecimalSeparatorForTests(c.separator);
        EventParameters named = EventParameters::CreateDictFromValues(values);
        EXPECT_EQ(Named(named), invariant);
        EventParameters caller;
        // Add can be chained because it returns the object on success. It returns null for a key
        // already present, so a chain like this needs distinct keys.
        caller.Add("f", 0.25f)->Add("i", 7)->Add("b", true);
        EXPECT_EQ(PairsOf(caller.ToStringDictionary()),
                  (Pairs{{"f", c.culture25}, {"i", "7"}, {"b", "True"}}));
    }
    // A null array gives an empty map, not a failure.
    EXPECT_TRUE(Named(EventParameters::CreateDictFromValues(nullptr)).empty());
}

TEST_F(EventParametersTest, ValuesKeepTheCallersKind) {
    strell_ = AddSender(ANALYTICS_TYPE::STRELL);
    // A 16-bit integer widens to Int32, while the std::uint32_t further on becomes Int64, since
    // its upper half does not fit a signed 32-bit value.
    const std::int16_t small = -2;
    AnalyticsHelper::LogEvent("kinds", 1, 3000000000LL, small, 0.5f, 0.5, true, "x", std::string("y"),
                              std::uint32_t{7});
    // RecordingSender stores the array before the base class names the values, so the kinds can
    // still be read here. One sender is registered, hence one array.
    ASSERT_EQ(strell_->namedArrays.size(), 1u);
    std::vector<Kind> kinds;
    for (const AnalyticsValue& v : strell_->namedArrays[0]) kinds.push_back(v.kind());
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Int32, Kind::Int64, Kind::Int32, Kind::Float, Kind::Double,
                                        Kind::Bool, Kind::Text, Kind::Text, Kind::Int64}));
}

TEST_F(EventParametersTest, EachSenderGetsItsOwnCopyWithNamedValuesWhileTheCallerKeepsItsOwn) {
    AddGameSenders();
    struct Case {
        const char* what;
        Pairs named;
        ParamArray values;
        std::size_t received;  // senders that got the event
        Pairs sent;
        // Counted over all senders: a clash that hits three senders gives three errors.
        std::size_t errors;
    };
    // In the second row the caller's v1 collides with the name generated for "x". Each of the
    // three senders then fails to build its copy, so nothing is sent and three errors are logged.
    // Without positional values no name is generated, and the same v1 passes.
    const Case cases[] = {
        {"named and positional",
         {{"level", "3"}},
         {"x", "y"},
         3,
         {{"level", "3"}, {"v1", "x"}, {"v2", "y"}},
         0},
        {"a caller's own v1 beside positional values", {{"v1", "mine"}}, {"x"}, 0, {}, 3},
        {"a caller's own v1 without positional values", {{"v1", "mine"}}, {}, 3, {{"v1", "mine"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The journal is emptied in place because the senders hold a pointer to this same vector;
        // swapping in a new one would leave them writing to the old.
        journal_->clear();
        console_->Clear();
        EventParameters caller;
        for (const auto& [k, v] : c.named) caller.Add(k, v);
        caller.SetValues(c.values);
        // True even for the row in which no sender gets the event, so the result alone does not
        // prove delivery; the journal size below does.
        EXPECT_TRUE(AnalyticsHelper::LogEvent("e", ANALYTICS_TYPE::ALL, caller));
        ASSERT_EQ(journal_->size(), c.received);
        for (const Sent& s : *journal_) {
            EXPECT_EQ(s.params, c.sent) << s.sender;
            // The positional values have become v1, v2 and so on in the sent copy, whose own array
            // is therefore empty.
            EXPECT_EQ(s.arrayLength, 0u);
        }
        EXPECT_EQ(Named(caller), c.named) << "the caller's map gets no names";
        EXPECT_EQ(*caller.array(), c.values);
        EXPECT_EQ(console_->Count(LogType::Error), c.errors);
    }
    // Without an array, the object itself goes: its map is shared.
    EventParameters noArray;
    noArray.Add("k", 1);
    // A null array is a different state from the empty one that SetValues({}) leaves, and only the
    // null one is tested for sharing here.
    noArray.set_array(nullptr);
    auto built = noArray.Build(*strell_);
    ASSERT_TRUE(built.has_value());
    // Compares the map pointers, not their contents: a change made through one object would show
    // in the other.
    EXPECT_EQ(built->dict(), noArray.dict());
}

TEST_F(EventParametersTest, TheMapKeepsInsertionOrderAndRefillsTheLastFreedPlace) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;  // "+k" adds, "-k" removes
        std::vector<std::string> keys;
    };
    // Freed places are reused like a stack. In the second row A, B, C sit at 0, 1, 2; removing A
    // and then C frees 0 and then 2, so D takes 2 and E takes 0, which reads E, B, D.
    const Case cases[] = {
        {"a removed place is taken", {"+A", "+B", "+C", "-B", "+D"}, {"A", "D", "C"}},
        {"last freed first", {"+A", "+B", "+C", "-A", "-C", "+D", "+E"}, {"E", "B", "D"}},
        {"emptied then refilled", {"+A", "+B", "-A", "-B", "+C", "+D"}, {"D", "C"}},
        {"a present key is refused", {"+A", "+A", "+B"}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventParameters p;
        for (const std::string& step : c.steps) {
            if (step[0] == '+')
                p.Add(step.substr(1), step);
            else
                p.Remove(step.substr(1));
        }
        std::vector<std::string> keys;
        for (const auto& [k, v] : Named(p)) keys.push_back(k);
        EXPECT_EQ(keys, c.keys);
    }
    EventParameters p;
    EXPECT_NE(p.Add("a", 1), nullptr);
    console_->Clear();
    // The refused Add returns null and logs one error, so chaining another call onto it would
    // dereference null.
    EXPECT_EQ(p.Add("a", 2), nullptr);
    EXPECT_EQ(p.GetString("a"), "1") << "the present value stays";
    EXPECT_EQ(Lines(LogType::Error, "An item with the same key has already been added. Key: a"), 1u);
    EXPECT_EQ(p.GetString("missing"), "");
}

TEST_F(EventParametersTest, JsonFormsAndTheirFailures) {
    // A new object starts with an empty map and an empty array, neither of them null.
    EXPECT_EQ(EventParameters().ToJson(), R"({"dict":{},"array":[]})");
    EventParameters filled;
    // The float is written as 0.1, not as the longer decimal that widening 0.1f to double would
    // show.
    filled.Add("s", "t")->Add("f", 0.1f)->Add("n", AnalyticsValue());
    filled.SetValues(ParamArray{1, true});
    EXPECT_EQ(filled.ToJson(), R"({"dict":{"s":"t","f":0.1,"n":null},"array":[1,true]})");

    // The members of the top-level object become entries directly, without a dict wrapper. Whole
    // numbers arrive as Int64 and fractions as Double, while nested objects and lists stay whole
    // as Json.
    auto read = EventParameters::FromJson(R"({"a":"1","b":2,"c":2.5,"d":true,"e":null,"f":{"x":1},"g":[1]})");
    ASSERT_TRUE(read.has_value());
    std::vector<Kind> kinds;
    read->dict()->ForEach([&](const std::string&, const AnalyticsValue& v) { kinds.push_back(v.kind()); });
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Text, Kind::Int64, Kind::Double, Kind::Bool, Kind::Absent,
                                        Kind::Json, Kind::Json}));
    // The list under "g" remains a map entry; it does not fill the positional array.
    EXPECT_TRUE(read->array()->empty());

    struct Bad {
        const char* json;
        const char* logged;
    };
    // The three texts fail at different points. "not json" is stopped by validation, the list is
    // well formed but no object, and the last passes validation but then fails to be read, as its
    // message lacks the word validation.
    const Bad bad[] = {{"not json", "EventParameters FromJson JSON validation Failed not json"},
                       {"[1, 2]", "EventParameters FromJson Failed [1, 2]"},
                       {"{\"a\": }", "EventParameters FromJson Failed"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.json);
        console_->Clear();
        EXPECT_FALSE(EventParameters::FromJson(b.json).has_value());
        EXPECT_EQ(Lines(LogType::Error, b.logged), 1u);
    }
}

TEST_F(EventParametersTest, UserPropertiesNeverReplaceTheEventsOwnValues) {
    EventParameters event;
    event.Add("vid", "event")->Add("level", 3);
    StringDict properties;
    properties.Set("vid", "table");
    properties.Set("it", "2026");
    // A clash here is only a warning, unlike a refused Add, which logs an error. The remaining
    // properties are still merged, after the event's own entries.
    event.AddUserProperties(properties);
    EXPECT_EQ(Named(event), (Pairs{{"vid", "event"}, {"level", "3"}, {"it", "2026"}}));
    EXPECT_EQ(console_->Count(LogType::Warning), 1u);
    EXPECT_EQ(Lines(LogType::Warning, "UserProperty Key vid"), 1u);
}

TEST_F(EventParametersTest, QueryTextHelpers) {
    auto map = [](Pairs pairs) {
        StringDict out;
        for (auto& [k, v] : pairs) out.Set(k, v);
        return out;
    };
    struct Parse {
        const char* query;
        // nullopt means the whole query is refused; an empty list means it was read and held
        // nothing.
        std::optional<Pairs> parsed;
    };
    // Values are kept as written, so %20 is not decoded. "b=" gives an empty value, but a bare "b"
    // without the equals sign or a repeated key makes the whole parse fail.
    const Parse parses[] = {
        {"", Pairs{}},
        {"?a=1&b=2", Pairs{{"a", "1"}, {"b", "2"}}},
        {"?a=%20&b=", Pairs{{"a", "%20"}, {"b", ""}}},
        {"?a=1&b", std::nullopt},
        {"?a=1&a=2", std::nullopt},
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.query);
        auto parsed = AnalyticsUtils::ConvertUriQuery2Dict(p.query);
        ASSERT_EQ(parsed.has_value(), p.parsed.has_value());
        if (parsed) {
            EXPECT_EQ(PairsOf(*parsed), *p.parsed);
        }
    }
    EXPECT_EQ(AnalyticsUtils::ConvertDict2UriQuery(StringDict()), "");
    // Nothing is escaped on the way out either: the space in "x y" appears as it is.
    EXPECT_EQ(AnalyticsUtils::ConvertDict2UriQuery(map({{"a", "1"}, {"b", "x y"}})), "?a=1&b=x y");

    struct Add {
        const char* address;
        Pairs set;
        std::optional<std::string> result;
    };
    // A key already in the query is overwritten at its place, new ones go to the end, and a
    // question mark is added when the address has none. An unreadable query gives nullopt and no
    // partial address.
    const Add adds[] = {
        {"?a=1&b=2", {{"b", "3"}, {"c", "4"}}, "?a=1&b=3&c=4"},
        {"https://log.example/api?a=1", {{"b", "2"}}, "https://log.example/api?a=1&b=2"},
        {"https://log.example/api", {{"b", "2"}}, "https://log.example/api?b=2"},
        {"https://log.example/api?a", {{"b", "2"}}, std::nullopt},
    };
    for (const Add& a : adds) {
        SCOPED_TRACE(a.address);
        EXPECT_EQ(AnalyticsUtils::AddDict2Uri(a.address, map(a.set)), a.result);
    }
    // The event name goes in as e, followed by the positional values. The absent second value
    // keeps its place as "v2=".
    EXPECT_EQ(AnalyticsUtils::AddEventQueries2Uri("https://l.example/?k=1", "start",
                                                  ParamArray{5, AnalyticsValue(), "z"}),
              std::optional<std::string>("https://l.example/?k=1&e=start&v1=5&v2=&v3=z"));
    // An address that already carries e is refused, whereas AddDict2Uri above replaces a key that
    // is present.
    EXPECT_EQ(AnalyticsUtils::AddEventQueries2Uri("https://l.example/?e=1", "start", ParamArray{}),
              std::nullopt);

    struct Cut {
        std::optional<std::string> text;
        std::string result;
    };
    const std::string hundred(100, 'a');
    // The limit is 100 characters including the mark: 101 characters become the first 97 plus
    // three underscores, and exactly 100 pass unchanged.
    const Cut cuts[] = {
        {std::nullopt, ""},
        {hundred, hundred},
        {hundred + "b", std::string(97, 'a') + "___"},
    };
    for (const Cut& c : cuts) EXPECT_EQ(AnalyticsUtils::TruncateText(c.text), c.result);
}

}  // namespace
}  // namespace analytics_test
