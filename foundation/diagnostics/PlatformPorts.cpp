/*
 * Keeps the current platform services in one process-wide slot and provides the default
 * implementation. The slot starts with a default object and a null install is replaced by another,
 * so callers get a usable pointer. A user level set on the default services is stored as bit flags
 * and then pushed to both loggers.
 */
#include "foundation/diagnostics/PlatformPorts.h"

#include <atomic>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraModule {
namespace {

std::atomic<std::shared_ptr<IPlatformServices>>& Slot() {
    static auto* slot =
        new std::atomic<std::shared_ptr<IPlatformServices>>(std::make_shared<DefaultPlatformServices>());
    return *slot;
}

}  // namespace

std::string VendorIdCache::Get() {
    // The source is asked once and other threads wait for it. A missing id is cached as empty text
    // too, so the warning is not repeated; if the source throws, the next call tries again.
    std::call_once(once_, [this] {
        std::optional<std::string> id;
        if (source_) id = source_();
        if (!id || id->empty()) {
            TivraLogger::LogWarning("Profile.VID not found");
            value_.clear();
        } else {
            value_ = *id;
        }
    });
    return value_;
}

DefaultPlatformServices::DefaultPlatformServices(VendorIdCache::Source vendorIdSource)
    : vid_(std::move(vendorIdSource)) {}

void DefaultPlatformServices::SetUserLv(std::int32_t userLv) {
    // Stored before the loggers are switched, so IsLogLocal already agrees with them.
    userLv_.store(userLv);
    PlatformServices::ApplyUserLv(userLv);
}

bool DefaultPlatformServices::IsLogLocal() {
    return (userLv_.load() & UserLevelFlags::LOG_LOCAL) != 0;
}
bool DefaultPlatformServices::IsEnableCheat() {
    return (userLv_.load() & UserLevelFlags::ENABLE_CHEAT) != 0;
}
std::string DefaultPlatformServices::VID() {
    return vid_.Get();
}

std::optional<std::string> DefaultPlatformServices::InstallTime() {
    // The key test keeps "not recorded" apart from a stored empty text.
    if (!engine::PlayerPrefs::HasKey(PlatformServices::InstalledKey)) return std::nullopt;
    return engine::PlayerPrefs::GetString(PlatformServices::InstalledKey);
}

void PlatformServices::Install(std::shared_ptr<IPlatformServices> services) {
    if (!services) services = std::make_shared<DefaultPlatformServices>();
    // Callers holding the previous services keep them alive. The loggers' switches are not touched
    // here; they follow ApplyUserLv.
    Slot().store(std::move(services));
}

std::shared_ptr<IPlatformServices> PlatformServices::Current() {
    return Slot().load();
}

void PlatformServices::ApplyUserLv(std::int32_t userLv) {
    // A clear bit switches local logging off, so each call overrides an earlier setting in both
    // loggers.
    bool local = (userLv & UserLevelFlags::LOG_LOCAL) != 0;
    Debugger::SetEnableLocalLog(local);
    TivraLogger::SetEnableLocalLog(local);
}

}  // namespace TivraModule
