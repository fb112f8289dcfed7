#pragma once
// Questions about the build: the store it is made for (read from the configuration table at
// every call) and the platform it runs on. Store tests throw to the caller's guard when the
// table is held as nothing.
namespace TivraPlatform {

class ApplicationUtil {
  public:
    static bool IsGoogleStore();
    static bool IsAmazonStore();
    static bool IsAppleStore();
    static bool IsMacAppStore();
    static bool IsWindowsStore();
    static bool IsWindowsStandAlone();
    static bool IsLinuxStandAlone();
    static bool HasNotStore();

    static bool IsRuntimeAndroid();
    static bool IsRuntimeIOS();
    static bool IsRuntimeOSX();
    static bool IsRuntimeLinux();
    static bool IsRuntimeWindows();
    // The running platform first; the table only when it matches.
    static bool IsRuntimeGoogleStore();
    static bool IsRuntimeAmazonStore();
    static bool IsRuntimeAppleStore();
    static bool IsRuntimeMacAppStore();
    static bool IsRuntimeWindowsStore();

    // Build-target constants of this desktop build.
    static constexpr bool IsAndroid = false;
    static constexpr bool IsIOS = false;
    static constexpr bool IsOSX = false;
    static constexpr bool IsWindows = false;
    static constexpr bool IsLinux = true;
};

}  // namespace TivraPlatform
