/*
 * Keeps a list of enabled box colliders and tests rays against them. Enabling a collider adds it
 * to the list; disabling or destroying it takes it out. A world query walks that list, filters by
 * layer, asks each remaining box for its own hit and sorts the hits by distance.
 */
#include "engine/input/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/input/InputModule.h"

namespace engine {
namespace {

std::vector<Ref<BoxCollider>>& Registry() {
    // Allocated once and not deleted, so a collider destroyed during static teardown still finds a
    // live vector.
    static auto* registry = new std::vector<Ref<BoxCollider>>();
    return *registry;
}

}  // namespace

BoxCollider::BoxCollider() {
    InputModule::Install();
}

BoxCollider::~BoxCollider() {
    // Repeats the removal in OnDisable, so no entry stays behind if that did not run first; with
    // no entry left it does nothing.
    std::erase_if(Registry(), [this](const Ref<BoxCollider>& x) { return x.Key() == this; });
}

void BoxCollider::OnEnable() {
    Registry().emplace_back(this);
}

void BoxCollider::OnDisable() {
    std::erase_if(Registry(), [this](const Ref<BoxCollider>& x) { return x.Key() == this; });
}

std::vector<BoxCollider*> BoxCollider::All() {
    auto& r = Registry();
    std::erase_if(r, [](const Ref<BoxCollider>& x) { return x.Get() == nullptr; });
    std::vector<BoxCollider*> out;
    for (const auto& ref : r) {
        if (BoxCollider* c = ref.Get(); c != nullptr && c->isActiveAndEnabled()) out.push_back(c);
    }
    return out;
}

// Slab test in local space: each axis narrows the range tMin..tMax in which the ray is inside the
// box. For an untransformed unit box at the origin and a ray from (0, 0, -5) along +z, x and y are
// parallel and inside, z gives 4.5..5.5, so the hit is at z = -0.5 with normal (0, 0, -1) and
// distance 4.5.
bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    if (transform() == nullptr) return false;
    Matrix4x4 toLocal = transform()->worldToLocalMatrix();
    Vector3 o = toLocal.MultiplyPoint(ray.origin);
    Vector3 d = toLocal.MultiplyVector(ray.direction);
    Vector3 half = size_ * 0.5f;
    // The absolute half sizes keep lo at or below hi, so a negative size gives the same box as a
    // positive one.
    float lo[3] = {center_.x - std::fabs(half.x), center_.y - std::fabs(half.y),
                   center_.z - std::fabs(half.z)};
    float hi[3] = {center_.x + std::fabs(half.x), center_.y + std::fabs(half.y),
                   center_.z + std::fabs(half.z)};
    float oo[3] = {o.x, o.y, o.z};
    float dd[3] = {d.x, d.y, d.z};
    // Starting at 0 rejects a box wholly behind the origin, whose tMax drops below 0.
    float tMin = 0, tMax = Physics::kInfinity;
    int axis = -1;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces cannot be divided by its direction; it misses if it
        // starts outside them, and otherwise the axis sets no limit.
        if (std::fabs(dd[i]) < 1e-12f) {
            if (oo[i] < lo[i] || oo[i] > hi[i]) return false;
            continue;
        }
        float t1 = (lo[i] - oo[i]) / dd[i];
        float t2 = (hi[i] - oo[i]) / dd[i];
        float s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > tMin) {
            tMin = t1;
            axis = i;
            sign = s;
        }
        if (t2 < tMax) tMax = t2;
        if (tMin > tMax) return false;
    }
    Vector3 localHit = o + d * tMin;
    Vector3 worldHit = transform()->localToWorldMatrix().MultiplyPoint(localHit);
    // tMin counts in lengths of ray.direction, which need not be 1, so the distance is measured
    // between world points before it is compared with maxDistance.
    float distance = Vector3::Distance(worldHit, ray.origin);
    if (distance > maxDistance) return false;
    Vector3 localNormal;
    if (axis == 0) localNormal = {sign, 0, 0};
    if (axis == 1) localNormal = {0, sign, 0};
    if (axis == 2) localNormal = {0, 0, sign};
    hit.collider = Ref<BoxCollider>(const_cast<BoxCollider*>(this));
    hit.point = worldHit;
    hit.normal = transform()->TransformDirection(localNormal).normalized();
    hit.distance = distance;
    return true;
}

void BoxCollider::ReadProperties(const TemplateProperties& p) {
    center_ = p.GetVector3("center", center_);
    size_ = p.GetVector3("size", size_);
}

// On a miss the caller's hit is left untouched.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask) {
    std::vector<RaycastHit> all = RaycastAll(ray, maxDistance, mask);
    if (all.empty()) return false;
    hit = all.front();
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask) {
    std::vector<RaycastHit> hits;
    for (BoxCollider* c : BoxCollider::All()) {
        if (!mask.Contains(c->gameObject()->layer())) continue;
        RaycastHit hit;
        if (c->Raycast(ray, maxDistance, hit)) hits.push_back(hit);
    }
    // The stable sort keeps colliders at equal distance in the order they were enabled.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace engine
