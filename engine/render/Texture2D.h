#pragma once
// A 2D image in memory: RGBA pixels with row 0 at the bottom (so pixel (0, 0) is the
// lower-left corner), read and written on the CPU. Apply marks the pixels for upload; the
// renderer uploads a texture the first time it is drawn and again after each Apply.
// A texture may instead be given a pixel source: its pixels are made the first time
// anything needs them, and given up once the renderer holds them (made again if read later).
// PNG (and JPEG) decode and PNG encode go through SDL2_image.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Color32.h"

namespace engine {

enum class TextureFormat { RGBA32, ARGB32, RGB24, Alpha8 };
enum class FilterMode { Point, Bilinear };

class Texture2D : public Object {
  public:
    // Sizes below 1 are raised to 1 with an error (the engine's textures are never empty).
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    bool mipmaps() const { return mipChain_; }
    FilterMode filterMode() const { return filterMode_; }
    void SetFilterMode(FilterMode mode) { filterMode_ = mode; }

    // Coordinates outside the texture are clamped to its edge.
    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    // Outside the texture: ignored.
    void SetPixel(int x, int y, Color color);
    void SetPixel32(int x, int y, Color32 color);

    // Row-major, index = y * width + x.
    std::vector<Color32> GetPixels32() const;
    // False (and an error) unless the array holds width * height pixels.
    bool SetPixels32(std::span<const Color32> pixels);
    std::vector<Color> GetPixels() const;
    // A block; empty (and an error) when it does not lie inside the texture.
    std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
    bool SetPixels(std::span<const Color> pixels);
    bool SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> pixels);

    // The pixels become what the renderer shows.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // New size and format; the pixels become (0, 0, 0, 0). False for sizes below 1.
    bool Reinitialize(int width, int height, TextureFormat format, bool mipChain);
    bool Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mipChain_); }

    // Copies a block of the active render texture (or, without one, of the screen's last
    // frame) into this texture at (destX, destY); y counts from the bottom. Parts outside
    // the source or this texture are left out. False when there is nothing to read.
    bool ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps = true);

    // PNG bytes of the pixels (top row first, as the format wants); empty on failure.
    std::vector<std::uint8_t> EncodeToPNG() const;
    // Replaces size and pixels with a decoded PNG or JPEG and applies; false (texture
    // unchanged) when the bytes are not an image.
    bool LoadImage(std::span<const std::uint8_t> bytes);
    // Writes the PNG to a file (temporary name, then renamed). False on failure.
    bool SavePNG(const std::string& path) const;

    // Changes with every Apply and Reinitialize; the renderer re-uploads when it moves.
    std::uint64_t appliedVersion() const { return appliedVersion_; }
    const Color32* data() const { return Pixels().data(); }
    // Writing through it ends the pixel source.
    Color32* data();

    // Fills `pixels` (width * height, row 0 at the bottom, all (0, 0, 0, 0) on entry). Must
    // give the same pixels every time: they may be dropped and made again.
    using PixelSource = std::function<void(std::span<Color32> pixels, int width, int height)>;
    // The pixels are made from `source` when first needed; any later write ends the source.
    void SetPixelSource(PixelSource source);
    bool hasPixelSource() const { return static_cast<bool>(source_); }
    // Whether the pixels are in memory now (not before a source's first use, nor after the
    // renderer took them).
    bool pixelsResident() const { return !pixels_.empty(); }
    // The renderer, holding its own copy: a texture that can make its pixels again drops them.
    void ReleasePixelsAfterUpload() const;

  private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    Color32 Store(Color32 c) const;
    // The pixels, made from the source first when they are not in memory.
    std::vector<Color32>& Pixels() const;
    // For a write: the pixels in memory, the source ended.
    std::vector<Color32>& Writable();

    int width_ = 1;
    int height_ = 1;
    TextureFormat format_ = TextureFormat::RGBA32;
    bool mipChain_ = false;
    FilterMode filterMode_ = FilterMode::Bilinear;
    // Empty only while a source can make them.
    mutable std::vector<Color32> pixels_;
    PixelSource source_;
    std::uint64_t appliedVersion_ = 1;
};

}  // namespace engine
