#pragma once
// A numbered hexagon on the board or in a block: the number's colour and digit, the seven's
// own look, or nothing. Pooled; the cell and block tile views build on SetTile.
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "presentation/pool/Recycler.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle::View {

class Tile : public TivraModule::Recycler {
  public:
    using TYPE = Puzzle::Tile::TYPE;

    virtual void SetTile(TYPE type, bool isEffectFor);
    void SetTileAlpha(float a);

    TYPE Type() const { return type_; }
    void SetType(TYPE type) { type_ = type; }
    std::int32_t Number() const { return static_cast<std::int32_t>(type_); }

    // Template references: "tile7", "tileImg", "bg", "numberText".
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::GameObject> tile7;
    engine::Ref<engine::Image> tileImg;
    engine::Ref<engine::Image> bg;
    engine::Ref<engine::Text> numberText;

  protected:
    TYPE type_ = TYPE::EMPTY;
};

}  // namespace Puzzle::View
