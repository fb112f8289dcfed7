/*
 * Pins the value semantics of an integer grid point: equality, hash, text form, clamped
 * construction, offset arithmetic, distance, adjacency and compass direction. Most tests build
 * points from literals and run a table of cases through one method, so a failing row is named by
 * the streamed text. Coordinates are signed 32-bit, and several rows sit at INT_MIN or INT_MAX to
 * fix the wrapping behaviour. The boxed-equality test also needs the logging doubles in place,
 * because one of its inputs is expected to write a line.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <unordered_set>

#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tools/Point.h"
#include "tests/foundation/doubles/FoundationDoubles.h"

using Dir = Point::CardinalDirection;

TEST(PointTest, EmptyDefaultAndOriginAreEqualWithHashZero) {
    Point byDefault;
    EXPECT_EQ(Point::Empty, byDefault);
    EXPECT_EQ(Point::Empty, Point(0, 0));
    EXPECT_EQ(0, Point::Empty.GetHashCode());
}

// The hash is symmetric, so (1, 2) and (2, 1) both give 3 and any point with equal coordinates
// gives 0. For (5, -2) the two's complement result is -5.
TEST(PointTest, HashIsXorOfCoordinates) {
    struct Case {
        Point p;
        std::int32_t hash;
    };
    const Case cases[] = {{{1, 2}, 3}, {{2, 1}, 3}, {{7, 7}, 0}, {{-1, 0}, -1}, {{5, -2}, 5 ^ -2}};
    for (const auto& c : cases) EXPECT_EQ(c.hash, c.p.GetHashCode()) << c.p.ToString();
    EXPECT_NE(Point(1, 2), Point(2, 1));

    // The swapped points share a GetHashCode value yet both must stay in the set, since equality
    // tells them apart. The repeated (1, 2) is dropped, which leaves two.
    std::unordered_set<Point> set{{1, 2}, {2, 1}, {1, 2}};
    EXPECT_EQ(2u, set.size());
}

TEST(PointTest, TextForm) {
    struct Case {
        Point p;
        const char* text;
    };
    const Case cases[] = {{{3, -1}, "[3,-1]"},
                          {{0, -1}, "[0,-1]"},
                          {{0, 0}, "[0,0]"},
                          {{INT_MIN, INT_MAX}, "[-2147483648,2147483647]"}};
    for (const auto& c : cases) EXPECT_EQ(c.text, c.p.ToString());
}

TEST(PointTest, ClampTestsMaxFirst) {
    // The third and fourth arguments are the minimum and maximum for both coordinates: 5 is above
    // 3 and becomes 3, -2 is below 0 and becomes 0.
    EXPECT_EQ(Point(3, 0), Point(5, -2, 0, 3));
    // Inverted bounds: Max wins over Min because it is tested first.
    EXPECT_EQ(Point(1, 1), Point(5, 2, 4, 1));
    // Neither -5 nor 0 exceeds the maximum 1, so the minimum test decides and lifts both to 4.
    EXPECT_EQ(Point(4, 4), Point(-5, 0, 4, 1));

    Point p;
    // The offset (9, 9) minus (0, 0) is taken first and then clamped to the range -1 to 1, giving
    // (1, 1).
    EXPECT_EQ(TivraModule::TivraConstants::Success, p.SetFromOffset({9, 9}, {0, 0}, -1, 1));
    EXPECT_EQ(Point(1, 1), p);
}

TEST(PointTest, SubtractionAndOffsetsWrapIn32Bits) {
    EXPECT_EQ(Point(INT_MAX, 0), Point(INT_MIN, 0) - Point(1, 0));
    Point p;
    // INT_MAX minus -1 wraps round to INT_MIN, while 3 minus 5 is an ordinary -2.
    EXPECT_EQ(TivraModule::TivraConstants::Success, p.SetFromOffset({INT_MAX, 3}, {-1, 5}));
    EXPECT_EQ(Point(INT_MIN, -2), p);
    EXPECT_EQ(TivraModule::TivraConstants::Success, p.Set(4, 5));
    EXPECT_EQ(Point(4, 5), p);
    EXPECT_EQ(TivraModule::TivraConstants::Success, p.Set(Point(-7, 8)));
    EXPECT_EQ(Point(-7, 8), p);
}

TEST(PointTest, DistanceIsEuclidean) {
    EXPECT_FLOAT_EQ(5.0f, Point(3, 4).DistanceTo(Point(0, 0)));
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), Point(1, 1).DistanceTo(Point(0, 0)));
    // Far points: the offset wraps in 32 bits (INT_MAX - INT_MIN is -1) instead of being undefined.
    EXPECT_FLOAT_EQ(1.0f, Point(INT_MAX, 0).DistanceTo(Point(INT_MIN, 0)));
}

TEST(PointTest, AdjacentIsTheFourOrthogonalNeighbours) {
    struct Case {
        Point a, b;
        bool adjacent;
    };
    const Case cases[] = {
        {{0, 0}, {0, -1}, true}, {{0, 0}, {0, 1}, true},   {{0, 0}, {1, 0}, true},  {{0, 0}, {-1, 0}, true},
        {{0, 0}, {1, 1}, false}, {{0, 0}, {-1, 1}, false}, {{2, 2}, {2, 2}, false}, {{0, 0}, {2, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.adjacent, c.a.Adjacent(c.b)) << c.a.ToString() << c.b.ToString();
}

TEST(PointTest, DirectionIsThisMinusArgument) {
    struct Case {
        Point self, from;
        Dir direction;
    };
    // North is the smaller y, so (0, -1) seen from the origin is N. Only the signs of the
    // differences matter: (4, 9) is SE although it is far off the diagonal. Equal points have no
    // direction.
    const Case cases[] = {
        {{0, -1}, {0, 0}, Dir::N},   {{1, -1}, {0, 0}, Dir::NE},  {{1, 0}, {0, 0}, Dir::E},
        {{1, 1}, {0, 0}, Dir::SE},   {{0, 1}, {0, 0}, Dir::S},    {{-1, 1}, {0, 0}, Dir::SW},
        {{-1, 0}, {0, 0}, Dir::W},   {{-1, -1}, {0, 0}, Dir::NW}, {{0, 0}, {0, 1}, Dir::N},
        {{4, 9}, {0, 0}, Dir::SE},   {{5, -3}, {0, 0}, Dir::NE},  {{0, 7}, {0, 0}, Dir::S},
        {{2, 2}, {2, 2}, Dir::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.direction, c.self.DirectionTo(c.from))
            << c.self.ToString() << " from " << c.from.ToString();
    }
    EXPECT_EQ(-1, static_cast<int>(Dir::None));
    EXPECT_EQ(7, static_cast<int>(Dir::NW));
}

TEST(PointTest, EqualsOnBoxedValues) {
    foundation_doubles::LoggerSandbox sandbox;
    sandbox.InstallDoubles();
    Point p(3, 4);
    EXPECT_TRUE(p.Equals(std::any(Point(3, 4))));
    EXPECT_FALSE(p.Equals(std::any(Point(4, 3))));
    EXPECT_FALSE(p.Equals(std::any(7)));
    EXPECT_TRUE(sandbox.reporter->Lines().empty());

    // An empty std::any is not just unequal: it also writes one Assert line, unlike the int above,
    // which fails silently.
    EXPECT_FALSE(p.Equals(std::any()));
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(TivraModule::LogLevel::Assert, lines[0].level);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, lines[0].text.rfind("[WARNING]_\n", 0));
}
