#pragma once
// The device facts the quality decisions read: the model, system memory and graphics
// memory, in MB. The model and system memory come from the application facts; SDL cannot
// read graphics memory, so it comes from the engine settings ("graphicsMemorySize").
// Tests set each. Thread-safe.
#include <optional>
#include <string>

namespace engine {

class SystemInfo {
  public:
    static constexpr int kDefaultGraphicsMemorySize = 2048;

    static std::string deviceModel();
    static int systemMemorySize();
    static int graphicsMemorySize();

    // Nothing goes back to the application facts.
    static void SetDeviceModel(std::optional<std::string> model);
    static void SetSystemMemorySize(std::optional<int> megabytes);
    // Negative sizes are refused with a warning.
    static void SetGraphicsMemorySize(int megabytes);

    static void ResetForTests();
};

}  // namespace engine
