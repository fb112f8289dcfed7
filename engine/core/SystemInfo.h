#pragma once
// The device facts the quality decisions read: the model, system memory and graphics
// memory, in MB. The model and system memory come from the application facts; SDL cannot
// read graphics memory, so it comes from the engine settings ("graphicsMemorySize").
// Tests set each. Thread-safe.
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The compressed texture formats the ad manager asks about (ASTC by block size).
enum class CompressedTextureFormat { ASTC_4x4, ASTC_5x5, ASTC_6x6, ASTC_8x8, ASTC_10x10, ASTC_12x12 };

class SystemInfo {
  public:
    static constexpr int kDefaultGraphicsMemorySize = 2048;

    static std::string deviceModel();
    static int systemMemorySize();
    static int graphicsMemorySize();
    // The software renderer decodes no compressed format: none unless a test sets some.
    static bool SupportsTextureFormat(CompressedTextureFormat format);
    static void SetSupportedTextureFormats(std::vector<CompressedTextureFormat> formats);

    // Nothing goes back to the application facts.
    static void SetDeviceModel(std::optional<std::string> model);
    static void SetSystemMemorySize(std::optional<int> megabytes);
    // Negative sizes are refused with a warning.
    static void SetGraphicsMemorySize(int megabytes);

    static void ResetForTests();
};

}  // namespace engine
