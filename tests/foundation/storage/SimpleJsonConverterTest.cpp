/*
 * Converts mapped structs to JSON text and back through whichever serializer is installed. The
 * converter maps a type to an ordered JSON value and the serializer only turns that value into
 * text or back, so a custom one can be swapped in. Serializer and factory list are static state
 * shared between tests, which is why the fixture saves and resets them. Parsing and type errors
 * are expected to reach the caller as exceptions.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/diagnostics/TivraException.h"
#include "foundation/storage/JsonMapping.h"
#include "foundation/storage/SimpleJsonConverter.h"

using namespace TivraModule::SimpleJsonBase;

namespace mapping_test {

// The numbers have gaps, so writing 5 for Event proves that the value is stored and not the
// position.
enum class Kind { None = 0, Daily = 2, Event = 5 };

struct Reward {
    std::string item;
    std::int32_t count = 0;
    TIVRA_JSON_FIELDS(Reward, item, count)
};

// Members deliberately out of alphabetical order: the text keeps declaration order.
struct ActionEventConfig {
    std::string zone = "main";
    std::int32_t weight = 1;
    Kind kind = Kind::None;
    std::optional<std::string> note;
    std::shared_ptr<Reward> reward;
    std::vector<std::string> tags;
    bool enabled = true;
    double ratio = 0.5;
    TIVRA_JSON_FIELDS(ActionEventConfig, zone, weight, kind, note, reward, tags, enabled, ratio)
};

// A type mapped from outside.
struct Plain {
    std::int32_t b = 0;
    std::int32_t a = 0;
};
// Maps the type without changing it; b comes first here, so the text also starts with b.
TIVRA_JSON_TYPE(Plain, b, a)

}  // namespace mapping_test

using namespace mapping_test;

namespace {

// Output and input are easy to recognise: writing adds a prefix, and reading ignores its text and
// answers a fixed object.
class UpperSerializer : public ISimpleJsonSerializer {
  public:
    std::string Serialize(const nlohmann::ordered_json& value) override { return "custom:" + value.dump(); }
    nlohmann::ordered_json Deserialize(std::string_view) override {
        // The single pair with a string first makes nlohmann build an object, not an array.
        return nlohmann::ordered_json{{"item", "custom"}};
    }
};

}  // namespace

class SimpleJsonConverterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copies the factory list before a test can replace it, then removes the serializer so
        // that each test starts without one.
        savedTypes_ = SimpleJsonConverter::SerializerTypes();
        SimpleJsonConverter::SetSerializer(nullptr);
    }
    void TearDown() override {
        // Restoring the list also drops factories that captured a test's local variables.
        SimpleJsonConverter::SerializerTypes() = savedTypes_;
        SimpleJsonConverter::SetSerializer(nullptr);
    }
    std::vector<SimpleJsonConverter::SerializerFactory> savedTypes_;
};

TEST_F(SimpleJsonConverterTest, WritesMembersInDeclarationOrderWithNullsAndEnumNumbers) {
    ActionEventConfig config;
    config.kind = Kind::Event;
    config.tags = {"x", "y"};
    // The unset optional and the empty pointer are written as null instead of being left out.
    EXPECT_EQ(
        R"({"zone":"main","weight":1,"kind":5,"note":null,"reward":null,"tags":["x","y"],"enabled":true,"ratio":0.5})",
        SimpleJsonConverter::Serialize(config));

    config.note = "n";
    config.reward = std::make_shared<Reward>(Reward{"gem", 3});
    EXPECT_EQ(
        R"({"zone":"main","weight":1,"kind":5,"note":"n","reward":{"item":"gem","count":3},"tags":["x","y"],)"
        R"("enabled":true,"ratio":0.5})",
        SimpleJsonConverter::Serialize(config));
    EXPECT_EQ(R"({"b":2,"a":1})", SimpleJsonConverter::Serialize(Plain{2, 1}));
}

TEST_F(SimpleJsonConverterTest, ReadingIgnoresUnknownMembersAndKeepsDefaults) {
    // Members missing from the text keep their initial values, at nested levels too: zone stays
    // main and reward.count stays 0. An explicit null empties the optional.
    auto config = SimpleJsonConverter::Deserialize<ActionEventConfig>(
        R"({"weight":4,"unknown":{"deep":[1,2]},"kind":2,"note":null,"reward":{"item":"coin"}})");
    EXPECT_EQ("main", config.zone);
    EXPECT_EQ(4, config.weight);
    EXPECT_EQ(Kind::Daily, config.kind);
    EXPECT_EQ(std::nullopt, config.note);
    ASSERT_TRUE(config.reward);
    EXPECT_EQ("coin", config.reward->item);
    EXPECT_EQ(0, config.reward->count);
    EXPECT_TRUE(config.enabled);

    auto list =
        SimpleJsonConverter::Deserialize<std::vector<Reward>>(R"([{"item":"a","count":1},{"count":2}])");
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("", list[1].item);
    EXPECT_EQ(2, list[1].count);
}

TEST_F(SimpleJsonConverterTest, LibraryErrorsReachTheCaller) {
    // Malformed text gives a parse_error; well-formed text of the wrong shape gives a type_error.
    EXPECT_THROW(SimpleJsonConverter::Deserialize<Reward>("{broken"), nlohmann::ordered_json::parse_error);
    EXPECT_THROW(SimpleJsonConverter::Deserialize<Reward>(R"({"count":"many"})"),
                 nlohmann::ordered_json::type_error);
    EXPECT_THROW(SimpleJsonConverter::Deserialize<Reward>("[1]"), nlohmann::ordered_json::type_error);
    // A plain struct cannot hold null, so it throws, while a shared_ptr target turns the same text
    // into an empty pointer.
    EXPECT_THROW(SimpleJsonConverter::Deserialize<Reward>("null"), nlohmann::ordered_json::type_error);
    EXPECT_EQ(nullptr, SimpleJsonConverter::Deserialize<std::shared_ptr<Reward>>("null"));
}

TEST_F(SimpleJsonConverterTest, NullAndOutsideTextSerialize) {
    EXPECT_EQ("null", SimpleJsonConverter::Serialize(nullptr));
    // A typed null pointer must be written as null without being dereferenced.
    const Reward* none = nullptr;
    EXPECT_EQ("null", SimpleJsonConverter::Serialize(none));
    EXPECT_EQ("null", SimpleJsonConverter::Serialize(std::shared_ptr<Reward>()));
    // Invalid UTF-8 from outside is replaced, not thrown.
    EXPECT_EQ("{\"item\":\"a\xEF\xBF\xBD\",\"count\":0}", SimpleJsonConverter::Serialize(Reward{"a\xFF", 0}));
}

TEST_F(SimpleJsonConverterTest, ExplicitInstallWinsOverInitialize) {
    auto custom = std::make_shared<UpperSerializer>();
    SimpleJsonConverter::SetSerializer(custom);
    // Initialize leaves an installed serializer alone, so the custom one is still the same object
    // afterwards.
    PackageJsonSerializer::Initialize();
    EXPECT_EQ(custom, SimpleJsonConverter::Serializer());
    EXPECT_EQ(R"(custom:{"item":"x","count":1})", SimpleJsonConverter::Serialize(Reward{"x", 1}));
    EXPECT_EQ("custom", SimpleJsonConverter::Deserialize<Reward>("ignored").item);

    SimpleJsonConverter::SetSerializer(nullptr);
    PackageJsonSerializer::Initialize();
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<PackageJsonSerializer>(SimpleJsonConverter::Serializer()));
}

TEST_F(SimpleJsonConverterTest, FirstUseSearchesOnceAndNoSerializerFails) {
    int made = 0;
    // Replaces the factory list with one that counts its calls. Two Serialize calls leave made at
    // 1, because the serializer from the first is kept.
    SimpleJsonConverter::SerializerTypes() = {[&made]() -> std::shared_ptr<ISimpleJsonSerializer> {
        ++made;
        return std::make_shared<PackageJsonSerializer>();
    }};
    EXPECT_EQ("1", SimpleJsonConverter::Serialize(1));
    EXPECT_EQ("[1,2]", SimpleJsonConverter::Serialize(std::vector<int>{1, 2}));
    EXPECT_EQ(1, made);

    SimpleJsonConverter::SetSerializer(nullptr);
    SimpleJsonConverter::SerializerTypes().clear();
    // Tries twice because a failed search must leave nothing behind: the second attempt fails in
    // the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            SimpleJsonConverter::Serialize(1);
            FAIL() << "no serializer should be found";
        } catch (const TivraModule::NullReferenceException& failure) {
            EXPECT_STREQ("Serializer Not Initialized", failure.what());
        }
        EXPECT_FALSE(SimpleJsonConverter::HasSerializer());
    }
    EXPECT_THROW(SimpleJsonConverter::Deserialize<int>("1"), TivraModule::NullReferenceException);
}
