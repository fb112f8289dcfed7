/*
 * Sets up the running app's context and keeps its dates as the app pauses, resumes and quits.
 * Initialize publishes the object through Instance, converts old stored dates, reads the
 * last-played and installed times, then starts the frame-rate loop and registers for application
 * events. Those events store a new last-played time on pause and quit, and raise the resume event
 * unless a recover point is set. The instance and the menu flag share one static State, while
 * configuration comes from ConfigurationTableStore. Within Initialize, the first-run test and the
 * date conversion must come before the dates are read.
 */
#include "platform/core/PlatformContext.h"

#include <cmath>
#include <exception>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Screen.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "platform/core/Platform.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/util/PrefsUtil.h"

namespace TivraPlatform {
namespace {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::GuardAsync;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// Length of one wait. The loop divides by the time that really passed, so a late wake-up does not
// distort the result.
constexpr double kFpsSampleSeconds = 2.0;

struct State {
    engine::Ref<PlatformContext> instance;
    bool hideMenu = false;
};

// Both statics are created on first use, so the order in which source files are initialised does
// not matter, and the reset is registered once, before any state exists.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::PlatformContext", &PlatformContext::ResetForTests);
    static State state;
    return state;
}

const char* Flag(bool value) {
    return value ? "True" : "False";
}

// For log lines only: an absent point prints as "null".
std::string RecoverPointText(const std::optional<std::string>& point) {
    return point ? *point : std::string("null");
}

// Never finishes, so it has to be started without being awaited. Each turn counts the frames drawn
// during one wait: 120 frames in 2.01 seconds is 59.7, recorded as 60. In the default rounding
// mode an exact half goes to the even number, so 61 frames in 2 seconds is recorded as 30.
engine::Task<std::int32_t> RecordFpsLoop() {
    for (;;) {
        const int frames = engine::Time::frameCount();
        const double since = engine::Time::realtimeSinceStartup();
        engine::Task<void> wait = engine::Delay(kFpsSampleSeconds);
        co_await wait;
        const double elapsed = engine::Time::realtimeSinceStartup() - since;
        // A clock that did not move gives no sample rather than a division by zero.
        if (elapsed > 0.0) {
            const double fps =
                std::nearbyint(static_cast<double>(engine::Time::frameCount() - frames) / elapsed);
            Profile::UpdateFPSHistory(static_cast<float>(fps));
        }
    }
}

// Readings of dates an older version stored in the device's own form.
std::optional<DateTime> ParseOldDate(const std::string& text) {
    // The separators tell the patterns apart: a slashed date starting 03/04 is read as 4 March, a
    // dotted one starting 03.04 as 3 April. Text without a time of day matches none of them.
    for (const char* pattern :
         {"yyyy-MM-dd HH:mm:ss", "MM/dd/yyyy HH:mm:ss", "yyyy/MM/dd HH:mm:ss", "dd.MM.yyyy HH:mm:ss"}) {
        if (auto parsed = DateTime::TryParseExact(text, pattern)) return parsed;
    }
    return std::nullopt;
}

}  // namespace

// Set by Initialize and cleared by ResetForTests, so callers must expect null before start-up.
PlatformContext* PlatformContext::Instance() {
    return S().instance.Get();
}

bool PlatformContext::HidePlatformContextMenu() {
    return S().hideMenu;
}

void PlatformContext::SetHidePlatformContextMenu(bool hide) {
    S().hideMenu = hide;
}

std::shared_ptr<const ConfigurationTable> PlatformContext::ConfigurationTable() {
    return ConfigurationTableStore::Get();
}

std::shared_ptr<ConfigurationTable> PlatformContext::DeserializeConfigurationTable(std::string_view rawText) {
    return ConfigurationTableStore::Deserialize(rawText);
}

std::string PlatformContext::AppID() {
    // The local shared pointer keeps the table alive while the reference to its bundle is in use
    // below.
    auto table = ConfigurationTable();
    if (!table) throw TivraModule::NullReferenceException("PlatformContext.ConfigurationTable is null");
    if (!table->bundle) throw TivraModule::NullReferenceException("ConfigurationTable.bundle is null");
    const std::string& bundle = *table->bundle;
    // Keeps what follows the last dot: "com.example.game" gives "game". A bundle without a dot is
    // returned whole.
    const auto dot = bundle.rfind('.');
    return dot == std::string::npos ? bundle : bundle.substr(dot + 1);
}

