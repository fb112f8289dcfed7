#pragma once
// A scroll view: dragging moves its content inside the viewport on the allowed axes.
// Movement past the content's edges is free (Unrestricted), pulled back by a spring
// (Elastic) or stopped at the edge (Clamped); released with inertia, the content keeps
// its velocity and slows down. Other widgets may forward their drags to it.
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class RectTransform;

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Event<Vector2> onValueChanged;  // the normalized position after each move

    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* content) { content_ = content; }
    // Its own rectangle unless set.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* viewport) { viewport_ = viewport; }
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    bool dragging() const { return dragging_; }
    void StopMovement() { velocity_ = {}; }

    // 0 at the left (bottom), 1 at the right (top); 0 when the content fits the view.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 value);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

    // "content", "viewport" (references), "horizontal", "vertical", "movementType"
    // ("Unrestricted", "Elastic", "Clamped"), "elasticity", "inertia", "decelerationRate".
    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void OnDisable() override;
    void LateUpdate() override;

  public:
    ScrollRect();

  private:
    struct Bounds2 {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
    };
    Bounds2 ViewBounds() const;
    Bounds2 ContentBounds() const;
    // How far the content must move (after moving by delta) to be back inside.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    bool LocalCursor(const PointerEventData& data, Vector2& local) const;

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStart_;
    Vector2 contentStart_;
    Vector2 previousPosition_;
    bool hasPrevious_ = false;
};

}  // namespace engine
