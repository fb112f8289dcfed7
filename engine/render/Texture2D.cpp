/*
 * Keeps an image as CPU pixels and converts it to and from PNG data, colour arrays and rendered
 * frames. Reads go through Pixels, which fills an empty buffer from the source; pixel writes go
 * through Writable, which also ends the source, since it could no longer reproduce the edited
 * image. Those writes leave the version alone, so Apply has to follow before the renderer picks
 * them up. Rows run bottom-up in memory but top-down in image files, so encoding and decoding both
 * flip them.
 */
#include "engine/render/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Console.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace engine {
namespace {

// Widens before multiplying, so 50000 x 50000 gives 2500000000 instead of overflowing int. Also
// serves as a row offset: Count(width, y) is the index of the first pixel of row y.
std::size_t Count(int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

// A growable memory stream for IMG_SavePNG_RW.
struct MemoryWriter {
    // Not owned: the vector belongs to EncodeToPNG and must outlive the stream.
    std::vector<std::uint8_t>* bytes;
    // Offset of the next write; after a seek it may lie past the end of the bytes.
    Sint64 position = 0;
};

Sint64 SDLCALL WriterSize(SDL_RWops* rw) {
    auto* w = static_cast<MemoryWriter*>(rw->hidden.unknown.data1);
    return static_cast<Sint64>(w->bytes->size());
}
// With 100 bytes written, an offset of -10 from the end moves to 90. A target before the start
// fails and leaves the position as it was.
Sint64 SDLCALL WriterSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* w = static_cast<MemoryWriter*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? w->position : WriterSize(rw);
    if (base + offset < 0) return -1;
    w->position = base + offset;
    return w->position;
}
// The stream is for writing only, so a read reports zero objects.
size_t SDLCALL WriterRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
size_t SDLCALL WriterWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* w = static_cast<MemoryWriter*>(rw->hidden.unknown.data1);
    std::size_t n = size * count;
    std::size_t end = static_cast<std::size_t>(w->position) + n;
    // Grows but never shrinks: with 100 bytes held, 20 written at 90 extend it to 110, while 4
    // written at 20 overwrite in place. A gap left by seeking past the end is filled with zeros.
    if (end > w->bytes->size()) w->bytes->resize(end);
    std::memcpy(w->bytes->data() + w->position, data, n);
    w->position = static_cast<Sint64>(end);
    return count;
}
// Frees just the SDL handle; the bytes stay with the caller.
int SDLCALL WriterClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

void EnsureImageLibrary() {
    // The static initialiser runs once, on the first encode or decode, and later calls cost only a
    // check.
    static bool done = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)done;
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mipChain_(mipChain) {
    if (width < 1 || height < 1) {
        Console::LogError(fmt::format("Texture2D: size {} x {} raised to at least 1 x 1", width, height));
    }
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // Even blank pixels go through Store, so an RGB24 texture starts opaque.
    pixels_.assign(Count(width_, height_), Store(Color32{}));
}

// An empty buffer is the sign that pixels have to be made. It is const because reads call it too,
// which is why pixels_ is mutable.
std::vector<Color32>& Texture2D::Pixels() const {
    if (pixels_.empty()) {
        // Sized before the source runs, so a source that reads this texture meets the blank pixels
        // instead of starting itself again.
        pixels_.assign(Count(width_, height_), Store(Color32{}));
        if (source_) {
            source_(pixels_, width_, height_);
            // The source writes raw colours, so they are fitted to the format afterwards.
            for (Color32& c : pixels_) c = Store(c);
        }
    }
    return pixels_;
}

std::vector<Color32>& Texture2D::Writable() {
    // Must come before the source is dropped: otherwise changing one pixel of a texture not in
    // memory would leave all the others blank.
    Pixels();
    source_ = nullptr;
    return pixels_;
}

Color32* Texture2D::data() {
    return Writable().data();
}

// Setting a source drops the current pixels without calling it yet. Clearing the source keeps
// pixels that are in memory; if they had been released, Pixels makes blank ones, so the buffer is
// not left empty without a source.
void Texture2D::SetPixelSource(PixelSource source) {
    source_ = std::move(source);
    if (source_) {
        pixels_.clear();
        // clear alone keeps the capacity; this asks for the memory to be given back.
        pixels_.shrink_to_fit();
    } else {
        Pixels();
    }
    ++appliedVersion_;
}

// Without a source these pixels are the sole CPU copy, so they are kept. The version stays the
// same because the source gives identical pixels again.
void Texture2D::ReleasePixelsAfterUpload() const {
    if (!source_) return;
    pixels_.clear();
    pixels_.shrink_to_fit();
}

