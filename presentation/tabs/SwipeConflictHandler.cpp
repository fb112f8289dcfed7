/*
 * Decides once per drag, at its start, whether the gesture is horizontal, then routes the later
 * events by that answer. Start() looks up the receivers above and the scroll view on this object;
 * OnBeginDrag() stores the pointer id and the direction, and the other two handlers ignore events
 * that do not match them.
 */
#include "presentation/tabs/SwipeConflictHandler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule {

namespace {
template <typename Handler>
Handler* FindHandler(engine::GameObject* object, engine::Ref<engine::Component>& owner) {
    // The handler interface is not a Component, so the component is handed back too: its Ref can
    // tell later whether the handler still exists.
    for (engine::Component* component : object->GetComponents<engine::Component>()) {
        if (auto* handler = dynamic_cast<Handler*>(component)) {
            owner = component;
            return handler;
        }
    }
    return nullptr;
}
}  // namespace

void SwipeConflictHandler::Start() {
    TIVRA_GUARD_ZERO(Utility) {
        parentDragHandler = nullptr;
        parentEndDragHandler = nullptr;
        dragOwner = nullptr;
        endDragOwner = nullptr;
        scrollRect = GetComponent<engine::ScrollRect>();
        // Climbs from the parent and stops at the first ancestor that has either handler; the
        // other pointer may stay null.
        for (engine::Transform* at = transform()->parent(); at != nullptr; at = at->parent()) {
            engine::GameObject* ancestor = at->gameObject();
            parentDragHandler = FindHandler<engine::IDragHandler>(ancestor, dragOwner);
            if (parentEndDragHandler == nullptr) {
                parentEndDragHandler = FindHandler<engine::IEndDragHandler>(ancestor, endDragOwner);
            }
            if (parentDragHandler != nullptr || parentEndDragHandler != nullptr) break;
        }
    };
}

void SwipeConflictHandler::OnBeginDrag(engine::PointerEventData& eventData) {
    TIVRA_GUARD_ZERO(Utility) {
        pointerId = eventData.pointerId;
        engine::Vector2 toPress{eventData.pressPosition.x - eventData.position.x,
                                eventData.pressPosition.y - eventData.position.y};
        const float length = toPress.magnitude();
        engine::Vector2 unit{0, 0};
        // A drag with practically no movement keeps a zero vector, which avoids dividing by zero
        // and counts as not horizontal.
        if (length > 0.00001f) unit = engine::Vector2{toPress.x / length, toPress.y / length};
        // The sensitivity is a handicap on the horizontal part. With 0.1, a move of (40, 30) gives
        // 0.8 - 0.1 = 0.7 > 0.6, horizontal; an exact diagonal gives 0.607 against 0.707, not
        // horizontal.
        isHorizontalSwipe = std::clamp(std::fabs(unit.x) - dragSensitivity, 0.0f, 1.0f) > std::fabs(unit.y);
        if (isHorizontalSwipe) {
            if (engine::ScrollRect* inner = scrollRect.Get()) inner->SetEnabled(false);
        }
    };
}

void SwipeConflictHandler::OnDrag(engine::PointerEventData& eventData) {
    TIVRA_GUARD_ZERO(Utility) {
        if (eventData.pointerId != pointerId || !isHorizontalSwipe) return;
        if (parentDragHandler != nullptr && dragOwner.Get() != nullptr) parentDragHandler->OnDrag(eventData);
    };
}

void SwipeConflictHandler::OnEndDrag(engine::PointerEventData& eventData) {
    TIVRA_GUARD_ZERO(Utility) {
        if (eventData.pointerId != pointerId || !isHorizontalSwipe) return;
        if (parentEndDragHandler != nullptr && endDragOwner.Get() != nullptr) {
            parentEndDragHandler->OnEndDrag(eventData);
        }
        if (engine::ScrollRect* inner = scrollRect.Get()) {
            // Switched on again before it receives the end event, which would otherwise reach a
            // disabled scroll view.
            inner->SetEnabled(true);
            inner->OnEndDrag(eventData);
        }
    };
}

void SwipeConflictHandler::ReadProperties(const engine::TemplateProperties& p) {
    dragSensitivity = p.Get<float>("dragSensitivity", dragSensitivity);
}

}  // namespace TivraModule
