/*
 * Defines plain value types that are passed and returned mostly by copy, with the short operations
 * inline and the longer rotation and matrix ones in Math.cpp. They are aggregates filled by
 * position, as in {x, y, z}, so reordering fields silently changes the meaning of existing
 * initializers. Mathf supplies the clamping, wrapping and length threshold that the other types
 * build on. Normalizing or dividing by zero yields a zero vector, and the == operators compare
 * exactly, without tolerance.
 */
#pragma once
// Small value types of the scene layer: vectors, rotations as quaternions (Euler
// angles in degrees, applied about z, then x, then y), colours, rectangles, matrices.
#include <cmath>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // Vectors and quaternions no longer than this are treated as having no direction when
    // normalized.
    static constexpr float Epsilon = 1e-6f;

    // A NaN fails both comparisons and comes back unchanged.
    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    // t outside 0..1 stops at the ends: from 10 to 20, t = 1.5 gives 20, where LerpUnclamped gives
    // 25.
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // The tolerance is absolute, not relative. Near 1000 neighbouring floats are about 6e-5 apart,
    // so the default there accepts only equal values.
    static bool Approximately(float a, float b, float tolerance = 1e-5f) {
        return std::fabs(a - b) <= tolerance;
    }
    // t wrapped into [0, length); 0 when length is not positive.
    static float Repeat(float t, float length) {
        // The negated test also sends a NaN length to 0.
        if (!(length > 0)) return 0;
        // floor rounds toward minus infinity, so negative input wraps upward: for -90 and 360,
        // floor(-0.25) is -1 and the result is 270.
        float r = t - std::floor(t / length) * length;
        // A tiny negative t can round up to length itself, which would break the half-open range.
        return r >= length ? 0 : r;
    }
};

struct Vector2 {
    float x = 0, y = 0;

    static Vector2 zero() { return {0, 0}; }
    static Vector2 one() { return {1, 1}; }
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // Very short vectors become zero, so a caller can get a result of length 0 rather than 1.
        return m > Mathf::Epsilon ? Vector2{x / m, y / m} : Vector2{};
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        // Clamped once here for both components; the result never runs past a or b by
        // extrapolation.
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
};