// For example (10, 20, 30, 40) becomes (10, 20, 30, 255) in RGB24 and (255, 255, 255, 40) in
// Alpha8; the other formats keep it whole.
Color32 Texture2D::Store(Color32 c) const {
    // Formats without some channels keep what they can hold.
    switch (format_) {
        case TextureFormat::RGB24:
            c.a = 255;
            break;
        case TextureFormat::Alpha8:
            c.r = c.g = c.b = 255;
            break;
        default:
            break;
    }
    return c;
}

Color Texture2D::GetPixel(int x, int y) const {
    return GetPixel32(x, y).ToColor();
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    // In a texture 8 wide, x = 9 reads column 7. The size is at least 1, so the upper bound is
    // never below the lower one.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return Pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(x)];
}

void Texture2D::SetPixel(int x, int y, Color color) {
    SetPixel32(x, y, Color32::FromColor(color));
}

void Texture2D::SetPixel32(int x, int y, Color32 color) {
    // Tested before Writable, so a write that misses the texture does not end its source.
    if (!Inside(x, y)) return;
    Writable()[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
        Store(color);
}

std::vector<Color32> Texture2D::GetPixels32() const {
    return Pixels();
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != Count(width_, height_)) {
        Console::LogError(fmt::format("Texture2D.SetPixels32: {} pixels for a {} x {} texture", pixels.size(),
                                      width_, height_));
        return false;
    }
    std::vector<Color32>& out = Writable();
    for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = Store(pixels[i]);
    return true;
}

std::vector<Color> Texture2D::GetPixels() const {
    const std::vector<Color32>& pixels = Pixels();
    std::vector<Color> out;
    out.reserve(pixels.size());
    for (Color32 c : pixels) out.push_back(c.ToColor());
    return out;
}

std::vector<Color> Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight) const {
    // Subtracting the block size, already known not to be negative, avoids the overflow that x +
    // blockWidth could cause. In a texture 64 wide, a block of 16 may start at 48 at most. A block
    // of zero size is allowed and gives an empty result without an error.
    if (blockWidth < 0 || blockHeight < 0 || x < 0 || y < 0 || x > width_ - blockWidth ||
        y > height_ - blockHeight) {
        Console::LogError(fmt::format("Texture2D.GetPixels: block ({}, {}) {} x {} is outside {} x {}", x, y,
                                      blockWidth, blockHeight, width_, height_));
        return {};
    }
    std::vector<Color> out;
    out.reserve(Count(blockWidth, blockHeight));
    for (int j = 0; j < blockHeight; ++j) {
        for (int i = 0; i < blockWidth; ++i) out.push_back(GetPixel32(x + i, y + j).ToColor());
    }
    return out;
}

bool Texture2D::SetPixels(std::span<const Color> pixels) {
    return SetPixels(0, 0, width_, height_, pixels);
}

bool Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> pixels) {
    // Everything is checked before the first write, so a refused block changes no pixel.
    if (blockWidth < 0 || blockHeight < 0 || x < 0 || y < 0 || x > width_ - blockWidth ||
        y > height_ - blockHeight || pixels.size() != Count(blockWidth, blockHeight)) {
        Console::LogError(
            fmt::format("Texture2D.SetPixels: block ({}, {}) {} x {} with {} pixels does not fit {} x {}", x,
                        y, blockWidth, blockHeight, pixels.size(), width_, height_));
        return false;
    }
    std::size_t k = 0;
    for (int j = 0; j < blockHeight; ++j) {
        for (int i = 0; i < blockWidth; ++i) SetPixel(x + i, y + j, pixels[k++]);
    }
    return true;
}

void Texture2D::Apply(bool, bool) {
    ++appliedVersion_;
}

// Unlike the constructor, a size below 1 is refused, and the texture keeps its old size, pixels
// and source.
bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
    if (width < 1 || height < 1) {
        Console::LogError(fmt::format("Texture2D.Reinitialize: size {} x {} refused", width, height));
        return false;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    mipChain_ = mipChain;
    source_ = nullptr;
    pixels_.assign(Count(width_, height_), Store(Color32{}));
    ++appliedVersion_;
    return true;
}

