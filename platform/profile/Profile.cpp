/*
 * Keeps the player's profile: level bits, identity, install and version data, session times,
 * country and frame rate. Lasting values live in PlayerPrefs, and some are cached in one shared
 * state; the level is an atomic and the vendor id has its own lock because other threads read
 * them. Most methods enter through L(), which reads the previous launch's version before
 * CheckCurrentVersion overwrites it. Init restores the level, starts the country lookup without
 * waiting for it, checks the version and restarts both session clocks.
 */
#include "platform/profile/Profile.h"

#include <atomic>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/net/UrlEscape.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/KorvaneRequest.h"
#include "foundation/network/WebRequestHelper.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/native/NativeInterface.h"
#include "platform/util/Guid.h"
#include "platform/util/JsonValidator.h"
#include "platform/util/SceneBroadcast.h"

namespace TivraPlatform {
namespace {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::GuardAsync;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

constexpr const char* kUserLvKey = "Profile.userLv";
constexpr const char* kCountryKey = "Profile.country";
constexpr const char* kUuidKey = "UUID";
constexpr const char* kInstallVersionKey = "InstallVersion";
constexpr const char* kCurrentVersionKey = "CurrentVersion";
constexpr const char* kInstallTimeKey = "InstallTime";
constexpr const char* kLastStageKey = "VROSK.LastStage";
constexpr const char* kDailySessionDateKey = "DailySessionDate";
constexpr const char* kDailySessionTimeKey = "DailySessionTime";
constexpr const char* kDailySessionCountDateKey = "DailySessionCountDate";
constexpr const char* kDailySessionCountKey = "DailySessionCount";
constexpr const char* kAccumSessionTimeKey = "AccumSessionTime";
constexpr const char* kAccumSessionCountKey = "AccumSessionCount";
constexpr const char* kReportTimeKey = "UserStaticsReportTime";
constexpr const char* kDatePattern = "yyyy-MM-dd";
constexpr const char* kDateTimePattern = "yyyy-MM-dd HH:mm:ss";
constexpr std::size_t kMaxFpsSamples = 120;
// The answer when there are no samples yet: so large that a test for a low frame rate does not
// match.
constexpr float kNoFps = 1.0e9f;

// Read from any thread (the loggers' switches, cheats), so kept apart from the rest.
std::atomic<std::int32_t>& UserLevel() {
    // One reset covers the level, the state and the vendor id cache, so each accessor registers
    // it, whichever is touched first.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Profile", &Profile::ResetForTests);
    static std::atomic<std::int32_t> level{Profile::DEFAULT_USER_LV};
    return level;
}

struct State {
    // Bits this run adds to every level set (the developer tools' switch); never stored.
    std::int32_t sessionUserLvFlags = 0;
    // Tells L() whether the previous version has been read in this run.
    bool classLoaded = false;
    // Engine time in seconds from which ElapseTime counts.
    float sessionStartTime = 0;
    // Engine time up to which play has already been added to the saved daily total.
    float extraDailySessionTime = 0;
    bool isCountryDataDownloading = false;
    std::string eduUserCode;
    // Empty means not read yet in this run, which differs from a saved empty text. The install
    // version below follows the same rule.
    std::optional<std::string> uuid;
    // Held in local time, whereas the saved text is universal time.
    std::optional<DateTime> installTime;
    std::optional<std::string> installVersion;
    std::string prefix;
    std::string oldVersion;
    std::deque<float> fpsHistory;
    TivraModule::AtomicEvent<> onCompleteSetUserLv;
    std::function<void()> onSetPrefix;
    std::function<void()> onSetEduUserCode;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Profile", &Profile::ResetForTests);
    // Allocated once and not freed, so it can still be used while other static objects are being
    // destroyed at exit.
    static State* state = new State();
    return *state;
}

// VID is asked from any thread; its cache has its own lock.
struct VidCache {
    std::mutex mutex;
    // No value means the vendor id was not asked yet; an empty text means it was asked and not
    // found, so it is not asked again.
    std::optional<std::string> value;
};

VidCache& Vid() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Profile", &Profile::ResetForTests);
    static VidCache* cache = new VidCache();
    return *cache;
}

// Without a saved install version, the running version becomes it. SetInstallVersion writes
// through S(), the same object as s, so the last line already sees the new value.
std::string InstallVersionOf(State& s) {
    if (!s.installVersion) {
        if (PlayerPrefs::HasKey(kInstallVersionKey))
            s.installVersion = PlayerPrefs::GetString(kInstallVersionKey);
        else
            Profile::SetInstallVersion(Profile::CurrentVersion());
    }
    return s.installVersion.value_or(std::string());
}

// The state as the class's first use leaves it: the previous launch's version read once.
State& L() {
    State& s = S();
    if (!s.classLoaded) {
        // Set before the reads, so a nested call to L() returns at once instead of starting the
        // load again.
        s.classLoaded = true;
        // With no saved current version the install version stands in. On a fresh install that is
        // the running version, so no change is reported; with only an install version 1.0 saved
        // and 1.2 running, the old version is 1.0.
        s.oldVersion = PlayerPrefs::HasKey(kCurrentVersionKey) ? PlayerPrefs::GetString(kCurrentVersionKey)
                                                               : InstallVersionOf(s);
    }
    return s;
}

// Each call loads the level anew, so two flags asked one after the other can come from different
// levels if another thread sets it in between.
bool Has(std::int32_t bit) {
    return (UserLevel().load() & bit) != 0;
}

const char* Flag(bool value) {
    return value ? "True" : "False";
}

float GameTime() {
    return static_cast<float>(engine::Time::time());
}

// The daily values turn over at midnight universal time, whatever the device's time zone.
std::string TodayUtc() {
    return DateTime::UtcNow().ToString(kDatePattern);
}

// The clock's offset is counted in seconds: for UTC+9 that is 32400 times the ticks per second.
TimeSpan LocalOffset() {
    return TimeSpan(engine::Clock::LocalOffset().count() * TimeSpan::TicksPerSecond);
}

// Flushes at once and returns the value, so a caller can store and answer in one expression.
std::string SavedText(const char* key, const std::string& value) {
    PlayerPrefs::SetString(key, value);
    PlayerPrefs::Save();
    return value;
}

bool IsCountryCode(const std::string& text) {
    // "KR" passes; "kr", "KOR" and an empty text do not. The length is tested first so that both
    // characters exist when they are read.
    return text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'A' && text[1] <= 'Z';
}

// Clears the downloading flag however the lookup ends (also when its frame is dropped).
struct DownloadingFlag {
    DownloadingFlag() { S().isCountryDataDownloading = true; }
    ~DownloadingFlag() { S().isCountryDataDownloading = false; }
    DownloadingFlag(const DownloadingFlag&) = delete;
    DownloadingFlag& operator=(const DownloadingFlag&) = delete;
};

// No network, a lookup already under way and an unusable answer all end with Success and leave the
// saved country alone. The country is stored only when a two-letter code arrives.
engine::Task<std::int32_t> GetUserCountryBody() {
    if (engine::ApplicationInfo::internetReachability() == engine::NetworkReachability::NotReachable)
        co_return TivraConstants::Success;
    if (S().isCountryDataDownloading) {
        TivraLogger::Log("ControlCenter.GetControlCenterInfo::isDataDownLoading");
        co_return TivraConstants::Success;
    }
    // Must follow the check above, which would otherwise see this call's own flag. It also has to
    // come after the early returns, because its destructor would clear the flag of a lookup that
    // is still running.
    DownloadingFlag downloading;
    engine::Task<std::optional<std::string>> lookup =
        Korvane::KorvaneRequest::GetAsyncWithoutEncrypt(PlatformServiceAddresses::GeoLookupUrl());
    std::optional<std::string> reply = co_await lookup;
    std::string answer = reply.value_or(std::string());
    // An empty or malformed reply ends here quietly, before the parser sees it.
    if (answer.empty() || !JsonValidator::Validate(answer)) co_return TivraConstants::Success;
    auto tree = TivraModule::SimpleJsonBase::SimpleJsonConverter::Serializer()->Deserialize(answer);
    if (!tree.is_object() || !tree.contains("country")) co_return TivraConstants::Success;
    // A map of text members: a country that is not text fails here and is logged by the guard.
    std::string country = tree["country"].get<std::string>();
    if (!IsCountryCode(country)) {
        TivraLogger::LogWarning(
            "Core :: Profile :: GetUserCountry :: ignored an answer that is no country code");
        co_return TivraConstants::Success;
    }
    TivraLogger::Log("Core :: Profile :: GetUserCountry :: User Country: " + country);
    Profile::SetUserCountry(country);
    co_return TivraConstants::Success;
}

// Not a coroutine: every step runs during the call, and the returned task is already complete.
engine::Task<void> InitBody(ProgressReporter progress) {
    // Goes through the setter so that the loggers' switches and the listeners receive the restored
    // level too. With nothing saved, the level now in memory is kept.
    Profile::SetUserLv(PlayerPrefs::GetInt(kUserLvKey, UserLevel().load()));
    // Not awaited, so startup does not depend on the network; the country may still change after
    // Init has finished.
    engine::Forget(Profile::GetUserCountry());
    Profile::CheckCurrentVersion();
    // Both clocks start here, so time spent before Init is not counted as session time.
    Profile::UpdateSessionStartTime();
    Profile::UpdateExtraDailySessionTime();
    ReportProgress(progress, 1.0f);
    return engine::Task<void>::Completed();
}

}  // namespace

