#pragma once
// The render module's asset types in Resources: Texture2D and Sprite from .png/.jpg
// (a sprite is the whole image, pivot in the centre, 100 pixels per unit, sharing the
// texture asset), SpriteAtlas from .spriteatlas, FontAsset from .ttf/.otf, Material from
// .mat ({"shader": ..., "colors": {"_Color": [r, g, b, a]}, "floats": {...},
// "vectors": {...}, "textures": {"_MainTex": "Sprites/x"}}).
namespace engine {

class RenderAssets {
  public:
    // Idempotent; every entry point of the module that loads calls it.
    static void EnsureRegistered();
};

}  // namespace engine
