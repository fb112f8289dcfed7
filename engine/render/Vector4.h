#pragma once
// Four floats: material vector properties ("_ClipRect" as xMin, yMin, xMax, yMax) and sprite
// borders (left, bottom, right, top).
namespace engine {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    friend bool operator==(const Vector4& a, const Vector4& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    friend bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }
};

}  // namespace engine
