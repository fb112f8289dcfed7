#pragma once
// A Catmull-Rom curve through points in 3D, walked at constant speed: each segment is
// measured with `resolution` samples and progress maps to distance along the curve.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class CatmullRomPath {
  public:
    static constexpr int kDefaultResolution = 10;

    // The curve passes through every point in order, starting at the first. The end
    // tangents mirror the neighbouring segment, so a path that comes back to its start
    // point leaves and arrives without a kink.
    explicit CatmullRomPath(std::vector<Vector3> points, int resolution = kDefaultResolution);

    // Position at `percent` of the length (clamped to [0, 1]). Without points: (0, 0, 0).
    Vector3 Evaluate(float percent) const;
    // Position at parameter u in [0, 1] of segment `index`, without the speed mapping.
    Vector3 SegmentPoint(int index, float u) const;
    float Length() const { return length_; }
    const std::vector<Vector3>& Points() const { return points_; }
    int SegmentCount() const;

  private:
    std::vector<Vector3> points_;
    int resolution_;
    std::vector<float> cumulative_;  // distance at each sample, segment-major, first is 0
    float length_ = 0;
};

}  // namespace engine
