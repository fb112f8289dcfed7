/*
 * Builds a smooth curve through the given points and maps a share of its length to a position. The
 * constructor samples the segments once and stores the running distance at each sample. Evaluate
 * searches that table for the wanted distance and hands the matching segment and parameter to
 * SegmentPoint, which computes the cubic.
 */
#include "engine/tween/Path.h"

#include <algorithm>
#include <utility>

namespace engine {

// The clamp on resolution keeps later divisions by it valid. The running total starts at 0 and
// never falls, as the binary search in Evaluate requires.
CatmullRomPath::CatmullRomPath(std::vector<Vector3> points, int resolution)
    : points_(std::move(points)), resolution_(std::clamp(resolution, 1, 1000)) {
    int segments = SegmentCount();
    cumulative_.reserve(static_cast<std::size_t>(segments * resolution_ + 1));
    cumulative_.push_back(0);
    float total = 0;
    for (int s = 0; s < segments; ++s) {
        Vector3 prev = SegmentPoint(s, 0);
        for (int i = 1; i <= resolution_; ++i) {
            Vector3 p = SegmentPoint(s, static_cast<float>(i) / static_cast<float>(resolution_));
            total += Vector3::Distance(prev, p);
            cumulative_.push_back(total);
            prev = p;
        }
    }
    length_ = total;
}

int CatmullRomPath::SegmentCount() const {
    return points_.size() < 2 ? 0 : static_cast<int>(points_.size()) - 1;
}

Vector3 CatmullRomPath::SegmentPoint(int index, float u) const {
    int segments = SegmentCount();
    if (segments == 0) return points_.empty() ? Vector3{} : points_.front();
    index = std::clamp(index, 0, segments - 1);
    auto at = static_cast<std::size_t>(index);
    Vector3 p1 = points_[at];
    Vector3 p2 = points_[at + 1];
    // An end segment lacks an outer neighbour, so one is made by mirroring across the end point.
    // The tangent there becomes p2 - p1.
    Vector3 p0 = index > 0 ? points_[at - 1] : p1 + (p1 - p2);
    Vector3 p3 = at + 2 < points_.size() ? points_[at + 2] : p2 + (p2 - p1);
    float u2 = u * u;
    float u3 = u2 * u;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

Vector3 CatmullRomPath::Evaluate(float percent) const {
    if (points_.empty()) return {};
    if (!(percent > 0)) return points_.front();
    if (percent >= 1) return points_.back();
    if (!(length_ > 0)) return points_.front();
    float target = percent * length_;
    // First sample at or beyond the target, so the target lies between samples i - 1 and i.
    auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), target);
    auto i = static_cast<std::size_t>(it - cumulative_.begin());
    if (i == 0) return points_.front();
    if (i >= cumulative_.size()) return points_.back();
    float before = cumulative_[i - 1];
    float span = cumulative_[i] - before;
    float frac = span > 0 ? (target - before) / span : 0;
    std::size_t sample = i - 1;  // samples are numbered from 0 along the whole path
    // With resolution 10, sample 23 is segment 2, step 3; frac 0.5 then gives u = 0.35.
    int segment = static_cast<int>(sample / static_cast<std::size_t>(resolution_));
    int within = static_cast<int>(sample % static_cast<std::size_t>(resolution_));
    float u = (static_cast<float>(within) + frac) / static_cast<float>(resolution_);
    return SegmentPoint(segment, u);
}

}  // namespace engine
