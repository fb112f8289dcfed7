#pragma once
// Sorts the device into a memory class once per run and lowers the graphics of weak devices
// (the low quality level, a fixed-DPI render scale of 0.75, 45 frames a second). It also
// checks the model against two token lists: a device on the first is always weak, one on
// the second is reported as "limitdevice" and, when its vendor id is listed too, gets no
// interstitials and no rewarded-video instances. The lists are packaged data
// ("DeviceQuality"). Main thread; all state lives for one run.
#include <cstdint>
#include <string>
#include <vector>

namespace Flow {

enum class LowMemoryState : std::int32_t { None = -1, Prohibit = 0, Low = 1, Normal = 2 };
enum class QualitySettingOptionIdx : std::int32_t { Medium = 0, Low = 1 };

// "None", "Prohibit", "Low", "Normal".
const char* ToString(LowMemoryState state);

class QualitySettingHandler {
  public:
    static constexpr std::int32_t LOW_RAM_SIZE = 3072;        // MB
    static constexpr std::int32_t LOW_VIDEO_RAM_SIZE = 1024;  // MB
    static constexpr double LowRamThreshold = 100.0;          // MB
    static constexpr const char* AssetName = "DeviceQuality";

    // Read by the interstitial trigger after Initialize.
    static inline bool isMyDeviceLimitInterstitial = false;

    // Computed on the first read and kept for the run.
    static LowMemoryState State();
    static bool IsProhibit();
    static bool IsANRDevice();
    // Prohibit, and installed at "24.0621.00" or later.
    static bool IsProhibitSocialTabs();

    static void Initialize();
    static void CheckMyDeviceInterstitialLimit();
    // More than LowRamThreshold MB free; false on any failure.
    static bool IsAvailableMemory();
    // Once per run.
    static void SetLow();

    // The packaged lists (empty, with an error logged, when the asset cannot be read).
    static const std::vector<std::string>& CheckDeviceModels();
    static const std::vector<std::string>& CheckLimitInterstitialModels();
    static const std::vector<std::string>& crashuserList();

    // Back to the start of a run; the lists are read again.
    static void ResetForTests();

  private:
    static LowMemoryState GetMyState();
    static bool CheckIsDeviceFind(const std::vector<std::string>& targetArray, bool sendLog);
    static void SetQualityAndDPIFactor(QualitySettingOptionIdx optionIdx, float targetResolutionScale);
};

}  // namespace Flow
