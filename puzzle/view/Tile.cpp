/*
 * Turns a tile type into what the bound template parts show. ReadProperties fills the references,
 * SetTile switches, labels and tints those parts, and SetTileAlpha adjusts opacity afterwards. A
 * part the template leaves out is skipped.
 */
#include "puzzle/view/Tile.h"

#include <string>

#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "puzzle/view/ConstData.h"

namespace Puzzle::View {

namespace {

bool IsDigit(Tile::TYPE type) {
    return type >= Tile::TYPE::NO1 && type <= Tile::TYPE::NO6;
}

}  // namespace

void Tile::SetTile(TYPE type, bool isEffectFor) {
    // Stored first, because Number() below reads type_ for the digit and the colour.
    type_ = type;
    bool shown = type != TYPE::EMPTY && type != TYPE::HIDDEN;
    if (tileImg) tileImg->gameObject()->SetActive(shown);
    if (tile7) tile7->SetActive(type == TYPE::S);
    if (numberText) numberText->SetText(IsDigit(type) ? std::to_string(Number()) : std::string());
    // An effect tile keeps its current scale, so SetTile does not disturb a size set elsewhere.
    if (!isEffectFor) {
        float s = ConstData::TILE_SPRITE_SCALE;
        transform()->SetLocalScale({s, s, s});
    }
    if (type == TYPE::HIDDEN) {
        if (bg) bg->gameObject()->SetActive(false);
    } else if (type != TYPE::EMPTY) {
        engine::Color color;
        if (tileImg && ConstData::ColorOf(Number(), color)) tileImg->SetColor(color);
    }
    if (numberText && IsDigit(type)) numberText->gameObject()->SetActive(true);
}

// Call it after SetTile: the palette colours carry alpha 1, so tinting a numbered tile makes it
// opaque again.
void Tile::SetTileAlpha(float a) {
    if (!tileImg) return;
    engine::Color color = tileImg->color();
    color.a = a;
    tileImg->SetColor(color);
}

void Tile::ReadProperties(const engine::TemplateProperties& properties) {
    Recycler::ReadProperties(properties);
    if (auto* go = properties.GetReference<engine::GameObject>("tile7")) tile7 = go;
    if (auto* image = properties.GetReference<engine::Image>("tileImg")) tileImg = image;
    if (auto* image = properties.GetReference<engine::Image>("bg")) bg = image;
    if (auto* text = properties.GetReference<engine::Text>("numberText")) numberText = text;
}

}  // namespace Puzzle::View