bool Texture2D::ReadPixels(Rect source, int destX, int destY, bool) {
    // floor and a plain cast differ below zero: x = -0.5 starts at -1, not 0. Width and height
    // drop their fraction.
    PixelRect wanted{static_cast<int>(std::floor(source.x)), static_cast<int>(std::floor(source.y)),
                     static_cast<int>(source.width), static_cast<int>(source.height)};
    std::vector<Color32> block;
    PixelRect area;
    bool ok = false;
    // An active render texture takes precedence, and if reading it fails the screen is not tried
    // instead.
    if (RenderTexture* active = RenderTexture::active()) {
        area = wanted.Intersect({0, 0, active->width(), active->height()});
        ok = !area.empty() && active->ReadPixels(area, block);
    } else if (RenderDevice* device = RenderSystem::device()) {
        area = wanted.Intersect({0, 0, device->width(), device->height()});
        ok = !area.empty() && device->ReadPixels(area, block);
    }
    if (!ok) {
        Console::LogError("Texture2D.ReadPixels: nothing to read from");
        return false;
    }
    // Clipping on the left or bottom shifts the destination equally: a source starting at x = -2
    // with destX = 10 is clipped to 0 and lands at 12, so each pixel keeps its place in the block.
    int offsetX = destX + (area.x - wanted.x), offsetY = destY + (area.y - wanted.y);
    for (int j = 0; j < area.height; ++j) {
        for (int i = 0; i < area.width; ++i) {
            // The block holds just the clipped area, so its rows are area.width apart. SetPixel32
            // drops what falls outside this texture.
            SetPixel32(offsetX + i, offsetY + j, block[Count(area.width, j) + static_cast<std::size_t>(i)]);
        }
    }
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    EnsureImageLibrary();
    std::vector<std::uint8_t> bytes;
    const std::vector<Color32>& pixels = Pixels();
    // The surface below borrows this buffer instead of copying it, so it must live until the
    // surface is freed.
    std::vector<Color32> topDown(pixels.size());
    for (int y = 0; y < height_; ++y) {
        // With height 3, row 0 goes to row 2 and row 2 to row 0. Copying four bytes a pixel relies
        // on Color32 being laid out as r, g, b, a.
        std::memcpy(&topDown[Count(width_, height_ - 1 - y)], &pixels[Count(width_, y)],
                    static_cast<std::size_t>(width_) * 4);
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(topDown.data(), width_, height_, 32, width_ * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return bytes;
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) {
        SDL_FreeSurface(surface);
        return bytes;
    }
    MemoryWriter writer{&bytes};
    rw->size = WriterSize;
    rw->seek = WriterSeek;
    rw->read = WriterRead;
    rw->write = WriterWrite;
    rw->close = WriterClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &writer;
    // The final 1 makes SDL_image close the stream, which runs WriterClose, so rw must not be used
    // or freed after this.
    int rc = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (rc != 0) {
        Console::LogError(std::string("Texture2D.EncodeToPNG failed: ") + IMG_GetError());
        bytes.clear();
    }
    return bytes;
}

// The early failures return before a member is touched, so the old image survives them.
bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
    EnsureImageLibrary();
    if (bytes.empty()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return false;
    // The 1 hands rw over to be closed, whether or not decoding succeeds.
    SDL_Surface* decoded = IMG_Load_RW(rw, 1);
    if (decoded == nullptr) {
        Console::LogError(std::string("Texture2D.LoadImage: not an image: ") + IMG_GetError());
        return false;
    }
    // Decoded images come in various pixel layouts; after this, rows can be copied straight into
    // Color32.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (rgba == nullptr || rgba->w < 1 || rgba->h < 1) {
        if (rgba != nullptr) SDL_FreeSurface(rgba);
        return false;
    }
    width_ = rgba->w;
    height_ = rgba->h;
    source_ = nullptr;
    pixels_.assign(Count(width_, height_), Color32{});
    for (int y = 0; y < height_; ++y) {
        // Rows are stepped by pitch, which may be larger than width * 4 because of padding.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) +
                          static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(rgba->pitch);
        std::memcpy(&pixels_[Count(width_, y)], row, static_cast<std::size_t>(width_) * 4);
    }
    SDL_FreeSurface(rgba);
    // The decoded colours were copied without Store, so a format that lacks channels would no
    // longer describe them.
    if (format_ == TextureFormat::Alpha8 || format_ == TextureFormat::RGB24) format_ = TextureFormat::RGBA32;
    ++appliedVersion_;
    return true;
}

// Writing beside the target and renaming means a failed write does not leave a half-written file
// under the real name.
bool Texture2D::SavePNG(const std::string& path) const {
    std::vector<std::uint8_t> png = EncodeToPNG();
    if (png.empty()) return false;
    std::filesystem::path target(path);
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Flushed so that a write error shows in the stream state before the rename.
        out.flush();
        if (!out) return false;
    }
    // The block above has closed the stream, so the file is complete when it is renamed.
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace engine
