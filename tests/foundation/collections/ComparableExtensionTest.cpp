/*
 * Checks the helpers for comparable values, for stepping through plain enums and for class-based
 * enum families built on EnumAlt. Tests call the helpers directly and compare the answers, and
 * where a call fails softly they also read the warnings collected by LogCaptureTest. That log
 * accumulates within a test, so it has to be cleared before a second count. The plain enums supply
 * their values through the EnumDeclaredValues specialisations, while the families carry a number
 * and a name in each instance.
 */
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "foundation/collections/ComparableExtension.h"
#include "foundation/collections/EnumAlt.h"
#include "foundation/collections/EnumExtension.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::Utility::ComparableExtension;
using TivraModule::Utility::EnumAlt;
using TivraModule::Utility::EnumExtension;

namespace {

// Read as an unsigned 32-bit value, -1 is 4294967295, so Back sorts after Clubs; the stepping test
// depends on that.
enum class Suit : int { Hearts = 0, Spades = 1, Clubs = 2, Back = -1 };
enum class Nothing : int {};

class Status : public EnumAlt<Status> {
  public:
    Status(int value, std::string name) : EnumAlt(value, std::move(name)) {}
    static const Status Open;
    static const Status Closed;
};
// Defined out here because Status is still incomplete inside its own body, where a static member
// of that type can only be declared.
const Status Status::Open{3, "Open"};
const Status Status::Closed{5, "Closed"};

// A class derived from the family belongs to the family.
class SpecialStatus : public Status {
  public:
    // Shares the value 3 with Open under another name, so an equal result shows that names are not
    // compared.
    SpecialStatus() : Status(3, "Special") {}
};

// A second family, used to show that an equal number does not make members of different families
// equal.
class Colour : public EnumAlt<Colour> {
  public:
    Colour(int value, std::string name) : EnumAlt(value, std::move(name)) {}
};

}  // namespace

// The listed order differs from the stepping order expected below, so the helper has to sort by
// value itself.
template <>
struct TivraModule::Utility::EnumDeclaredValues<Suit> {
    static constexpr Suit values[] = {Suit::Back, Suit::Clubs, Suit::Hearts, Suit::Spades};
};
template <>
struct TivraModule::Utility::EnumDeclaredValues<Nothing> {
    // A std::array is used because standard C++ has no built-in arrays of length zero.
    static constexpr std::array<Nothing, 0> values{};
};

class ComparableExtensionTest : public LogCaptureTest {};

TEST_F(ComparableExtensionTest, ClampAndRanges) {
    struct Case {
        int val, min, max, clamp;
    };
    // Inverted bounds: the lower bound is tested first.
    const Case cases[] = {{4, 5, 3, 5}, {6, 5, 3, 3}, {4, 1, 9, 4}, {0, 1, 9, 1}, {10, 1, 9, 9}};
    // With bounds 5 and 3, the value 4 is below 5 and becomes 5, while 6 passes the lower test,
    // exceeds 3 and becomes 3.
    for (const auto& c : cases) EXPECT_EQ(c.clamp, ComparableExtension::Clamp(c.val, c.min, c.max)) << c.val;
    EXPECT_EQ(5, ComparableExtension::ClampMin(2, 5));
    EXPECT_EQ(3, ComparableExtension::ClampMax(7, 3));
    // The explicit type argument makes the literals compare as strings rather than as character
    // arrays or pointers.
    EXPECT_EQ(std::string("b"), ComparableExtension::Clamp<std::string>("z", "a", "b"));
    // Both bounds are inclusive, so a range from 5 to 5 still holds 5, whereas inverted bounds
    // hold nothing.
    EXPECT_TRUE(ComparableExtension::IsIn(5, 5, 5));
    EXPECT_FALSE(ComparableExtension::IsIn(5, 6, 4));
    EXPECT_EQ(3, ComparableExtension::Max(3));
    EXPECT_EQ(0, ComparableExtension::Min(1, 4, 0, 7));
    EXPECT_EQ(7, ComparableExtension::Max(1, 4, 0, 7));

    // A missing value of a reference kind fails into the default.
    std::shared_ptr<int> none;
    auto five = std::make_shared<int>(5);
    EXPECT_EQ(nullptr, ComparableExtension::Clamp(none, five, five));
    ExpectOneWarning("NullReferenceException");
}

