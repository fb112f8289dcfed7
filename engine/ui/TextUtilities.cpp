/*
 * Hit-tests a screen point against a laid-out text: the point is brought into the rectangle's
 * local space once, then the first linked character whose box holds it decides the answer.
 */
#include "engine/ui/TextUtilities.h"

#include <algorithm>

#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"

namespace engine {

int TextUtilities::FindIntersectingLink(Text* text, Vector2 screenPoint, const Camera* camera) {
    if (text == nullptr) return -1;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(text->rectTransform(), screenPoint, camera,
                                                                  local))
        return -1;
    const TextInfo& info = text->textInfo();
    for (const TextCharacterInfo& ci : info.characterInfo) {
        // Characters outside a link are passed over, and the range check means a returned index
        // can be used on linkInfo directly.
        if (ci.linkIndex < 0 || ci.linkIndex >= static_cast<int>(info.linkInfo.size())) continue;
        if (ci.lineNumber < 0 || ci.lineNumber >= static_cast<int>(info.lineInfo.size())) continue;
        const TextLineInfo& line = info.lineInfo[static_cast<std::size_t>(ci.lineNumber)];
        // Ordering the ends keeps a backward advance hittable: origin 10 and xAdvance 6 span 6 to
        // 10.
        const float x0 = std::min(ci.origin, ci.xAdvance), x1 = std::max(ci.origin, ci.xAdvance);
        const float y0 = std::min(line.descender, line.ascender), y1 = std::max(line.descender, line.ascender);
        if (local.x >= x0 && local.x <= x1 && local.y >= y0 && local.y <= y1) return ci.linkIndex;
    }
    return -1;
}

}  // namespace engine