// --- user level ---

std::int32_t Profile::UserLv() {
    return UserLevel().load();
}

// Stores the level, adds the session flags, publishes the result and then tells the listeners. A
// level below 1 is replaced by the default, which also covers any number with the sign bit set.
std::int32_t Profile::SetUserLv(std::int32_t lv) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetUserLv", TivraConstants::Fail, [&] {
        // Called for its effect: the previous version is read even if this is the first use of the
        // class.
        L();
        if (lv < 1) {
            TivraLogger::LogWarning("Profile.SetUserLv out of range set to default : " + std::to_string(lv));
            lv = DEFAULT_USER_LV;
        }
        // Saved before the session flags are added, so they last for this run only: level 5 with
        // flags 2 is saved as 5 and runs as 7.
        PlayerPrefs::SetInt(kUserLvKey, lv);
        lv |= S().sessionUserLvFlags;
        // Published before the services, the log text and the listeners, since these may read the
        // level back through the Is... methods.
        UserLevel().store(lv);
        TivraModule::PlatformServices::ApplyUserLv(lv);
        TivraLogger::Log("Profile.SetUserLv: " + std::to_string(lv) + "  " + ToString());
        if (!S().onCompleteSetUserLv.Empty()) S().onCompleteSetUserLv.Raise();
        return TivraConstants::Success;
    });
}

