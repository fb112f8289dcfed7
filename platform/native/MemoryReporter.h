#pragma once
// The listener the Android layer calls when the system asks the app to trim memory: a proxy
// of "com.korvane.korvaneext.MemoryListener" registered once on the application object. It
// only writes a log line; it runs on the Android layer's thread.
#include <cstdint>
#include <functional>
#include <string>

namespace TivraPlatform {

class MemoryReporter {
  public:
    static constexpr const char* InterfaceName = "com.korvane.korvaneext.MemoryListener";

    // Registers once; a second start warns "MemoryReporter already running...".
    static std::int32_t StartReporting();
    static bool IsRunning();
    // "MemoryReporter.OnTrimMemory({level}) : {pss}/{total}mb".
    static std::int32_t onTrimMemory(std::int32_t level, const std::string& pss);

    // The device's total memory in MB; the engine's by default (tests replace it).
    static void SetTotalMemoryProvider(std::function<int()> provider);
    static void ResetForTests();
};

}  // namespace TivraPlatform
