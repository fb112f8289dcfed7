/*
 * Creates and edits textures and converts between colours and packed 32-bit numbers. The two
 * editing functions follow one path: build or read a full pixel array, write it back in one go,
 * then call Apply. Because the target is not written until the array is complete, a failure while
 * filling it leaves the texture as it was, and the guard answers Fail.
 */
#include "foundation/graphics/KVToolTexture.h"

#include <cstdint>

#include "engine/core/Screen.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace KVCommon::KVTool {

using engine::Color32;
using engine::Texture2D;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// A size under 1 throws before a texture is made, so the caller gets the guard's empty result.
std::shared_ptr<Texture2D> CreateDummyTexture(std::int32_t width, std::int32_t height, engine::Color color) {
    return GuardRun(GuardStyle::Utility, "CreateDummyTexture", [&]() -> std::shared_ptr<Texture2D> {
        if (width < 1) throw TivraModule::ArgumentOutOfRangeException("width");
        if (height < 1) throw TivraModule::ArgumentOutOfRangeException("height");
        auto texture = std::make_shared<Texture2D>(width, height, engine::TextureFormat::RGBA32, true);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) texture->SetPixel(x, y, color);
        texture->Apply();
        return texture;
    });
}

engine::Vector2 GetScreenPixelSize() {
    return GuardRun(GuardStyle::Utility, "GetScreenPixelSize", [] {
        return engine::Vector2{static_cast<float>(engine::Screen::width()),
                               static_cast<float>(engine::Screen::height())};
    });
}

// Lays the textures out in xCount by yCount cells, left to right and from the top row down, each
// scaled to its cell. In a 256 x 256 target with 2 x 2 cells, the first starts at (0, 128), the
// second at (128, 128) and the third at (0, 0). Cells without a texture keep the default Color32.
std::int32_t MergeTextures(Texture2D* _this, const TextureList* textures, std::int32_t xCount,
                           std::int32_t yCount) {
    return GuardRun(GuardStyle::Utility, "MergeTextures", TivraConstants::Fail, [&] {
        TivraModule::Debugger::Assert(_this != nullptr, "");
        TivraModule::Debugger::Assert(textures != nullptr, "");
        if (_this == nullptr) throw TivraModule::NullReferenceException();
        if (textures == nullptr) throw TivraModule::NullReferenceException();
        if (xCount < 1 || yCount < 1) throw TivraModule::DivideByZeroException();
        const std::int32_t W = _this->width(), H = _this->height();
        const std::int64_t total = static_cast<std::int64_t>(W) * H;
        std::vector<Color32> pixels(static_cast<std::size_t>(total), Color32{});
        // Whole division: a width of 10 in 3 columns gives cells of 3, and the last pixel column
        // keeps the default colour.
        const std::int32_t cellW = W / xCount, cellH = H / yCount;
        std::int32_t column = 0, row = 0;
        for (const auto& texture : *textures) {
            const std::int32_t c = column, r = row;
            if (++column >= xCount) {
                column = 0;
                ++row;
            }
            if (!texture) throw TivraModule::NullReferenceException();
            const std::vector<Color32> source = texture->GetPixels32();
            const std::int32_t sw = texture->width(), sh = texture->height();
            const std::int64_t x0 = static_cast<std::int64_t>(c) * cellW;
            // Row 0 gets the highest y. One texture too many makes r equal yCount and y0 negative,
            // which the index check below refuses.
            const std::int64_t y0 = (static_cast<std::int64_t>(yCount) - 1 - r) * cellH;
            for (std::int32_t j = 0; j < cellH; ++j) {
                // Samples the nearest pixel by truncation: with 256 source columns in a cell 128
                // wide, i = 5 reads column 10.
                for (std::int32_t i = 0; i < cellW; ++i) {
                    // The source column and row, and the destination index, are worked out
                    // in single precision as the original does; every index is checked.
                    const auto sx = static_cast<std::int64_t>(
                        static_cast<float>(static_cast<std::int64_t>(i) * sw) / static_cast<float>(cellW));
                    const auto sy = static_cast<std::int64_t>(
                        static_cast<float>(static_cast<std::int64_t>(j) * sh) / static_cast<float>(cellH));
                    const float at =
                        static_cast<float>(y0 + j) * static_cast<float>(W) + static_cast<float>(x0 + i);
                    // The negated form refuses NaN as well. The test precedes the cast because
                    // converting a float that does not fit the integer type is undefined.
                    if (!(at >= 0.0f) || at >= static_cast<float>(total))
                        throw TivraModule::IndexOutOfRangeException();
                    const auto index = static_cast<std::int64_t>(at);
                    const std::int64_t from = sy * sw + sx;
                    if (index < 0 || index >= total || from < 0 ||
                        from >= static_cast<std::int64_t>(source.size()))
                        throw TivraModule::IndexOutOfRangeException();
                    pixels[static_cast<std::size_t>(index)] = source[static_cast<std::size_t>(from)];
                }
            }
        }
        _this->SetPixels32(pixels);
        _this->Apply();
        return TivraConstants::Success;
    });
}

std::int32_t ConvertToNonTransparent(Texture2D* _this) {
    return GuardRun(GuardStyle::Utility, "ConvertToNonTransparent", TivraConstants::Fail, [&] {
        TivraModule::Debugger::Assert(_this != nullptr, "");
        if (_this == nullptr) throw TivraModule::NullReferenceException();
        std::vector<Color32> pixels = _this->GetPixels32();
        // Only alpha changes; the colour channels stay as read.
        for (Color32& p : pixels) p.a = 255;
        _this->SetPixels32(pixels);
        _this->Apply();
        return TivraConstants::Success;
    });
}

// Alpha is the top byte, followed by red, green and blue: 0x80FF4020 gives a 128, r 255, g 64, b
// 32. The narrowing casts drop the higher bits.
Color32 UIntToColor(std::uint32_t color) {
    return TivraModule::GuardTiming(GuardStyle::Utility, "UIntToColor", [&] {
        return Color32{static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                       static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 24)};
    });
}

// The inverse of UIntToColor. Each byte is widened to unsigned first, because a promoted int
// shifted by 24 would reach the sign bit for values from 128.
std::uint32_t ColorToUInt(Color32 color) {
    return TivraModule::GuardTiming(GuardStyle::Utility, "ColorToUInt", [&] {
        return (static_cast<std::uint32_t>(color.a) << 24) | (static_cast<std::uint32_t>(color.r) << 16) |
               (static_cast<std::uint32_t>(color.g) << 8) | static_cast<std::uint32_t>(color.b);
    });
}

}  // namespace KVCommon::KVTool