bool Profile::IsSuperUser() {
    return Has(SUPERUSER);
}
bool Profile::IsLogLocal() {
    return Has(LOG_LOCAL);
}
bool Profile::IsLogRemote() {
    return Has(LOG_REMOTE);
}
bool Profile::IsEnableCheat() {
    return Has(ENABLE_CHEAT);
}
bool Profile::IsAdTest() {
    return Has(AD_TEST);
}
bool Profile::IsDummyIAP() {
    return Has(DUMMY_IAP);
}
bool Profile::IsDummyAD() {
    return Has(DUMMY_AD);
}
bool Profile::IsEchoInput() {
    return Has(ECHO_INPUT);
}
bool Profile::IsHollex() {
    return Has(HOLLEX);
}
bool Profile::IsIapWhale() {
    return Has(IAP_WHALE);
}
float Profile::AdFrequency() {
    // Four bits of the level, 8 to 11, select the frequency: level 0x501 gives 5, which
    // GetFloat4Bit turns into the number.
    return GetFloat4Bit((UserLevel().load() >> 8) & 0xF);
}

std::string Profile::ToString() {
    return std::string("SU(") + Flag(IsSuperUser()) + ") LL(" + Flag(IsLogLocal()) + ") LR(" +
           Flag(IsLogRemote()) + ") EC(" + Flag(IsEnableCheat()) + ") AT(" + Flag(IsAdTest()) + ") DI(" +
           Flag(IsDummyIAP()) + ") DA(" + Flag(IsDummyAD()) + ") EI(" + Flag(IsEchoInput()) + ") IW(" +
           Flag(IsIapWhale()) + ") FQ(" + TivraModule::FloatText(AdFrequency()) + ")";
}

TivraModule::AtomicEvent<>& Profile::OnCompleteSetUserLv() {
    return S().onCompleteSetUserLv;
}

