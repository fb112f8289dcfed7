#pragma once
// World colliders for pointer rays: boxes on scene objects, hit by rays from a camera.
// Only enabled colliders on active objects are hit.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace engine {

class BoxCollider;

struct RaycastHit {
    Ref<BoxCollider> collider;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
};

class BoxCollider : public Behaviour {
  public:
    BoxCollider();
    ~BoxCollider() override;

    // In the object's local space.
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 center) { center_ = center; }
    Vector3 size() const { return size_; }
    void SetSize(Vector3 size) { size_ = size; }

    // The nearest hit along the ray within maxDistance (world units).
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;

    // Enabled colliders on active objects.
    static std::vector<BoxCollider*> All();

    // "center", "size" ([x, y, z]).
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    Vector3 center_;
    Vector3 size_{1, 1, 1};
};

class Physics {
  public:
    static constexpr float kInfinity = 1e30f;
    // The nearest hit on the layers of the mask.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask mask = LayerMask{0xFFFFFFFFu});
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              LayerMask mask = LayerMask{0xFFFFFFFFu});
};

}  // namespace engine