inline Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vector2 operator-(Vector2 a) {
    return {-a.x, -a.y};
}
inline Vector2 operator*(Vector2 a, float s) {
    return {a.x * s, a.y * s};
}
inline Vector2 operator*(float s, Vector2 a) {
    return {a.x * s, a.y * s};
}
// Division by zero gives the zero vector rather than infinities.
inline Vector2 operator/(Vector2 a, float s) {
    return s != 0 ? Vector2{a.x / s, a.y / s} : Vector2{};
}
// Exact comparison: results of different calculations may differ by rounding, and a vector holding
// NaN is unequal even to itself.
inline bool operator==(Vector2 a, Vector2 b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(Vector2 a, Vector2 b) {
    return !(a == b);
}
inline Vector2& operator+=(Vector2& a, Vector2 b) {
    return a = a + b;
}
inline Vector2& operator-=(Vector2& a, Vector2 b) {
    return a = a - b;
}

// The named directions fix the axes used across the scene types: x to the right, y up, z forward.
struct Vector3 {
    float x = 0, y = 0, z = 0;

    static Vector3 zero() { return {0, 0, 0}; }
    static Vector3 one() { return {1, 1, 1}; }
    static Vector3 up() { return {0, 1, 0}; }
    static Vector3 down() { return {0, -1, 0}; }
    static Vector3 right() { return {1, 0, 0}; }
    static Vector3 left() { return {-1, 0, 0}; }
    static Vector3 forward() { return {0, 0, 1}; }
    static Vector3 back() { return {0, 0, -1}; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        // Same threshold as Vector2; Quaternion::AngleAxis relies on the exact zero returned here
        // to detect a missing axis.
        return m > Mathf::Epsilon ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, since swapping the arguments negates the result. Cross(right, up) is forward.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component; for a single number use Dot.
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) {
        return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude();
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
};

inline Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator-(Vector3 a) {
    return {-a.x, -a.y, -a.z};
}
inline Vector3 operator*(Vector3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vector3 operator*(float s, Vector3 a) {
    return {a.x * s, a.y * s, a.z * s};
}
// A zero divisor gives the zero vector, as for Vector2.
inline Vector3 operator/(Vector3 a, float s) {
    return s != 0 ? Vector3{a.x / s, a.y / s, a.z / s} : Vector3{};
}
inline bool operator==(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(Vector3 a, Vector3 b) {
    return !(a == b);
}
inline Vector3& operator+=(Vector3& a, Vector3 b) {
    return a = a + b;
}
inline Vector3& operator-=(Vector3& a, Vector3 b) {
    return a = a - b;
}

// Default construction gives the identity rotation, because w starts at 1. Functions here do not
// enforce unit length on the stored fields, so long chains of products may need normalized().
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion identity() { return {0, 0, 0, 1}; }
    // Rotates z degrees about z, then x about x, then y about y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // The axis need not be unit length; one too short to normalize gives identity.
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    static Quaternion Inverse(Quaternion q);
    // For unit quaternions this is the cosine of half the angle between the rotations, with a sign
    // that depends on which of q and -q is stored.
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // The angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b);
    // t is clamped to 0..1, and the turn takes the shorter way.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);

    Quaternion normalized() const;
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;
};

// a * b rotates by b first and then by a, and swapping them generally gives another rotation. The
// result is not renormalized.
inline Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Rotates v without building a matrix and expects q to be unit length. For 90 degrees about y and
// v = (0, 0, 1), t is (1.414, 0, 0), v + q.w * t is (1, 0, 1), and the last cross product adds (0,
// 0, -1), leaving (1, 0, 0).
inline Vector3 operator*(Quaternion q, Vector3 v) {
    Vector3 u{q.x, q.y, q.z};
    Vector3 t = 2.0f * Vector3::Cross(u, v);
    return v + q.w * t + Vector3::Cross(u, t);
}
// Compares the stored numbers, so q and -q differ here although they rotate alike; Angle gives 0
// for that pair, up to rounding.
inline bool operator==(Quaternion a, Quaternion b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(Quaternion a, Quaternion b) {
    return !(a == b);
}

// A default colour is opaque black, not clear(), because alpha starts at 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color green() { return {0, 1, 0, 1}; }
    static Color blue() { return {0, 0, 1, 1}; }
    // Alpha is blended like the other channels, and colour is not weighted by it.
    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
};

// Tints channel by channel, alpha included: white leaves a colour unchanged, and results are not
// clamped.
inline Color operator*(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
inline bool operator==(Color x, Color y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(Color x, Color y) {
    return !(x == y);
}

// x and y are one corner, and width and height may be negative. Code that needs the real edges
// should use xMin to yMax, which sort the two sides.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    // The arguments are not sorted: xmin 5 and xmax 2 store x = 5 and width = -3, for which xMin()
    // is still 2 and xMax() 5.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }
    float xMin() const { return std::fmin(x, x + width); }
    float xMax() const { return std::fmax(x, x + width); }
    float yMin() const { return std::fmin(y, y + height); }
    float yMax() const { return std::fmax(y, y + height); }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    // Minimum edges are inside and maximum edges outside, so a point on the border shared by two
    // adjacent rectangles belongs to just one, and a rectangle of zero width or height contains
    // nothing.
    bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
    bool Overlaps(const Rect& o) const {
        // Strict comparisons, so touching edges do not overlap: 0..10 and 10..20 fail on 10 < 10.
        // A zero-size rectangle strictly inside another does count as overlapping.
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
};

// Compares the fields as stored, so one area written with a positive and with a negative width is
// unequal.
inline bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const Rect& a, const Rect& b) {
    return !(a == b);
}

// Row-major 4x4 for affine transforms: m[row][col], points as columns.
struct Matrix4x4 {
    // Starts as identity, and TRS and inverse rely on that for the bottom row, which they leave at
    // 0, 0, 0, 1.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // The inverse of an affine matrix; identity when it is singular (a zero scale).
    Matrix4x4 inverse() const;
    // Applies the translation column but ignores the bottom row, so there is no perspective
    // divide.
    Vector3 MultiplyPoint(Vector3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    // Leaves translation out, for directions and offsets; rotation and scale still apply, so the
    // length can change.
    Vector3 MultiplyVector(Vector3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);

}  // namespace engine