void Profile::SetOnSetPrefix(std::function<void()> action) {
    // There is one slot: a new action replaces the old one, and an empty one switches the call
    // off.
    S().onSetPrefix = std::move(action);
}

void Profile::SetOnSetEduUserCode(std::function<void()> action) {
    S().onSetEduUserCode = std::move(action);
}

// --- identity, install and version ---

std::string Profile::UUID() {
    // A saved id is used as it stands. Otherwise a new one is made and flushed at once, so that
    // the next launch finds the same id.
    State& s = L();
    if (!s.uuid) {
        if (PlayerPrefs::HasKey(kUuidKey))
            s.uuid = PlayerPrefs::GetString(kUuidKey);
        else
            s.uuid = SavedText(kUuidKey, Guid::NewGuidText() + "_GUID");
    }
    return *s.uuid;
}

std::string Profile::VID() {
    VidCache& cache = Vid();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.value) return *cache.value;
    }
    // Asked and warned outside the lock: both may log, and logging may ask for the id again.
    std::optional<std::string> id = NativeInterface::VendorIdentifier();
    // An empty id counts as not found, the same as none.
    const bool found = id && !id->empty();
    bool first = false;
    std::string value;
    {
        std::lock_guard lock(cache.mutex);
        // Two threads may both have asked by now. The first to arrive fills the cache and may
        // warn; the other drops its own answer and returns the cached one, so both give the same
        // id.
        if (!cache.value) {
            cache.value = found ? *id : std::string();
            first = true;
        }
        value = *cache.value;
    }
    if (first && !found) TivraLogger::LogWarning("Profile.VID not found");
    return value;
}

std::string Profile::InstallVersion() {
    return InstallVersionOf(L());
}

void Profile::SetInstallVersion(const std::string& version) {
    // Uses S() rather than L(), because L() itself reaches this method while it is loading.
    S().installVersion = version;
    SavedText(kInstallVersionKey, version);
}

std::string Profile::CurrentVersion() {
    return engine::ApplicationInfo::version();
}

std::string Profile::OldVersion() {
    return L().oldVersion;
}

bool Profile::IsVersionChanged() {
    // The old version stays fixed for the whole run, so this keeps answering true after
    // CheckCurrentVersion has saved the new one.
    return L().oldVersion != CurrentVersion();
}

std::int32_t Profile::CheckCurrentVersion() {
    return GuardRun(GuardStyle::ProfiledPlatform, "CheckCurrentVersion", TivraConstants::Fail, [&] {
        // L() makes sure the old version is in memory before the saved one is overwritten below.
        const std::string old = L().oldVersion;
        const std::string current = CurrentVersion();
        if (old != current) {
            TivraLogger::Log("Profile.OnAppVersionChanged " + old + " => " + current);
            // Has a guard of its own, so a failure in a receiver is kept apart from the outer
            // operation and the new version can still be saved.
            GuardRun(GuardStyle::ProfiledPlatform, "BroadcastMessage", [&] {
                SceneBroadcast::ToRootObjects("OnAppVersionChanged", std::vector<std::string>{old, current});
            });
        }
        PlayerPrefs::SetString(kCurrentVersionKey, current);
        return TivraConstants::Success;
    });
}

std::string Profile::Prefix() {
    return L().prefix;
}

std::int32_t Profile::SetPrefix(const std::string& prefix) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetPrefix", TivraConstants::Fail, [&] {
        // Stored before the action runs, so an action that asks for Prefix() gets the new one. The
        // prefix itself is kept in memory only.
        L().prefix = prefix;
        if (S().onSetPrefix) S().onSetPrefix();
        return TivraConstants::Success;
    });
}

// While the running version is still the install version, each call saves the current prefix
// again. After an update the saved one is kept: read as "A" under 1.0, it stays "A" in 1.1 even if
// the prefix is now "B". If none was saved, the current prefix is the answer.
std::string Profile::InstallPrefix() {
    State& s = L();
    if (CurrentVersion() == InstallVersion()) return SavedText(INSTALL_PREFIX_KEY, s.prefix);
    return PlayerPrefs::GetString(INSTALL_PREFIX_KEY, s.prefix);
}

