/*
 * Implements the grid point's arithmetic, comparison and direction finding, with the bodies of its
 * named methods run under the diagnostics guards. Subtraction is the base: SetFromOffset and
 * DistanceTo build on it, Adjacent tests the distance, and DirectionTo looks a clamped offset up
 * in a table.
 */
#include "foundation/tools/Point.h"

#include <cmath>

#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {

// Keeps the low 32 bits: 2147483647 - (-1) is 2147483648 in 64 bits and comes back as -2147483648.
std::int32_t Wrap(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// If min exceeds max the order of the tests shows: 5 with min 10 and max 3 gives 3.
std::int32_t Clamp(std::int32_t value, std::int32_t min, std::int32_t max) {
    if (value > max) return max;
    if (value < min) return min;
    return value;
}

struct DirectionOffset {
    Point::CardinalDirection direction;
    std::int32_t dx;
    std::int32_t dy;
};

// Lists each offset of -1..1 on both axes except 0, 0, whose absence is what makes DirectionTo
// answer None.
constexpr DirectionOffset kDirections[] = {
    {Point::CardinalDirection::N, 0, -1}, {Point::CardinalDirection::NE, 1, -1},
    {Point::CardinalDirection::E, 1, 0},  {Point::CardinalDirection::SE, 1, 1},
    {Point::CardinalDirection::S, 0, 1},  {Point::CardinalDirection::SW, -1, 1},
    {Point::CardinalDirection::W, -1, 0}, {Point::CardinalDirection::NW, -1, -1},
};

}  // namespace

// The constexpr constructor makes this a constant initialisation, so other static objects can use
// it while they are being built.
const Point Point::Empty{0, 0};

Point::Point(std::int32_t X, std::int32_t Y, std::int32_t Min, std::int32_t Max)
    : x(Clamp(X, Min, Max)), y(Clamp(Y, Min, Max)) {}

Point operator-(const Point& p1, const Point& p2) {
    return Point(Wrap(std::int64_t{p1.x} - p2.x), Wrap(std::int64_t{p1.y} - p2.y));
}

bool Point::Equals(const Point& p2) const {
    return TIVRA_GUARD_ZERO(Utility) {
        return *this == p2;
    };
}

bool Point::Equals(const std::any& p2) const {
    return TIVRA_GUARD_ZERO(Utility) {
        TivraModule::Debugger::Assert(p2.has_value(), "");
        // The pointer form of any_cast gives null for an empty box or another type instead of
        // throwing.
        const Point* other = std::any_cast<Point>(&p2);
        return other != nullptr && *this == *other;
    };
}

std::int32_t Point::GetHashCode() const {
    // Equal points hash alike, but so do mirrored ones: 3, 5 and 5, 3 both give 6, so a lookup
    // still needs the comparison.
    return TivraModule::GuardTiming(GuardStyle::Utility, "GetHashCode", [&] { return x ^ y; });
}

std::string Point::ToString() const {
    return TIVRA_GUARD_ZERO(Utility) {
        return "[" + std::to_string(x) + "," + std::to_string(y) + "]";
    };
}

std::int32_t Point::Set(const Point& p2) {
    return TivraModule::GuardTiming(GuardStyle::Utility, "Set", [&] {
        *this = p2;
        return TivraConstants::Success;
    });
}

std::int32_t Point::Set(std::int32_t X, std::int32_t Y) {
    return TivraModule::GuardTiming(GuardStyle::Utility, "Set", [&] {
        x = X;
        y = Y;
        return TivraConstants::Success;
    });
}

std::int32_t Point::SetFromOffset(const Point& p1, const Point& p2) {
    return TivraModule::GuardTiming(GuardStyle::Utility, "SetFromOffset", [&] {
        *this = p1 - p2;
        return TivraConstants::Success;
    });
}

std::int32_t Point::SetFromOffset(const Point& p1, const Point& p2, std::int32_t Min, std::int32_t Max) {
    return TivraModule::GuardTiming(GuardStyle::Utility, "SetFromOffset", [&] {
        // The offset is complete before x is written, so p1 or p2 may be this very point.
        Point offset = p1 - p2;
        x = Clamp(offset.x, Min, Max);
        y = Clamp(offset.y, Min, Max);
        return TivraConstants::Success;
    });
}

float Point::DistanceTo(const Point& p2) const {
    return TivraModule::GuardTiming(GuardStyle::Utility, "DistanceTo", [&] {
        Point d = *this - p2;
        // The sum of squares wraps in 32 bits, as the offsets do.
        std::uint32_t dx2 = static_cast<std::uint32_t>(d.x) * static_cast<std::uint32_t>(d.x);
        std::uint32_t dy2 = static_cast<std::uint32_t>(d.y) * static_cast<std::uint32_t>(d.y);
        auto s = static_cast<std::int32_t>(dx2 + dy2);
        // An offset of 3, 4 sums to 25 and gives 5.
        return std::sqrt(static_cast<float>(s));
    });
}

bool Point::Adjacent(const Point& p2) const {
    return TIVRA_GUARD_ZERO(Utility) {
        // The exact comparison works because the sum is a whole number: a neighbour gives the root
        // of 1, a diagonal one the root of 2.
        return DistanceTo(p2) == 1.0f;
    };
}

Point::CardinalDirection Point::DirectionTo(const Point& p2) const {
    return TIVRA_GUARD_ZERO(Utility) {
        Point offset;
        // Clamping reduces the offset to its signs, so distance does not matter: 7, 3 seen from 3,
        // 2 has offset 4, 1, which becomes 1, 1 and means SE.
        offset.SetFromOffset(*this, p2, -1, 1);
        for (const auto& entry : kDirections) {
            if (offset.x == entry.dx && offset.y == entry.dy) return entry.direction;
        }
        return CardinalDirection::None;
    };
}
