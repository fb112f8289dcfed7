/*
 * Each pointer step calls its matching callback and drops the event data, so a listener learns
 * that it happened, not where.
 */
#include "puzzle/block/BlockInputManager.h"

namespace Puzzle::View {

void BlockInputManager::OnPointerDown(engine::PointerEventData&) {
    if (OnMouseDownEvent) OnMouseDownEvent();
}

void BlockInputManager::OnDrag(engine::PointerEventData&) {
    if (OnMouseDragEvent) OnMouseDragEvent();
}

void BlockInputManager::OnPointerUp(engine::PointerEventData&) {
    if (OnMouseUpEvent) OnMouseUpEvent();
}

}  // namespace Puzzle::View
