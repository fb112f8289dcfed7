/*
 * Adds an optional drop shadow to Tile and brings a pooled tile back to a blank look with its
 * parts hidden.
 */
#include "puzzle/block/BlockTile.h"

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"

namespace Puzzle::View {

void BlockTile::Reset() {
    // The base resets first, so whatever it shows is hidden again by the lines below.
    Tile::Reset();
    if (tile7) tile7->SetActive(false);
    if (tileImg) tileImg->gameObject()->SetActive(false);
    if (numberText) numberText->gameObject()->SetActive(false);
    if (dropShadowImg) dropShadowImg->gameObject()->SetActive(false);
    gameObject()->SetActive(true);
}

void BlockTile::ActiveDropShadow(bool active) {
    if (dropShadowImg) dropShadowImg->gameObject()->SetActive(active);
}

bool BlockTile::IsDropShadowActive() const {
    return dropShadowImg && dropShadowImg->gameObject()->activeSelf();
}

void BlockTile::ReadProperties(const engine::TemplateProperties& properties) {
    Tile::ReadProperties(properties);
    // Without this reference the field keeps its value, and the other methods accept a null one.
    if (auto* image = properties.GetReference<engine::Image>("dropShadowImg")) dropShadowImg = image;
}

}  // namespace Puzzle::View
