#pragma once
// The texture side of the tools module's KVTool: a solid-colour texture, the screen's
// size, textures merged into a grid inside one texture, making a texture opaque, and
// packed ARGB colours. The core module's KVTool (TivraModule::Core) offers the same six
// operations, the merge also under its older name MergeTexture2D.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Color32.h"
#include "engine/render/Texture2D.h"

namespace KVCommon::KVTool {

using TextureList = std::vector<std::shared_ptr<engine::Texture2D>>;

// None for a size below 1.
std::shared_ptr<engine::Texture2D> CreateDummyTexture(std::int32_t width, std::int32_t height,
                                                      engine::Color color);
engine::Vector2 GetScreenPixelSize();
// Each texture scaled by nearest neighbour into its cell of an xCount x yCount grid over
// the destination, the first row of the grid at the top. Fail (destination unchanged) for
// a missing destination or list, a count below 1, a missing texture or more textures than
// cells.
std::int32_t MergeTextures(engine::Texture2D* _this, const TextureList* textures, std::int32_t xCount,
                           std::int32_t yCount);
std::int32_t ConvertToNonTransparent(engine::Texture2D* _this);
// Alpha in bits 24 to 31, red 16 to 23, green 8 to 15, blue 0 to 7.
engine::Color32 UIntToColor(std::uint32_t color);
std::uint32_t ColorToUInt(engine::Color32 color);

}  // namespace KVCommon::KVTool

namespace TivraModule::Core::KVTool {

using KVCommon::KVTool::ColorToUInt;
using KVCommon::KVTool::ConvertToNonTransparent;
using KVCommon::KVTool::CreateDummyTexture;
using KVCommon::KVTool::GetScreenPixelSize;
using KVCommon::KVTool::MergeTextures;
using KVCommon::KVTool::TextureList;
using KVCommon::KVTool::UIntToColor;
inline std::int32_t MergeTexture2D(engine::Texture2D* _this, const TextureList* textures, std::int32_t xCount,
                                   std::int32_t yCount) {
    return MergeTextures(_this, textures, xCount, yCount);
}

}  // namespace TivraModule::Core::KVTool
