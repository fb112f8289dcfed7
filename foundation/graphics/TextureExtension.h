#pragma once
// Texture extension of the utility module: crop a texture to its visible pixels.
#include <cstdint>

#include "engine/render/Texture2D.h"

namespace TivraModule::Utility {

class TextureExtension {
  public:
    // Crops in place to the box of pixels with alpha above 0; the new pixels are set but
    // not applied (the caller applies). Fail, texture unchanged, when no pixel is visible
    // or the texture is missing.
    static std::int32_t Trim(engine::Texture2D* texture);
};

}  // namespace TivraModule::Utility
