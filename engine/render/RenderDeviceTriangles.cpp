// The software rasteriser's limits, and the triangle splitting that keeps draws inside them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "engine/render/RenderDeviceDetail.h"

namespace engine::render_detail {
namespace {

// SDL's software rasteriser works on whole pixels doubled (one fixed-point bit) and
// multiplies the third corner's texel coordinate by the triangle's doubled area in a
// 32-bit int; past that it reads outside the texture and crashes. A full-screen image
// with a 512-texel sprite gets there.
std::int64_t SdlInt(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int64_t>(std::clamp(v, -1.0e8f, 1.0e8f));  // (int)v, as SDL does
}

bool TexelProductOverflows(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c, int texW,
                           int texH) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int64_t x0 = SdlInt(a.x) * 2, y0 = SdlInt(a.y) * 2, x1 = SdlInt(b.x) * 2, y1 = SdlInt(b.y) * 2,
                       x2 = SdlInt(c.x) * 2, y2 = SdlInt(c.y) * 2;
    const std::int64_t area = std::abs((x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0));
    if (area == 0) return false;  // not drawn
    if (area > kMax) return true;
    const std::int64_t sx[3] = {SdlInt(a.u * static_cast<float>(texW)),
                                SdlInt(b.u * static_cast<float>(texW)),
                                SdlInt(c.u * static_cast<float>(texW))};
    const std::int64_t sy[3] = {SdlInt(a.v * static_cast<float>(texH)),
                                SdlInt(b.v * static_cast<float>(texH)),
                                SdlInt(c.v * static_cast<float>(texH))};
    // SDL first lowers the largest texel coordinate by one.
    auto third = [](const std::int64_t(&s)[3]) {
        const std::int64_t hi = std::max({s[0], s[1], s[2]}), lo = std::min({s[0], s[1], s[2]});
        return hi > lo && s[2] == hi ? s[2] - 1 : s[2];
    };
    return std::abs(third(sx)) * area > kMax || std::abs(third(sy)) * area > kMax;
}

}  // namespace

// Appends triangle (a, b, c) of `vertices`, halved until SDL's software rasteriser can
// draw each piece. The new corner goes on a point of SDL's pixel grid on the edge it
// splits where the edge has one (every horizontal or vertical edge does), so the pieces
// cover exactly the pixels the whole triangle would.
void AppendSoftwareTriangle(std::vector<DrawVertex>& vertices, std::vector<int>& indices, int a, int b, int c,
                            int texW, int texH, int depth) {
    const int corner[3] = {a, b, c};
    if (!TexelProductOverflows(vertices[a], vertices[b], vertices[c], texW, texH)) {
        indices.insert(indices.end(), corner, corner + 3);
        return;
    }
    if (depth >= 24) return;  // still too big: leaving it out beats reading outside the texture
    // Edge k runs from corner k to corner k + 1; `steps` grid points split it evenly.
    int best = -1;
    std::int64_t bestLength = 0, bestSteps = 1;
    for (int k = 0; k < 3; ++k) {
        const DrawVertex& p = vertices[corner[k]];
        const DrawVertex& q = vertices[corner[(k + 1) % 3]];
        const std::int64_t dx = std::abs(SdlInt(q.x) - SdlInt(p.x)), dy = std::abs(SdlInt(q.y) - SdlInt(p.y));
        const std::int64_t length = std::max(dx, dy), steps = std::gcd(dx, dy);
        if (length < 2) continue;
        const bool onGrid = steps >= 2, bestOnGrid = bestSteps >= 2;
        if (best < 0 || (onGrid && !bestOnGrid) || (onGrid == bestOnGrid && length > bestLength)) {
            best = k;
            bestLength = length;
            bestSteps = steps;
        }
    }
    if (best < 0) return;
    const DrawVertex p = vertices[corner[best]];
    const DrawVertex q = vertices[corner[(best + 1) % 3]];
    DrawVertex mid;
    float t = 0.5f;
    if (bestSteps >= 2) {
        const std::int64_t px = SdlInt(p.x), py = SdlInt(p.y);
        const std::int64_t half = bestSteps / 2;
        t = static_cast<float>(half) / static_cast<float>(bestSteps);
        mid.x = static_cast<float>(px + (SdlInt(q.x) - px) / bestSteps * half);
        mid.y = static_cast<float>(py + (SdlInt(q.y) - py) / bestSteps * half);
    } else {
        mid.x = p.x + (q.x - p.x) * t;
        mid.y = p.y + (q.y - p.y) * t;
    }
    auto mix = [t](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(
            std::lround(static_cast<float>(from) + static_cast<float>(to - from) * t));
    };
    mid.color = {mix(p.color.r, q.color.r), mix(p.color.g, q.color.g), mix(p.color.b, q.color.b),
                 mix(p.color.a, q.color.a)};
    mid.u = p.u + (q.u - p.u) * t;
    mid.v = p.v + (q.v - p.v) * t;
    const int m = static_cast<int>(vertices.size());
    vertices.push_back(mid);
    const int from = corner[best], to = corner[(best + 1) % 3], opposite = corner[(best + 2) % 3];
    AppendSoftwareTriangle(vertices, indices, from, m, opposite, texW, texH, depth + 1);
    AppendSoftwareTriangle(vertices, indices, m, to, opposite, texW, texH, depth + 1);
}

}  // namespace engine::render_detail
