/*
 * Stores a box as centre and full size and derives its corners on demand, so growing it goes
 * through the corners and back.
 */
#pragma once
// An axis-aligned box by centre and size, as meshes and renderers report their extent.
#include <algorithm>

#include "engine/core/Math.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 size;

    Vector3 extents() const { return size * 0.5f; }
    Vector3 min() const { return center - extents(); }
    Vector3 max() const { return center + extents(); }
    static Bounds MinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, hi - lo}; }
    // Both corners are read before the box is overwritten. On an axis with centre 0 and size 2,
    // adding 3 turns -1..1 into -1..3: centre 1, size 4.
    void Encapsulate(Vector3 p) {
        Vector3 lo = min(), hi = max();
        *this = MinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                       {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
    }
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }

    friend bool operator==(const Bounds& a, const Bounds& b) {
        return a.center == b.center && a.size == b.size;
    }
};

}  // namespace engine
