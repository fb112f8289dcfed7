/*
 * Crops a texture in place to the smallest rectangle that holds its pixels of non-zero alpha. One
 * pass over the pixels grows a bounding box; the box is then copied out, the texture is resized to
 * it and the copy is written back. Failures inside are thrown and end at GuardRun, which is handed
 * Fail as the value to answer.
 */
#include "foundation/graphics/TextureExtension.h"

#include <algorithm>
#include <vector>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

std::int32_t TextureExtension::Trim(engine::Texture2D* texture) {
    return GuardRun(GuardStyle::Utility, "Trim", TivraConstants::Fail, [&] {
        if (texture == nullptr) throw NullReferenceException();
        int left = 0, right = 0, bottom = 0, top = 0;
        bool found = false;
        for (int y = 0; y < texture->height(); ++y) {
            for (int x = 0; x < texture->width(); ++x) {
                if (texture->GetPixel32(x, y).a == 0) continue;
                if (!found) {
                    // The first visible pixel seeds all four edges, so their starting zeros cannot
                    // stretch the box to the origin.
                    left = right = x;
                    bottom = top = y;
                    found = true;
                    continue;
                }
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
        }
        // Nothing to keep: the texture stays as it is.
        if (!found) return TivraConstants::Fail;
        // Both edges are inclusive: visible columns 3 to 7 give a width of 5.
        const int w = right - left + 1, h = top - bottom + 1;
        std::vector<engine::Color> block = texture->GetPixels(left, bottom, w, h);
        if (!texture->Reinitialize(w, h, engine::TextureFormat::RGBA32, false))
            throw InvalidOperationException("Trim: the texture could not be resized");
        if (!texture->SetPixels(block))
            throw InvalidOperationException("Trim: the pixels could not be written");
        return TivraConstants::Success;
    });
}

}  // namespace TivraModule::Utility
