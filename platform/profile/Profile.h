#pragma once
// The static user profile of this device and install, in the preference store and in
// memory: the user-level bitfield and its flag tests, device ids, install time, version and
// prefix, session counters and times, attribution fields, the user's country and a short
// history of frame rates. Methods are guarded; properties are not (a failure inside one
// reaches the calling operation's guard). Main thread, except the flag tests and VID.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/AtomicEvent.h"
#include "foundation/time/DateTime.h"
#include "platform/util/ProgressReporter.h"

namespace TivraPlatform {

class Profile {
  public:
    static constexpr std::int32_t DEFAULT_USER_LV = 1024;
    static constexpr const char* DEFAULT_COUNTRY = "ZZ";
    static constexpr const char* INSTALL_PREFIX_KEY = "InstallPrefix";

    static constexpr std::int32_t SUPERUSER = 1 << 30;
    static constexpr std::int32_t LOG_LOCAL = 1 << 29;
    static constexpr std::int32_t LOG_REMOTE = 1 << 28;
    static constexpr std::int32_t ENABLE_CHEAT = 1 << 27;
    static constexpr std::int32_t AD_TEST = 1 << 26;
    static constexpr std::int32_t DUMMY_IAP = 1 << 25;
    static constexpr std::int32_t DUMMY_AD = 1 << 24;
    static constexpr std::int32_t ECHO_INPUT = 1 << 23;
    static constexpr std::int32_t HOLLEX = 1 << 22;
    static constexpr std::int32_t IAP_WHALE = 1 << 14;
    static constexpr std::int32_t AD_FREQ = 3840;  // bits 8 to 11
    // Values of the ad-frequency nibble.
    static constexpr std::int32_t F_QUARTER = 1;
    static constexpr std::int32_t F_HALF = 2;
    static constexpr std::int32_t F_ONE = 4;
    static constexpr std::int32_t F_TWO = 8;
    static constexpr std::int32_t F_THREE = 12;

    // --- user level ---
    static std::int32_t UserLv();
    // Below 1 warns and becomes 1024; stores it (unsaved), switches both loggers' local
    // logging to IsLogLocal, logs, raises OnCompleteSetUserLv.
    static std::int32_t SetUserLv(std::int32_t lv);
    // Bits every later SetUserLv of this run adds to the level in memory, never to the stored
    // one (--dev-tools switches the developer-cheat bit on this way).
    static void SetSessionUserLvFlags(std::int32_t flags);
    static std::int32_t SessionUserLvFlags();
    static bool IsSuperUser();
    static bool IsLogLocal();
    static bool IsLogRemote();
    static bool IsEnableCheat();
    static bool IsAdTest();
    static bool IsDummyIAP();
    static bool IsDummyAD();
    static bool IsEchoInput();
    static bool IsHollex();
    static bool IsIapWhale();
    static float AdFrequency();
    static float GetFloat4Bit(std::int32_t n) { return static_cast<float>(n) / 4.0f; }
    // "SU(False) LL(False) ... FQ(1)".
    static std::string ToString();
    static TivraModule::AtomicEvent<>& OnCompleteSetUserLv();
    static void SetOnSetPrefix(std::function<void()> action);
    static void SetOnSetEduUserCode(std::function<void()> action);

    // --- identity, install and version ---
    // Created once as a GUID + "_GUID" and saved.
    static std::string UUID();
    // The device's vendor id, cached; "" with the warning "Profile.VID not found" when the
    // device has none. Safe on any thread.
    static std::string VID();
    static std::string InstallVersion();
    static void SetInstallVersion(const std::string& version);
    static std::string CurrentVersion();
    static std::string OldVersion();
    static bool IsVersionChanged();
    // Logs and broadcasts "OnAppVersionChanged" [old, current] when the version changed,
    // then stores the current version (unsaved).
    static std::int32_t CheckCurrentVersion();
    static std::string Prefix();
    static std::string GetPrefix() { return Prefix(); }
    static std::int32_t SetPrefix(const std::string& prefix);
    static std::string InstallPrefix();
    // Local time; read back from "InstallTime" or set to now.
    static TivraModule::DateTime InstallTime();
    static void SetInstallTime(const TivraModule::DateTime& localTime);
    // The install time in UTC as "yyyy-MM-dd HH:mm:ss GMT", URL-escaped.
    static std::string InstallTimeStr();
    static std::int16_t DaysAfterInstall();

    // --- sessions (engine game time) ---
    static std::int32_t UpdateSessionStartTime();
    static std::int32_t UpdateExtraDailySessionTime();
    static float ElapseTime();
    static float DailySessionTime();
    static std::int32_t DailySessionCount();
    static void SetDailySessionCount(std::int32_t count);
    static float AccumSessionTime();
    static void SetAccumSessionTime(float seconds);
    static std::int32_t AccumSessionCount();
    static void SetAccumSessionCount(std::int32_t count);
    static bool IsServerReportDate();

    // --- stage, attribution, country, device measures, education code ---
    static std::string LastStageName();
    static void SetLastStageName(const std::string& name);
    static std::string Campaign();
    static void SetCampaign(const std::string& value);
    static std::string AFSiteID();
    static void SetAFSiteID(const std::string& value);
    static std::string MediaSource();
    static void SetMediaSource(const std::string& value);
    static std::string AFKeywords();
    static void SetAFKeywords(const std::string& value);
    static std::string UserCountry();
    // The geo lookup (not while one runs, not without network); stores a two-letter A-Z code.
    static engine::Task<std::int32_t> GetUserCountry();
    static std::int32_t SetUserCountry(const std::optional<std::string>& country);
    static bool IsCountryDataDownloading();
    static float UsedMemory();
    static std::int32_t UpdateFPSHistory(float fps);
    // Mean of the kept samples; 1.0e9 when there is none.
    static float FPS();
    static bool IsEduUser();
    static std::string EduUserCode();
    static std::int32_t AuthorizeEduUser(const std::optional<std::string>& userCode);

    // Start-up step 5: user level from storage, country lookup started, version check,
    // session times; reports 1.0.
    static engine::Task<void> Init(ProgressReporter progress);

    // Fresh in-memory state, as at class load (tests).
    static void ResetForTests();
};

}  // namespace TivraPlatform