// Answers from the cache, then from the saved text, and otherwise takes the present moment as the
// install time and saves it. At UTC+9 a saved "2024-05-01 10:00:00 GMT" becomes 19:00:00 local
// time.
DateTime Profile::InstallTime() {
    State& s = L();
    if (s.installTime) return *s.installTime;
    const std::string stored = PlayerPrefs::GetString(kInstallTimeKey, "");
    if (!stored.empty()) {
        const std::string text = engine::UnescapeUrl(stored);
        // The trailing " GMT" marks the text as universal time.
        constexpr std::string_view kGmt = " GMT";
        std::optional<DateTime> utc;
        // The strict size test requires at least one character before the suffix. A text without
        // the suffix is not parsed at all and falls through to the warning.
        if (text.size() > kGmt.size() && text.compare(text.size() - kGmt.size(), kGmt.size(), kGmt) == 0)
            utc = DateTime::TryParseExact(std::string_view(text).substr(0, text.size() - kGmt.size()),
                                          kDateTimePattern);
        if (utc) {
            s.installTime = *utc + LocalOffset();
            return *s.installTime;
        }
        TivraLogger::LogWarning("Profile.InstallTime parse Error : " + text);
    }
    SetInstallTime(DateTime::Now());
    return *s.installTime;
}

void Profile::SetInstallTime(const DateTime& localTime) {
    // The cache must be filled before InstallTimeStr runs: that method calls InstallTime, which
    // with an empty cache and no readable text would come back here without end.
    L().installTime = localTime;
    TivraLogger::Log("Profile.InstallTime is set to " + localTime.ToString("MM/dd/yyyy HH:mm:ss"));
    SavedText(kInstallTimeKey, InstallTimeStr());
}

std::string Profile::InstallTimeStr() {
    // The reverse of the reading in InstallTime: offset subtracted, suffix added, then escaped.
    // Pattern and suffix have to stay the same on both sides, or saved times no longer parse.
    DateTime utc = InstallTime() - LocalOffset();
    return engine::EscapeUrl(utc.ToString(kDateTimePattern) + " GMT", engine::HexCase::Lower, true);
}

// Counts from midnight universal time of the install day, not from the hour of install: installed
// at 23:00 on the 1st and asked at 01:00 on the 2nd, 25 hours have passed since that midnight, so
// the answer is 1.
std::int16_t Profile::DaysAfterInstall() {
    DateTime installedUtcDate = (InstallTime() - LocalOffset()).Date();
    std::int32_t days = (DateTime::UtcNow() - installedUtcDate).Days();
    // The number must fit 16 bits. Outside -32768 to 32767 the exception goes to the caller, as no
    // guard surrounds this method.
    if (days < std::numeric_limits<std::int16_t>::min() || days > std::numeric_limits<std::int16_t>::max())
        throw TivraModule::OverflowException();
    return static_cast<std::int16_t>(days);
}

// --- sessions ---

std::int32_t Profile::UpdateSessionStartTime() {
    return GuardRun(GuardStyle::ProfiledPlatform, "UpdateSessionStartTime", TivraConstants::Fail, [&] {
        L().sessionStartTime = GameTime();
        return TivraConstants::Success;
    });
}

std::int32_t Profile::UpdateExtraDailySessionTime() {
    return GuardRun(GuardStyle::ProfiledPlatform, "UpdateExtraDailySessionTime", TivraConstants::Fail, [&] {
        L().extraDailySessionTime = GameTime();
        return TivraConstants::Success;
    });
}

float Profile::ElapseTime() {
    return GameTime() - L().sessionStartTime;
}

// Reading also writes: the total is saved and the mark moves to now. With 100 saved, the mark at
// 40 and the time at 55, the answer is 115, and an immediate second call adds nothing.
float Profile::DailySessionTime() {
    State& s = L();
    const std::string today = TodayUtc();
    float total = 0;
    if (PlayerPrefs::GetString(kDailySessionDateKey, "") == today) {
        total = PlayerPrefs::HasKey(kDailySessionTimeKey)
                    ? PlayerPrefs::GetFloat(kDailySessionTimeKey) + (GameTime() - s.extraDailySessionTime)
                    : ElapseTime();
    } else {
        // On a new day the old total is dropped and the count begins with the whole session so
        // far: started at 30 and asked at 90, it gives 60.
        PlayerPrefs::SetString(kDailySessionDateKey, today);
        total = ElapseTime();
    }
    PlayerPrefs::SetFloat(kDailySessionTimeKey, total);
    PlayerPrefs::Save();
    // Without moving the mark, the next call would add the same seconds again.
    UpdateExtraDailySessionTime();
    return total;
}

