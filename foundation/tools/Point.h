#pragma once
// The board's integer grid coordinate (x the column, y the row; y grows towards S).
// It knows the eight compass directions only; the board works out its own hex ones.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class Point {
  public:
    enum class CardinalDirection : std::int32_t {
        None = -1,
        N = 0,
        NE = 1,
        E = 2,
        SE = 3,
        S = 4,
        SW = 5,
        W = 6,
        NW = 7
    };

    static const Point Empty;

    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Point() = default;
    constexpr Point(std::int32_t X, std::int32_t Y) : x(X), y(Y) {}
    // Each coordinate clamped into [Min, Max], Max tested first.
    Point(std::int32_t X, std::int32_t Y, std::int32_t Min, std::int32_t Max);

    std::int32_t X() const { return x; }
    void X(std::int32_t value) { x = value; }
    std::int32_t Y() const { return y; }
    void Y(std::int32_t value) { y = value; }

    friend bool operator==(const Point& p1, const Point& p2) { return p1.x == p2.x && p1.y == p2.y; }
    friend bool operator!=(const Point& p1, const Point& p2) { return !(p1 == p2); }
    // Wraps in 32 bits instead of overflowing.
    friend Point operator-(const Point& p1, const Point& p2);

    bool Equals(const Point& p2) const;
    // True only for a boxed Point with equal coordinates; an empty box stands for null and
    // writes one assertion line.
    bool Equals(const std::any& p2) const;
    std::int32_t GetHashCode() const;
    // "[x,y]", e.g. "[3,-1]".
    std::string ToString() const;

    std::int32_t Set(const Point& p2);
    std::int32_t Set(std::int32_t X, std::int32_t Y);
    std::int32_t SetFromOffset(const Point& p1, const Point& p2);
    std::int32_t SetFromOffset(const Point& p1, const Point& p2, std::int32_t Min, std::int32_t Max);

    float DistanceTo(const Point& p2) const;
    // The four orthogonal neighbours only.
    bool Adjacent(const Point& p2) const;
    // Direction of this point as seen from p2 (this minus p2); None when equal.
    CardinalDirection DirectionTo(const Point& p2) const;
};

template <>
struct std::hash<Point> {
    std::size_t operator()(const Point& p) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(p.GetHashCode()));
    }
};
