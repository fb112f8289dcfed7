/*
 * Implements the longer rotation and matrix operations declared in Math.h. Rotations are built
 * from half angles and normalized where a formula needs unit length, and degenerate input mostly
 * falls back to identity instead of dividing by zero. Euler, eulerAngles and TRS share one
 * convention, z first, then x, then y, with points as columns; changing it in one of them breaks
 * the round trip between angles, quaternions and matrices.
 */
#include "engine/core/Math.h"

namespace engine {
namespace {

float WrapDegrees(float deg) {
    // -90 becomes 270, and 359.99995 becomes 0.
    float r = Mathf::Repeat(deg, 360.0f);
    // Values a rounding step below 360 read better as 0.
    return r > 360.0f - 1e-4f ? 0.0f : r;
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    float hx = xDeg * Mathf::Deg2Rad * 0.5f;
    float hy = yDeg * Mathf::Deg2Rad * 0.5f;
    float hz = zDeg * Mathf::Deg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    // Products apply right to left, so z acts first. Euler(0, 90, 0) gives y = w = 0.7071 and
    // turns forward (0, 0, 1) into right (1, 0, 0).
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // normalized() returns exactly zero for an axis too short to have a direction.
    if (n.sqrMagnitude() == 0) return identity();
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    // Written as a negated comparison so that a NaN length also ends in identity.
    if (!(len > Mathf::Epsilon)) return identity();
    return {x / len, y / len, z / len, w / len};
}

Quaternion Quaternion::Inverse(Quaternion q) {
    float n = Dot(q, q);
    if (!(n > 0)) return identity();
    // The conjugate divided by the squared length, which makes it a true inverse for quaternions
    // that are not unit length as well.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, hence the absolute value. Identity against 90 degrees about
    // y gives 0.7071, whose arc cosine is 45 degrees, doubled to 90.
    float d = std::fabs(Dot(a.normalized(), b.normalized()));
    // Rounding can push the dot product just above 1, where acos returns NaN.
    if (d > 1) d = 1;
    return 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    a = a.normalized();
    b = b.normalized();
    float d = Dot(a, b);
    if (d < 0) {  // the short way round
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Rotations less than about 3.6 degrees apart: sin(theta) is near zero and the division below
    // would lose precision, so blend linearly and restore unit length.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                          a.w + (b.w - a.w) * t}
            .normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = normalized();
    // Rotation matrix R = Ry * Rx * Rz; read the angles back from its entries.
    float m02 = 2 * (q.x * q.z + q.y * q.w);
    float m12 = 2 * (q.y * q.z - q.x * q.w);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.z * q.w);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.y * q.w);
    // cos(x) from the entries it scales; atan2 keeps precision near +-90 degrees.
    float cx = std::sqrt(m10 * m10 + m11 * m11);
    // cx is never negative, so x lands between -90 and 90 before wrapping. Euler(100, 0, 0)
    // therefore reads back as (80, 180, 180), the same rotation in other angles.
    float ax = std::atan2(-m12, cx);
    float ay = 0;
    float az = 0;
    if (cx > 1e-5f) {
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // Gimbal lock: only y combined with z is defined; put it all on y.
        ay = std::atan2(-m20, m00);
    }
    return {WrapDegrees(ax * Mathf::Rad2Deg), WrapDegrees(ay * Mathf::Rad2Deg),
            WrapDegrees(az * Mathf::Rad2Deg)};
}

Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion r, Vector3 s) {
    Quaternion q = r.normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 out;
    // Each column is a rotated axis times its own scale, so a point is scaled, then rotated, then
    // moved. With p = (1, 0, 0), no rotation and scale 2, the point (3, 0, 0) goes to (7, 0, 0).
    out.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    out.m[0][1] = 2 * (xy - wz) * s.y;
    out.m[0][2] = 2 * (xz + wy) * s.z;
    out.m[1][0] = 2 * (xy + wz) * s.x;
    out.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    out.m[1][2] = 2 * (yz - wx) * s.z;
    out.m[2][0] = 2 * (xz - wy) * s.x;
    out.m[2][1] = 2 * (yz + wx) * s.y;
    out.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    out.m[0][3] = p.x;
    out.m[1][3] = p.y;
    out.m[2][3] = p.z;
    return out;
}

Matrix4x4 Matrix4x4::inverse() const {
    const auto& a = m;
    // Cofactors of the first row, used for the determinant and again as the first column of the
    // inverse.
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // The determinant shrinks with the cube of a uniform scale: 0.00005 gives about 1.25e-13 and
    // already counts as singular.
    if (std::fabs(det) < 1e-12f) return identity();
    float inv = 1.0f / det;
    Matrix4x4 out;
    out.m[0][0] = c00 * inv;
    out.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    out.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    out.m[1][0] = c01 * inv;
    out.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    out.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    out.m[2][0] = c02 * inv;
    out.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    out.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    Vector3 t{a[0][3], a[1][3], a[2][3]};
    // Undoing p' = A p + t needs -(inverse of A) t, so the 3x3 part of out must be complete before
    // this line. Scale 2 with offset (1, 0, 0) inverts to scale 0.5 with offset (-0.5, 0, 0).
    Vector3 it = out.MultiplyVector(t);
    out.m[0][3] = -it.x;
    out.m[1][3] = -it.y;
    out.m[2][3] = -it.z;
    return out;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            // The product applies b first, then a, so a parent's matrix belongs on the left of its
            // child's.
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

}  // namespace engine