std::string PlatformContext::appDisplayName() const {
    return engine::ApplicationInfo::productName();
}

PlatformContext::StoreType PlatformContext::storeType() {
    return ConfigurationTableStore::storeType();
}

bool PlatformContext::IsCompletedMigration() {
    return PrefsUtil::GetBool(MigrationKey, false);
}

// Saves at once, which also writes out preference changes still pending, such as a key
// MigrationDateTime deleted.
void PlatformContext::SetIsCompletedMigration(bool value) {
    PrefsUtil::SetBool(MigrationKey, value);
    PlayerPrefs::Save();
}

// Means something only after Initialize has set isFirstRun_. Where Initialize has just done the
// conversion, the flag is already stored and this returns false.
bool PlatformContext::IsNeedMigration() const {
    return !isFirstRun_ && !IsCompletedMigration();
}

std::int32_t PlatformContext::Initialize() {
    return GuardRun(GuardStyle::ProfiledPlatform, "Initialize", TivraConstants::Fail, [&] {
        TivraLogger::Log("tivraplatform.core :: PlatformContext Awake Start");
        S().instance = this;
        // The last-played time is what marks an earlier run, and this class first stores it on
        // pause or quit. A launch that ends before either is therefore followed by another first
        // run, though the installed time is already kept.
        isFirstRun_ = !PlayerPrefs::HasKey(LastPlayedKey);
        if (!isFirstRun_ && !IsCompletedMigration()) {
            // The results are ignored and the flag is set regardless, so a date that cannot be
            // read is not tried again at the next launch.
            MigrationDateTime(LastPlayedKey);
            MigrationDateTime(InstalledKey);
            SetIsCompletedMigration(true);
        }
        // Holds the time of the previous session; without a stored one it is the current time.
        lastPlayed_ = PrefsUtil::GetDateTime(LastPlayedKey, DateTime::UtcNow());
        try {
            if (PlayerPrefs::HasKey(InstalledKey)) {
                installed_ = PrefsUtil::GetDateTime(InstalledKey);
            } else {
                installed_ = DateTime::UtcNow();
                PrefsUtil::SetDateTime(InstalledKey, installed_);
                PlayerPrefs::Save();
            }
        } catch (const std::exception&) {
            // A stored install time that cannot be read is replaced by the current time. Without
            // this catch the failure would reach the outer guard and end Initialize before the
            // loop and the listeners are started.
            installed_ = DateTime::UtcNow();
            PrefsUtil::SetDateTime(InstalledKey, installed_);
            PlayerPrefs::Save();
        }

        TivraLogger::Log("Initialize Debugger");
        TivraLogger::Log(std::string("TivraLogger.EnableLocalLog:") + Flag(TivraLogger::EnableLocalLog()));

        const std::string rule(60, '=');
        std::string banner = rule + "\n    " + appID() + " (" +
                             NativeInterface::GetBundleIdentifier().value_or("") +
                             ") Version: " + NativeInterface::GetBundleVersion().value_or("") + "[r" +
                             revision + "/" + sharedRevision + "]";
        // The VID goes into the banner only when local logging is on.
        if (TivraLogger::EnableLocalLog()) banner += "\n\tVID: " + Profile::VID();
        banner += "\n\tScreen - Width: " + std::to_string(engine::Screen::width()) +
                  ", Height: " + std::to_string(engine::Screen::height()) + "\n" + rule;
        TivraLogger::Log(banner);

        if (Profile::IsEchoInput()) {
            TivraLogger::Log("IsEchoInput");
            engine::Forget(EchoInputAsync());
        }
        // Not awaited, because the loop never ends.
        engine::Forget(RecordFpsAsync());
        // Registered last, so pause and quit events reach this object only once its dates are
        // filled in.
        ApplicationEventHelper::AddListener(this);
        ApplicationEventHelper::AddGuiListener(this);
        TivraLogger::Log("tivraplatform.core :: PlatformContext Awake End");
        return TivraConstants::Success;
    });
}