TEST_F(ComparableExtensionTest, RoundToIntHalvesToEven) {
    struct Case {
        float f;
        int expected;
    };
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The last two rows pin answers
    // for input that a plain cast to int leaves undefined: too large a value saturates and NaN
    // becomes 0.
    const Case cases[] = {{2.5f, 2},   {3.5f, 4},          {-2.5f, -2},       {-3.5f, -4}, {-0.5f, 0},
                          {-1.5f, -2}, {0.5f, 0},          {1.5f, 2},         {2.4f, 2},   {2.6f, 3},
                          {-2.6f, -3}, {1e10f, INT32_MAX}, {std::nanf(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(c.expected, ComparableExtension::RoundToInt(c.f)) << c.f;
}

TEST_F(ComparableExtensionTest, Approximately) {
    EXPECT_TRUE(ComparableExtension::Approximately(0.0f, 0.0f));
    // Floats near 100000 are 0.0078125 apart, so the literals are stored as 100000.046875 and
    // 100000.1015625. The tolerance at this size lies between those two differences.
    EXPECT_TRUE(ComparableExtension::Approximately(100000.0f, 100000.05f));
    EXPECT_FALSE(ComparableExtension::Approximately(100000.0f, 100000.1f));
    EXPECT_FALSE(ComparableExtension::Approximately(std::nanf(""), std::nanf("")));
    EXPECT_FALSE(ComparableExtension::Approximately(1.0f, std::nanf("")));
}

TEST_F(ComparableExtensionTest, EnumStepping) {
    // Listed by unsigned value: Hearts 0, Spades 1, Clubs 2, then Back (-1).
    EXPECT_EQ(Suit::Spades, EnumExtension::NextOrFirst(Suit::Hearts));
    EXPECT_EQ(Suit::Back, EnumExtension::NextOrFirst(Suit::Clubs));
    EXPECT_EQ(Suit::Hearts, EnumExtension::NextOrFirst(Suit::Back));
    EXPECT_EQ(Suit::Back, EnumExtension::PrevOrLast(Suit::Hearts));
    // An undeclared value steps forward to the first entry silently, but stepping back from it
    // logs a warning. Hearts is both the first entry and the zero value, so the result alone does
    // not tell the two paths apart.
    EXPECT_EQ(Suit::Hearts, EnumExtension::NextOrFirst(static_cast<Suit>(42)));
    EXPECT_TRUE(Warnings().empty());

    EXPECT_EQ(Suit::Hearts, EnumExtension::PrevOrLast(static_cast<Suit>(42)));
    ExpectOneWarning("IndexOutOfRangeException");
    // Without this the warning from the previous step would be counted with the one expected for
    // the empty enum.
    ClearLines();
    EXPECT_EQ(Nothing{}, EnumExtension::NextOrFirst(Nothing{}));
    EXPECT_EQ(1u, Warnings().size());
}

TEST_F(ComparableExtensionTest, EnumAltEqualityAndConversion) {
    EXPECT_TRUE(Status::Open == 3);
    EXPECT_TRUE(3 == Status::Open);
    EXPECT_TRUE(Status::Open != Status::Closed);
    EXPECT_TRUE(Status::Open.Equals(3));
    EXPECT_TRUE(Status::Open.Equals(std::any(3)));
    EXPECT_TRUE(Status::Open.Equals(std::any(Status::Open)));
    SpecialStatus special;
    // std::any remembers the exact type it was given, so without the cast it would hold a
    // SpecialStatus pointer instead of a const Status pointer.
    EXPECT_TRUE(Status::Open.Equals(std::any(static_cast<const Status*>(&special))));
    // The result is a sign and not a difference: 3 against 5 gives -1, not -2.
    EXPECT_EQ(-1, Status::Open.CompareTo(std::any(5)));
    EXPECT_EQ(1, Status::Closed.CompareTo(std::any(Status::Open)));
    EXPECT_EQ(0, Status::Open.CompareTo(std::any(3)));
    EXPECT_EQ(3, Status::Open.GetHashCode());
    EXPECT_EQ("Open", Status::Open.ToString());
    EXPECT_EQ(5, static_cast<std::int32_t>(Status::Closed));
    EXPECT_TRUE(Warnings().empty());

    // Converting a bare number yields the value without a name, and equality still holds because
    // it goes by value.
    EnumAlt<Status> converted(3);
    EXPECT_TRUE(converted == Status::Open);
    EXPECT_EQ("", converted.ToString());
    const TivraModule::Utility::EnumAltBase* base = &converted;
    EXPECT_EQ(nullptr, dynamic_cast<const Status*>(base)) << "a plain base value, not a family instance";
}

TEST_F(ComparableExtensionTest, EnumAltUnsupportedObjects) {
    struct Case {
        const char* name;
        std::any object;
    };
    // Three of the rows carry a 3, the value of Open, in some form, so they are refused for the
    // type held and not for the number.
    const Case cases[] = {
        {"text", std::any(std::string("3"))},
        {"no object", std::any()},
        {"other family", std::any(Colour(3, "Red"))},
        {"other width", std::any(std::int64_t{3})},
    };
    for (const auto& c : cases) {
        ClearLines();
        EXPECT_FALSE(Status::Open.Equals(c.object)) << c.name;
        // Fail is a large negative number, so a caller that looks only at the sign would read it
        // as "less than".
        EXPECT_EQ(TivraModule::TivraConstants::Fail, Status::Open.CompareTo(c.object)) << c.name;
        EXPECT_EQ(2u, Warnings().size()) << c.name;
    }
}