// The first read on a new day resets the count to 0 and saves the new date with it.
std::int32_t Profile::DailySessionCount() {
    L();
    const std::string today = TodayUtc();
    if (PlayerPrefs::GetString(kDailySessionCountDateKey, "") == today)
        return PlayerPrefs::GetInt(kDailySessionCountKey, 0);
    PlayerPrefs::SetString(kDailySessionCountDateKey, today);
    PlayerPrefs::SetInt(kDailySessionCountKey, 0);
    PlayerPrefs::Save();
    return 0;
}

// Writes the count but not its date. On a new day DailySessionCount has to be read first, or its
// next read sets the count back to 0.
void Profile::SetDailySessionCount(std::int32_t count) {
    PlayerPrefs::SetInt(kDailySessionCountKey, count);
    PlayerPrefs::Save();
}

// Adds the running session to the saved sum without storing anything: 500 saved and 20 elapsed
// give 520. A caller that stores the answer must also restart the session clock, or the next read
// adds those 20 seconds again.
float Profile::AccumSessionTime() {
    if (!PlayerPrefs::HasKey(kAccumSessionTimeKey)) return ElapseTime();
    return PlayerPrefs::GetFloat(kAccumSessionTimeKey) + ElapseTime();
}

void Profile::SetAccumSessionTime(float seconds) {
    PlayerPrefs::SetFloat(kAccumSessionTimeKey, seconds);
    PlayerPrefs::Save();
}

std::int32_t Profile::AccumSessionCount() {
    return PlayerPrefs::GetInt(kAccumSessionCountKey, 0);
}

void Profile::SetAccumSessionCount(std::int32_t count) {
    PlayerPrefs::SetInt(kAccumSessionCountKey, count);
    PlayerPrefs::Save();
}

// True once the saved time has passed, and also when it is missing or unreadable, so a damaged
// value cannot hold the report back for good.
bool Profile::IsServerReportDate() {
    if (!PlayerPrefs::HasKey(kReportTimeKey)) return true;
    const std::string text = PlayerPrefs::GetString(kReportTimeKey, "");
    try {
        // The first pattern that fits decides. The saved time is compared with local time, and a
        // bare date stands for its midnight.
        for (const char* pattern : {kDateTimePattern, "MM/dd/yyyy HH:mm:ss", kDatePattern}) {
            if (auto parsed = DateTime::TryParseExact(text, pattern)) return DateTime::Now() > *parsed;
        }
        // Thrown to reach the handler just below, so an unknown format and a failure while parsing
        // share one warning and one answer.
        throw TivraModule::FormatException("String was not recognized as a valid DateTime.");
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning("Profile.IsServerReportDate DateTime Parse error" + text +
                                ", error message : " + TivraModule::FailureText(failure));
        return true;
    }
}

// --- stage, attribution, country, measures, education code ---

std::string Profile::LastStageName() {
    // "initial" stands for a player with no saved stage.
    return PlayerPrefs::GetString(kLastStageKey, "initial");
}
void Profile::SetLastStageName(const std::string& name) {
    SavedText(kLastStageKey, name);
}
std::string Profile::Campaign() {
    return PlayerPrefs::GetString("Campaign", "");
}
void Profile::SetCampaign(const std::string& value) {
    SavedText("Campaign", value);
}
std::string Profile::AFSiteID() {
    return PlayerPrefs::GetString("AFSiteID", "");
}
void Profile::SetAFSiteID(const std::string& value) {
    SavedText("AFSiteID", value);
}
std::string Profile::MediaSource() {
    return PlayerPrefs::GetString("MediaSource", "");
}
void Profile::SetMediaSource(const std::string& value) {
    SavedText("MediaSource", value);
}
std::string Profile::AFKeywords() {
    return PlayerPrefs::GetString("AFKeywords", "");
}
void Profile::SetAFKeywords(const std::string& value) {
    SavedText("AFKeywords", value);
}

std::string Profile::UserCountry() {
    return PlayerPrefs::GetString(kCountryKey, DEFAULT_COUNTRY);
}