std::int32_t PlatformContext::OnApplicationFocus(bool) {
    return TivraConstants::Success;
}

// A recover point suppresses the resume event for one return only. With a point set, the next
// resume raises nothing and clears it; the resume after that raises the event again.
std::int32_t PlatformContext::OnApplicationPause(bool pause) {
    return GuardRun(GuardStyle::ProfiledPlatform, "OnApplicationPause", TivraConstants::Fail, [&] {
        TivraLogger::Log(std::string("PlatformContext.OnApplicationPause: ") + Flag(pause) +
                         ", recoverPoint: " + RecoverPointText(recoverPoint_));
        if (pause) {
            // Stored on pause as well as on quit, since a mobile system may end a paused app
            // without a quit event. Only the stored time moves; lastPlayed_ keeps what Initialize
            // read.
            PrefsUtil::SetDateTime(LastPlayedKey, DateTime::UtcNow());
            PlayerPrefs::Save();
            return TivraConstants::Success;
        }
        // The resume event comes before the session start moves.
        if (!recoverPoint_) Platform::InvokeOnEnterFromApplicationPause();
        recoverPoint_.reset();
        // Runs on every resume, with or without a recover point.
        Profile::UpdateSessionStartTime();
        return TivraConstants::Success;
    });
}

std::int32_t PlatformContext::OnApplicationQuit() {
    return GuardRun(GuardStyle::ProfiledPlatform, "OnApplicationQuit", TivraConstants::Fail, [&] {
        TivraLogger::Log("PlatformContext.OnApplicationQuit: recoverPoint: " +
                         RecoverPointText(recoverPoint_));
        PrefsUtil::SetDateTime(LastPlayedKey, DateTime::UtcNow());
        PlayerPrefs::Save();
        return TivraConstants::Success;
    });
}

std::int32_t PlatformContext::OnGUI() {
    return TivraConstants::Success;
}

// Rewrites the date under the same key in the form PrefsUtil stores. Fail means the key was
// missing or its text matched none of the old patterns.
std::int32_t PlatformContext::MigrationDateTime(const std::string& key) {
    return GuardRun(GuardStyle::ProfiledPlatform, "MigrationDateTime", TivraConstants::Fail, [&] {
        TivraLogger::Log("MigrationDateTime::" + key);
        if (!PlayerPrefs::HasKey(key)) {
            TivraLogger::Log("MigrationDateTime::" + key + " not found");
            return TivraConstants::Fail;
        }
        std::optional<DateTime> parsed = ParseOldDate(PlayerPrefs::GetString(key, ""));
        if (!parsed) {
            TivraLogger::Log("MigrationDateTime::" + key + " migration parse fail");
            // Removing the unreadable text lets Initialize treat the date as absent: both the
            // last-played and the installed time then become the current time.
            PlayerPrefs::DeleteKey(key);
            return TivraConstants::Fail;
        }
        PrefsUtil::SetDateTime(key, *parsed);
        PlayerPrefs::Save();
        return TivraConstants::Success;
    });
}

// The guard wraps the whole loop, so a failure inside it ends the sampling with Fail instead of
// starting another turn.
engine::Task<std::int32_t> PlatformContext::RecordFpsAsync() {
    return GuardAsync(GuardStyle::ProfiledPlatform, "RecordFpsAsync", TivraConstants::Fail,
                      [] { return RecordFpsLoop(); });
}

engine::Task<std::int32_t> PlatformContext::EchoInputAsync() {
    // The engine has no touch input yet; the echo starts once it does.
    TivraLogger::Log("PlatformContext.EchoInputAsync: no touch input on this platform");
    return engine::Task<std::int32_t>::FromResult(TivraConstants::Success);
}

// The configuration store is reset as well, since AppID and storeType read from it.
void PlatformContext::ResetForTests() {
    S().instance.Reset();
    S().hideMenu = false;
    ConfigurationTableStore::ResetForTests();
}

}  // namespace TivraPlatform
