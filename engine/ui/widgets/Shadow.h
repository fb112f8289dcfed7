#pragma once
// A drop shadow: a copy of the graphic's mesh drawn under it, moved by effectDistance and
// coloured effectColor (times the graphic's alpha unless told otherwise).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Shadow : public Behaviour, public IMeshModifier {
  public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;

    void ModifyMesh(VertexHelper& vertices) override;

    // "effectColor", "effectDistance", "useGraphicAlpha".
    void ReadProperties(const TemplateProperties& properties) override;
};

}  // namespace engine