engine::Task<std::int32_t> Profile::GetUserCountry() {
    return GuardAsync(GuardStyle::ProfiledPlatform, "GetUserCountry", TivraConstants::Fail,
                      [] { return GetUserCountryBody(); });
}

std::int32_t Profile::SetUserCountry(const std::optional<std::string>& country) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetUserCountry", TivraConstants::Fail, [&] {
        std::string value = country.value_or(std::string());
        // A missing country is not an error: the default is saved in its place and the answer is
        // still Success.
        if (value.empty()) {
            TivraLogger::Log("Profile.SetUserCountry: country is null or empty");
            value = DEFAULT_COUNTRY;
        }
        PlayerPrefs::SetString(kCountryKey, value);
        TivraLogger::Log("Profile.SetUserCountry: " + value);
        return TivraConstants::Success;
    });
}

bool Profile::IsCountryDataDownloading() {
    return S().isCountryDataDownloading;
}

float Profile::UsedMemory() {
    return NativeInterface::GetUsedMemoryByMegabytes();
}

std::int32_t Profile::UpdateFPSHistory(float fps) {
    return GuardRun(GuardStyle::ProfiledPlatform, "UpdateFPSHistory", TivraConstants::Fail, [&] {
        auto& history = L().fpsHistory;
        history.push_back(fps);
        // One sample goes in and at most one comes out, so the window holds the latest 120 at
        // most.
        if (history.size() > kMaxFpsSamples) history.pop_front();
        return TivraConstants::Success;
    });
}

float Profile::FPS() {
    const auto& history = L().fpsHistory;
    if (history.empty()) return kNoFps;
    // The start value 0.0 makes the sum a double; an integer 0 would cut off the fraction at each
    // step. Samples of 30 and 60 average to 45.
    double sum = std::accumulate(history.begin(), history.end(), 0.0);
    return static_cast<float>(sum / static_cast<double>(history.size()));
}

bool Profile::IsEduUser() {
    // The code is held in memory only, so a user has to be authorized again in each run.
    return !L().eduUserCode.empty();
}

std::string Profile::EduUserCode() {
    return L().eduUserCode;
}

std::int32_t Profile::AuthorizeEduUser(const std::optional<std::string>& userCode) {
    return GuardRun(GuardStyle::ProfiledPlatform, "AuthorizeEduUser", TivraConstants::Fail, [&] {
        // A rejected code leaves an earlier accepted one in place and does not run the action.
        if (!userCode || userCode->empty()) {
            TivraLogger::LogWarning("Profile.AuthorizeEduUser::Null or Empty userCode");
            return TivraConstants::Fail;
        }
        L().eduUserCode = *userCode;
        if (S().onSetEduUserCode) S().onSetEduUserCode();
        return TivraConstants::Success;
    });
}

engine::Task<void> Profile::Init(ProgressReporter progress) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "Init", [progress] { return InitBody(progress); });
}

// Does not touch the level in force: the flags join in at the next SetUserLv. The saved level does
// not contain them, so a change here needs that call to show.
void Profile::SetSessionUserLvFlags(std::int32_t flags) {
    S().sessionUserLvFlags = flags;
}

std::int32_t Profile::SessionUserLvFlags() {
    return S().sessionUserLvFlags;
}

// Clears the fields in place, so a reference from OnCompleteSetUserLv stays valid. PlayerPrefs is
// left alone: values saved there are read again on the next use unless the test clears them too.
void Profile::ResetForTests() {
    S().onCompleteSetUserLv.Clear();
    S().sessionUserLvFlags = 0;
    S().classLoaded = false;
    S().sessionStartTime = 0;
    S().extraDailySessionTime = 0;
    S().isCountryDataDownloading = false;
    S().eduUserCode.clear();
    S().uuid.reset();
    S().installTime.reset();
    S().installVersion.reset();
    S().prefix.clear();
    S().oldVersion.clear();
    S().fpsHistory.clear();
    S().onSetPrefix = nullptr;
    S().onSetEduUserCode = nullptr;
    UserLevel().store(DEFAULT_USER_LV);
    // The vendor id may be asked from another thread, so its cache is cleared under its own lock.
    std::lock_guard lock(Vid().mutex);
    Vid().value.reset();
}

}  // namespace TivraPlatform
