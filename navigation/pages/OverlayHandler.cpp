/*
 * Gives overlays do-nothing hooks, so each overrides only those it needs.
 */
#include "navigation/pages/OverlayHandler.h"

namespace Navlor {

void OverlayHandler::OnWillEnter(const std::any&) {}
void OverlayHandler::OnDidEnter(const std::any&) {}
void OverlayHandler::OnWillLeave() {}
void OverlayHandler::OnDidLeave() {}

}  // namespace Navlor
