#pragma once
// Facts about the running application and the device: the packaged identity from
// assets/EngineSettings.json, the command line, where persistent data lives, and the
// one door to the outside browser (OpenURL). Static and thread-safe.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, LinuxEditor };
// The platform's engine name ("LinuxPlayer"); "Unknown" for a value outside the list.
const char* RuntimePlatformName(RuntimePlatform platform);

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

class ApplicationInfo {
  public:
    // Used until Initialize reads the settings, and when the settings are missing or broken:
    // the shipped identity, so a broken package still finds the player's saved data.
    static constexpr const char* kDefaultIdentifier = "com.korvane.hexmerge";
    static constexpr const char* kDefaultVersion = "1.5.0";
    static constexpr const char* kDefaultProductName = "Hex Merge";
    static constexpr const char* kDefaultCompanyName = "Korvane";

    // Reads <assetsRoot>/EngineSettings.json and keeps the command line (argv[0] first).
    static void Initialize(const std::filesystem::path& assetsRoot, std::vector<std::string> commandLine);
    static void ResetForTests();

    static std::string identifier();
    static std::string version();
    static std::string productName();
    static std::string companyName();
    // The platform the game runs as: LinuxPlayer, unless a test switched it to check another
    // platform's branch (ResetForTests switches it back).
    static RuntimePlatform platform();
    static void SetPlatformForTests(RuntimePlatform platform);

    // $XDG_DATA_HOME (or ~/.local/share) + "/" + identifier; created on first ask.
    static std::filesystem::path persistentDataPath();

    static std::vector<std::string> commandLineArgs();  // including argv[0]
    static std::vector<std::string> launchArguments();  // after argv[0]
    // The deep link the app was opened with: `--url <link>` or `--url=<link>`, or a later
    // SetAbsoluteURL; empty when none.
    static std::string absoluteURL();
    static void SetAbsoluteURL(std::string url);

    // Hands the URL to the desktop's opener (xdg-open, as one argument, no shell). Only
    // http, https, mailto and the game's own schemes pass; anything else is refused with a
    // warning and returns false. The game's default scheme is the identifier's last
    // segment + "-deeplink".
    static bool OpenURL(const std::string& url);
    static void AddAllowedUrlScheme(std::string scheme);
    static bool IsUrlAllowed(const std::string& url);
    // Replaces the real opener (tests); an empty function restores it.
    static void SetUrlLauncher(std::function<bool(const std::string&)> launcher);

    static std::string deviceModel();
    static std::string deviceName();
    static int systemMemorySize();  // MB
    // Stable per device and per application: derived from /etc/machine-id with the
    // identifier (the raw id is confidential), else a generated id kept in persistentDataPath.
    static std::string deviceUniqueIdentifier();
    static std::string operatingSystem();
    // Replaces the system's text (tests of another system's branch); none restores it.
    static void SetOperatingSystemForTests(std::optional<std::string> text);

    static NetworkReachability internetReachability();
    static void SetReachabilityOverride(std::optional<NetworkReachability> reachability);
};

}  // namespace engine
